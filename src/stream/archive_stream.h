#pragma once
// A buffered binary stream over an archive file. The command that runs a
// pass opens it with the buffer size of the format and closes it; the format
// routines read, skip and write it. A compressed file is read through its
// decompressor, known by its first bytes: the stream then holds the archive
// inside, read forward only, and cannot be written; it is decoded ahead of
// the reads on a thread of its own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_services.h"
#include "stream/compression.h"
#include "stream/decode_ahead.h"
#include "stream/decompression.h"
#include "stream/file_ahead.h"
#include "stream/parallel_gunzip.h"
#include "stream/segment_decode.h"
#include "stream/side_by_side.h"
#include "stream/written_record.h"

namespace ostrel {

inline constexpr size_t kCpioBufferSize = 5120;
inline constexpr size_t kTarBufferSize = 10240;

class ArchiveStream {
public:
    enum class Mode { Read, ReadWrite };

    // Nothing when the file cannot be opened or is no regular file (errno
    // tells why: EISDIR for a directory, EINVAL for any other kind). The file is opened without blocking and checked on the
    // open descriptor, so a FIFO or a device in the archive's place is
    // refused at once rather than waited for or read for ever. A compressed
    // file is decompressed as it is read.
    static std::unique_ptr<ArchiveStream> Open(const std::string& path, Mode mode,
                                               size_t bufferSize);
    // A new or emptied file for writing, by the rules of OpenForWrite.
    static std::unique_ptr<ArchiveStream> Create(const std::string& path, size_t bufferSize);
    // Takes over a descriptor the caller opened, read as it is; nothing (and
    // the descriptor closed) when it has no status.
    static std::unique_ptr<ArchiveStream> FromDescriptor(int fd, size_t bufferSize);
    // Takes over a descriptor open for reading, as Open does once it has
    // opened the path. When the first bytes, which tell the compression,
    // cannot be read, the stream has failed: every read fails.
    static std::unique_ptr<ArchiveStream> FromArchive(int fd, size_t bufferSize);

    // Writes what is buffered and closes the file, telling no one of a
    // failure: a stream that was written to is ended with Close.
    ~ArchiveStream();
    ArchiveStream(const ArchiveStream&) = delete;
    ArchiveStream& operator=(const ArchiveStream&) = delete;

    // Writes what is buffered and closes the file; false when that failed
    // or any write before it did. Nothing can be done with the stream after.
    bool Close();

    // The file as it was when it was opened.
    const FileIdentity& Identity() const { return m_identity; }
    Compression GetCompression() const { return m_compression; }

    // Bytes read: fewer than asked only at the end of the file or on an
    // error, which ReadFailed and DataCorrupt tell apart.
    size_t Read(void* buffer, size_t count);
    // Whether a read of the file failed; the end of the file is no failure.
    // Once one failed, every later read fails too.
    bool ReadFailed() const { return m_readFailed; }
    // Whether the compressed data is broken, fails its check or ends before
    // its end mark; reads stop there.
    bool DataCorrupt() const { return m_dataCorrupt; }
    // Whether that is because the file ends inside the compressed data.
    bool DataCutShort() const { return m_dataCutShort; }
    // The offset in the archive up to which compressed data has passed its
    // checks (the end of the last gzip member, bzip2 or xz stream, or zstd
    // frame that ended whole); the check that failed covers what follows.
    // The file's length for a plain file, which has no checks.
    int64_t CheckedUpTo() const;
    // Moves forward, by the count or to the end of the data, whichever comes
    // first, and tells how far. A plain file is not read: a position past
    // its end is allowed and makes the next read come up short, and the
    // position stops at the largest one a file can have. A compressed one is
    // read and what it holds thrown away.
    int64_t Skip(int64_t count);
    int64_t Tell() const { return m_position; }
    // Reads bytes at a position at or after Tell() without moving there;
    // fewer than asked at the end of the data or on an error, which a read
    // then meets too. A compressed file is decoded a second time for it,
    // forward from the last position peeked at, so peeks should go forward.
    size_t PeekAt(int64_t position, void* buffer, size_t count);
    // The length of the file when it was opened; kUnknownLength for a
    // compressed one, whose end shows only when a read comes up short.
    static constexpr int64_t kUnknownLength = -1;
    int64_t Length() const { return Compressed() ? kUnknownLength : m_length; }
    // How far the stream has come through the file, and the file's length:
    // in the file's own bytes, compressed or not, for a progress bar; in
    // decoded bytes once the decoded length is known.
    std::pair<int64_t, int64_t> Progress() const;
    // The decoded length of a compressed file, as an earlier pass found it:
    // progress then moves with every member rather than with each large
    // read of the compressed file.
    void KnowDecodedLength(int64_t length) { m_decodedLength = length; }
    // Restart points of compressed data, kept as this stream decodes it,
    // for a later stream of the same file; call before the first read.
    // Nothing for a plain file or a compression that has none.
    std::shared_ptr<const RestartPoints> KeepRestartPoints();
    // Points that a stream of this same file kept: a skip then starts
    // decoding at the last point before where it lands, when that is far
    // ahead, instead of decoding everything up to there.
    // Before the first read, such points also let the stream decode the
    // stretches between them side by side.
    void UseRestartPoints(std::shared_ptr<const RestartPoints> points);
    // Gives the decoded archive from what a Write recorded of it, when the
    // record describes this file: false, and nothing changed, when it does
    // not. Call before the first read.
    bool ServeWritten(std::shared_ptr<const WrittenRecord> record);
    // The stream is read forward from here on, header after header: a
    // plain file is then read ahead on a thread of its own.
    void ReadAhead();
    // Reads what is left of compressed data, so that the checks at its end
    // are made; false when the data is corrupt or cannot be read. Nothing to
    // do for a plain file.
    bool VerifyToEnd();

    // False on a short write, and on a compressed file; the stream then
    // stays failed.
    bool Write(const void* data, size_t count);
    // Writes what is buffered; false when the file did not take it all.
    bool Flush();
    // Writes what is buffered only when `count` more bytes would not fit
    // behind it, so that a write of that many then stays in the buffer;
    // false when the stream has failed.
    bool MakeRoom(size_t count);

    // ---- writing an archive ----
    // Makes the file, new and empty, compressed data: what is written from
    // now on is compressed, and Close ends the compressed data. Tell counts
    // the bytes given, not the file's. False when the library cannot start.
    bool CompressWith(Compression compression);
    // From now on what is written besides the members' data (everything but
    // CopyFrom) is recorded, for the listing that follows the Write; call
    // after CompressWith, before the first write.
    std::shared_ptr<const WrittenRecord> RecordWrites();
    // Moves to a position from the start; what is buffered is written first.
    // False on a compressed file, which is read or written forward only.
    bool Seek(int64_t position);
    enum class Copy { Done, SourceEnded, SourceFailed, WriteFailed };
    // Copies `count` bytes from the file open at `source`, from its offset
    // on, to the stream's position, in the kernel where the file systems
    // allow and the count is large. `copied` tells how many arrived; the
    // result says which side ran short, and errno why.
    Copy CopyFrom(int source, int64_t count, int64_t& copied);
    // From now on the bytes that reach the file are sent on to the disk as
    // they come, without waiting for them, so that a later fsync of the
    // file has little left to wait for.
    void WriteOutAsWritten() { m_writeOutFrom = m_position; }

private:
    ArchiveStream(int fd, size_t bufferSize, const FileIdentity& identity);
    bool Compressed() const { return m_compression != Compression::None; }
    // Moves the decoding on to the last restart point before `target` when
    // that saves decoding.
    void JumpTowards(int64_t target);
    bool Refill();
    // CopyFrom into compressed data: read, then written as any bytes.
    Copy CopyThroughBuffer(int source, int64_t count, int64_t& copied);
    // CopyFrom of a small file: read straight into the buffer.
    Copy ReadIntoBuffer(int source, int64_t count, int64_t& copied);
    // Reads at the position straight into `out`; what arrived. Passing
    // over, compressed bytes may be dropped without being put in `out`.
    size_t ReadAt(unsigned char* out, size_t count, bool passing = false);
    // Write without the record: data of a member.
    bool Put(const void* data, size_t count);
    Copy CopyData(int source, int64_t count, int64_t& copied);
    // Starts the write-out of what reached the file since the last one,
    // once there is enough of it.
    void WriteOut();

    int m_fd;
    std::vector<unsigned char> m_buffer;
    size_t m_begin = 0;       // next unread byte in the buffer
    size_t m_end = 0;         // end of the bytes read into the buffer
    size_t m_pending = 0;     // bytes written into the buffer, not yet to the file
    int64_t m_position = 0;   // logical position in the file
    int64_t m_fdPosition = 0; // where the descriptor stands; reads do not move it
    int64_t m_length = 0;
    int64_t m_decodedLength = 0;  // 0: unknown
    FileIdentity m_identity;
    Compression m_compression = Compression::None;
    std::unique_ptr<DecodedSource> m_decoder;  // stopped before the file is closed
    std::unique_ptr<FileAhead> m_fileAhead;     // likewise
    std::shared_ptr<RestartPoints> m_keptPoints;
    std::shared_ptr<const RestartPoints> m_restarts;
    std::unique_ptr<ArchiveStream> m_ahead;  // a second decoding, for PeekAt
    std::unique_ptr<Compressor> m_encoder;   // of an archive written compressed
    std::shared_ptr<WrittenRecord> m_record;  // of what it writes besides data
    int64_t m_writeOutFrom = -1;  // where the bytes not yet sent on begin; -1: not asked
    bool m_failed = false;
    bool m_readFailed = false;
    bool m_dataCorrupt = false;
    bool m_dataCutShort = false;
};

}  // namespace ostrel
