#pragma once
// What a Write put into a compressed archive besides the members' data:
// the headers, names and padding, at their offsets in the decoded archive.
// The listing that follows the Write reads them from here rather than
// decoding the whole file it has just compressed; a read of member data,
// which the record does not hold, goes on by decoding the file.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/file_services.h"
#include "stream/decode_ahead.h"
#include "stream/decompression.h"

namespace ostrel {

class WrittenRecord {
public:
    // Past this many bytes held the record is given up, and the listing
    // decodes the file as for any archive: a bound on its memory, which
    // holds the headers of some 40,000 members.
    static constexpr size_t kMostHeld = 16 << 20;

    // Bytes written at `at`, the record's end; anything else gives it up.
    void Bytes(int64_t at, std::span<const unsigned char> bytes);
    // Member data, which is not held.
    void Data(int64_t at, int64_t count);
    // The compressed file is whole: the file as it then is.
    void Written(const FileIdentity& file) { m_file = file; }
    // Whether `file` is the compressed file as it was written. Its change
    // time is left out: the rename that puts a new archive in place
    // changes it.
    bool Describes(const FileIdentity& file) const;

    int64_t End() const { return m_end; }
    // The restart points that its compressor keeps; null when it keeps none.
    void KeepPoints(std::shared_ptr<const RestartPoints> points) { m_points = std::move(points); }
    std::shared_ptr<const RestartPoints> Points() const { return m_points; }

private:
    friend class WrittenSource;
    // The bytes are held in chunks of this size, which are never moved: a
    // vector that grew would hold twice the bytes while it moved them.
    static constexpr size_t kChunk = 1 << 20;
    // `length` bytes, one piece after the other: `stored` bytes from
    // `offset` in chunk `chunk`, then zeros; or member data when `data`.
    struct Piece {
        int64_t length = 0;
        uint32_t chunk = 0;
        uint32_t offset = 0;
        uint32_t stored = 0;
        bool data = false;
    };
    // Where `stored` more bytes go: the last chunk, or a new one.
    std::vector<unsigned char>& ChunkFor(size_t stored);
    void GiveUp();

    std::deque<Piece> m_pieces;
    std::vector<std::vector<unsigned char>> m_chunks;
    int64_t m_end = 0;
    bool m_givenUp = false;
    std::optional<FileIdentity> m_file;
    std::shared_ptr<const RestartPoints> m_points;
};

// The decoded archive as a record gives it. At member data it hands over
// to the decoder that `decodeFrom` makes, which passes over the bytes
// given so far.
class WrittenSource : public DecodedSource {
public:
    using DecoderFrom = std::function<std::unique_ptr<DecodedSource>(int64_t passOver)>;
    WrittenSource(std::shared_ptr<const WrittenRecord> record, DecoderFrom decodeFrom);

    Decompressor::Status Decode(unsigned char* out, size_t count, size_t& got) override
    {
        return m_decoder ? m_decoder->Decode(out, count, got) : Give(out, count, got, false);
    }
    Decompressor::Status Pass(unsigned char* scratch, size_t count, size_t& got) override
    {
        return m_decoder ? m_decoder->Pass(scratch, count, got) : Give(scratch, count, got, true);
    }
    int64_t Consumed() const override;
    int64_t CheckedUpTo() const override;

private:
    Decompressor::Status Give(unsigned char* out, size_t count, size_t& got, bool passing);

    std::shared_ptr<const WrittenRecord> m_record;
    DecoderFrom m_decodeFrom;
    std::unique_ptr<DecodedSource> m_decoder;  // once member data is read
    size_t m_piece = 0;
    int64_t m_pieceAt = 0;  // where that piece begins
    int64_t m_position = 0;
};

}  // namespace ostrel
