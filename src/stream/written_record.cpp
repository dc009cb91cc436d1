/*
 * Keeps an account of a stream as it is written, then gives the stream back from memory for as
 * long as it can. Bytes and Data add to one list of pieces and must be called in stream order
 * without gaps; data is kept only as a length. A gap, or too much to hold, drops the whole record.
 * WrittenSource walks the pieces and turns to a decoder at the first data that is wanted, not just
 * passed over.
 */
#include "stream/written_record.h"

#include <algorithm>
#include <cstring>

namespace ostrel {

void WrittenRecord::Bytes(int64_t at, std::span<const unsigned char> bytes)
{
    if (m_givenUp || bytes.empty())
        return;
    // Headers end in zeros, and padding is nothing else: only what comes
    // before the zeros is held.
    const auto last = std::find_if(bytes.rbegin(), bytes.rend(), [](unsigned char b) { return b != 0; });
    // Counts up to the last byte that is not zero: 2 for the bytes 7, 9, 0, 0, and 0 when all are
    // zeros.
    const auto stored = static_cast<size_t>(bytes.rend() - last);
    // A piece lies within one chunk, so what is stored of it must fit there.
    if (at != m_end || stored > kChunk) {
        GiveUp();
        return;
    }
    const auto length = static_cast<int64_t>(bytes.size());
    // Must come before the index is taken, as it may add a chunk. It also makes the first one when
    // nothing is stored, so size() - 1 cannot wrap.
    std::vector<unsigned char>& chunk = ChunkFor(stored);
    const auto chunkIndex = static_cast<uint32_t>(m_chunks.size() - 1);
    // Bytes that follow a piece without zeros at its end, in its chunk, join it.
    Piece* previous = m_pieces.empty() ? nullptr : &m_pieces.back();
    // Zeros dropped from the previous piece would have to stand between the two, so only a fully
    // stored one is extended. After 512 bytes all stored, 512 more with 100 stored make length
    // 1024, stored 612.
    if (previous && !previous->data && previous->stored == previous->length && previous->chunk == chunkIndex) {
        previous->length += length;
        previous->stored += static_cast<uint32_t>(stored);
    } else {
        // The chunk's size is the new piece's offset only until the bytes are added below.
        m_pieces.push_back({length, chunkIndex, static_cast<uint32_t>(chunk.size()),
                            static_cast<uint32_t>(stored), false});
    }
    chunk.insert(chunk.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(stored));
    m_end += length;
    // Chunks count at full size however little they hold, since ChunkFor reserves all of it.
    if (m_chunks.size() * kChunk + m_pieces.size() * sizeof(Piece) > kMostHeld)
        GiveUp();
}

std::vector<unsigned char>& WrittenRecord::ChunkFor(size_t stored)
{
    if (m_chunks.empty() || m_chunks.back().size() + stored > kChunk) {
        m_chunks.emplace_back();
        m_chunks.back().reserve(kChunk);
    }
    return m_chunks.back();
}

void WrittenRecord::Data(int64_t at, int64_t count)
{
    if (m_givenUp || count <= 0)
        return;
    if (at != m_end) {
        GiveUp();
        return;
    }
    // Data that follows data joins its piece, so a long run written in many calls costs one entry.
    if (!m_pieces.empty() && m_pieces.back().data)
        m_pieces.back().length += count;
    else
        m_pieces.push_back({count, 0, 0, 0, true});
    m_end += count;
}

void WrittenRecord::GiveUp()
{
    // Lasting: Bytes and Data then return at once, and Describes is false.
    m_givenUp = true;
    m_pieces = {};
    m_chunks = {};
}

bool WrittenRecord::Describes(const FileIdentity& file) const
{
    if (m_givenUp || !m_file)
        return false;
    FileIdentity written = *m_file;
    // The change time is taken from `file`, so it cannot make the two differ; the rest of the
    // identity must match.
    written.ctimeSeconds = file.ctimeSeconds;
    written.ctimeNanoseconds = file.ctimeNanoseconds;
    return written == file;
}

WrittenSource::WrittenSource(std::shared_ptr<const WrittenRecord> record, DecoderFrom decodeFrom)
    : m_record(std::move(record)), m_decodeFrom(std::move(decodeFrom))
{
}

Decompressor::Status WrittenSource::Give(unsigned char* out, size_t count, size_t& got, bool passing)
{
    got = 0;
    const auto& pieces = m_record->m_pieces;
    while (got < count && m_piece < pieces.size()) {
        const WrittenRecord::Piece& piece = pieces[m_piece];
        const int64_t into = m_position - m_pieceAt;
        const auto take = static_cast<size_t>(std::min<int64_t>(piece.length - into, static_cast<int64_t>(count - got)));
        if (piece.data && !passing) {
            // Bytes already copied are returned first. The next call meets this piece with `got`
            // at 0, so the decoder can fill `out` from its start.
            if (got > 0)
                break;
            m_decoder = m_decodeFrom(m_position);
            if (!m_decoder)
                return Decompressor::Status::ReadFailed;
            return m_decoder->Decode(out, count, got);
        }
        if (!passing) {
            // With length 512, stored 100, `into` 60 and room for 200, 40 bytes are copied and 160
            // zeros follow. Past the stored part all are zeros.
            const size_t stored = into < piece.stored ? std::min<size_t>(take, piece.stored - static_cast<size_t>(into)) : 0;
            if (stored > 0)
                std::memcpy(out + got, m_record->m_chunks[piece.chunk].data() + piece.offset + into, stored);
            std::memset(out + got + stored, 0, take - stored);
        }
        got += take;
        m_position += static_cast<int64_t>(take);
        if (m_position == m_pieceAt + piece.length) {
            m_pieceAt = m_position;
            ++m_piece;
        }
    }
    // When the pieces run out after some bytes, this call still says Ok and the next one End.
    return got > 0 ? Decompressor::Status::Ok : Decompressor::Status::End;
}

int64_t WrittenSource::Consumed() const
{
    if (m_decoder)
        return m_decoder->Consumed();
    const int64_t end = m_record->End();
    const int64_t size = m_record->m_file ? m_record->m_file->size : 0;
    // An estimate in proportion to the position: 1000 of 4000 bytes in a file of 500 gives 125.
    // Multiplying as doubles avoids integer overflow.
    return end > 0 ? static_cast<int64_t>(static_cast<double>(size) * static_cast<double>(m_position) /
                                          static_cast<double>(end))
                   : size;
}

int64_t WrittenSource::CheckedUpTo() const
{
    // What the record gives is what was compressed into the whole file.
    if (m_decoder)
        return m_decoder->CheckedUpTo();
    return m_record->m_file ? m_record->m_file->size : 0;
}

}  // namespace ostrel
