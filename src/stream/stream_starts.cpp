/*
 * Looks for the place where the next compressed stream begins, decoding nothing on the way. After
 * sends bzip2 to a search for a stream's head, and other compression to a walk from one zstd block
 * header to the next. Both read through ReadAt and stop about kScanLimit past the start they were
 * given. When they cannot tell, they answer with nothing rather than an error. No call changes the
 * object, so calls need no order.
 */
#include "stream/stream_starts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace ostrel {

namespace {

// The head of a bzip2 stream: "BZh", the block size digit, then the first
// block's magic or that of an empty stream's end.
constexpr size_t kBzip2Head = 10;

constexpr uint32_t kZstdMagic = 0xfd2fb528;
constexpr uint32_t kZstdSkippable = 0x184d2a50;  // and the fifteen after it
constexpr size_t kZstdBlockHeader = 3;
constexpr size_t kZstdChecksum = 4;
// Magic and descriptor take 5 bytes, the window byte 1, the dictionary id up to 4 and the content
// size up to 8: 5 + 1 + 4 + 8 = 18.
constexpr size_t kZstdLongestHeader = 18;

// Put together byte by byte, so neither the host's byte order nor the alignment of `p` matters.
// Four bytes must be there.
uint32_t Le32(const unsigned char* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

std::optional<size_t> FindBzip2Stream(std::span<const unsigned char> bytes, size_t from)
{
    // Without this the subtraction for `last` would point before the buffer.
    if (bytes.size() < kBzip2Head)
        return std::nullopt;
    const auto* begin = bytes.data();
    const auto* last = bytes.data() + bytes.size() - kBzip2Head;
    for (const auto* p = begin + std::min(from, bytes.size()); p <= last; ++p) {
        // `last` is the final place with a whole head after it. Of 25 bytes it is offset 15, so
        // from offset 0 memchr looks at 16 bytes, and the head check never reads past the end.
        p = static_cast<const unsigned char*>(std::memchr(p, 'B', static_cast<size_t>(last - p) + 1));
        if (!p)
            break;
        if (IsBzip2Start(std::span(p, kBzip2Head)))
            return static_cast<size_t>(p - begin);
    }
    return std::nullopt;
}

ZstdFrameStart ReadZstdFrameStart(std::span<const unsigned char> head)
{
    ZstdFrameStart start;
    if (head.size() < 8) {
        // A skippable frame's length needs eight bytes; a frame's header
        // five to know its length.
        if (head.size() >= 4 && Le32(head.data()) != kZstdMagic &&
            (Le32(head.data()) & 0xfffffff0) != kZstdSkippable)
            return start;
        start.kind = ZstdFrameStart::Kind::NeedMore;
        return start;
    }
    const uint32_t magic = Le32(head.data());
    // The mask drops the low four bits, so all sixteen skippable magics match.
    if ((magic & 0xfffffff0) == kZstdSkippable) {
        start.kind = ZstdFrameStart::Kind::Skippable;
        start.headerSize = 8 + size_t{Le32(head.data() + 4)};
        return start;
    }
    if (magic != kZstdMagic)
        return start;
    const unsigned descriptor = head[4];
    if (descriptor & 0x08)
        return start;  // the reserved bit
    const bool singleSegment = descriptor & 0x20;
    constexpr size_t kDictionaryIdSize[] = {0, 1, 2, 4};
    constexpr size_t kContentSizeSize[] = {0, 2, 4, 8};
    const unsigned contentSizeFlag = descriptor >> 6;
    // The 5 is magic and descriptor. Descriptor 0x64 has size flag 1, a single segment and no
    // dictionary id: 5 + 0 + 0 + 2 = 7 bytes. With 0x20 the flag is 0, yet a single segment still
    // stores one size byte: 6.
    start.headerSize = 5 + (singleSegment ? 0 : 1) + kDictionaryIdSize[descriptor & 3] +
                       (contentSizeFlag == 0 && singleSegment ? 1 : kContentSizeSize[contentSizeFlag]);
    start.checksum = descriptor & 0x04;
    start.kind = ZstdFrameStart::Kind::Frame;
    return start;
}

std::optional<ZstdBlock> ReadZstdBlock(const unsigned char* header)
{
    // Bit 0 marks the last block, bits 1 and 2 are the type, the rest is the size. The bytes 45 00
    // 00 (hex) give last, type 2 and size 8.
    const uint32_t bits = uint32_t{header[0]} | uint32_t{header[1]} << 8 | uint32_t{header[2]} << 16;
    const unsigned type = (bits >> 1) & 3;
    if (type == 3)
        return std::nullopt;
    // A run of one byte stores the byte once.
    return ZstdBlock{.contentSize = type == 1 ? 1 : bits >> 3, .last = (bits & 1) != 0};
}

size_t StreamStarts::ReadAt(int64_t at, unsigned char* out, size_t count) const
{
    size_t have = 0;
    while (have < count) {
        // pread takes its own offset and leaves the descriptor's position alone, so threads can
        // share the descriptor.
        const ssize_t got = ::pread(m_fd, out + have, count - have, at + static_cast<int64_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        // The end of the file and a failed read look the same to the caller: fewer bytes than
        // asked for.
        if (got <= 0)
            break;
        have += static_cast<size_t>(got);
    }
    return have;
}

std::optional<int64_t> StreamStarts::After(int64_t start)
{
    return m_compression == Compression::Bzip2 ? Bzip2After(start) : ZstdAfter(start);
}

std::optional<int64_t> StreamStarts::Bzip2After(int64_t start)
{
    // The scan begins one byte past `start`, or it would find the stream's own head again. Each
    // step is 1048576 - 9 bytes.
    constexpr size_t kPiece = 1 << 20;
    auto piece = std::make_unique_for_overwrite<unsigned char[]>(kPiece);
    // Pieces overlap by a magic's length less one, so none is missed
    // where two meet.
    for (int64_t at = start + 1; at < start + kScanLimit; at += kPiece - (kBzip2Head - 1)) {
        const size_t got = ReadAt(at, piece.get(), kPiece);
        if (const auto found = FindBzip2Stream(std::span(piece.get(), got), 0))
            return at + static_cast<int64_t>(*found);
        if (got < kPiece)
            break;
    }
    return std::nullopt;
}

std::optional<int64_t> StreamStarts::ZstdAfter(int64_t start)
{
    unsigned char head[kZstdLongestHeader];
    // Near the end of the file the span holds only the bytes that came, and a header cut short
    // then counts as NeedMore.
    const ZstdFrameStart frame = ReadZstdFrameStart(std::span(head, ReadAt(start, head, sizeof head)));
    int64_t at = start;
    switch (frame.kind) {
    case ZstdFrameStart::Kind::NoFrame:
    case ZstdFrameStart::Kind::NeedMore: return std::nullopt;
    case ZstdFrameStart::Kind::Skippable: at += static_cast<int64_t>(frame.headerSize); break;
    case ZstdFrameStart::Kind::Frame:
        at += static_cast<int64_t>(frame.headerSize);
        for (;;) {
            unsigned char header[kZstdBlockHeader];
            const std::optional<ZstdBlock> block =
                ReadAt(at, header, sizeof header) == sizeof header ? ReadZstdBlock(header) : std::nullopt;
            // Each block moves `at` on by at least its three header bytes, so this limit ends the
            // walk even on endless empty blocks.
            if (!block || at - start > kScanLimit)
                return std::nullopt;
            at += static_cast<int64_t>(kZstdBlockHeader + block->contentSize);
            if (block->last)
                break;
        }
        if (frame.checksum)
            at += kZstdChecksum;
        break;
    }
    // Another frame must begin there; anything else is the decoder's to
    // judge, in order.
    unsigned char next[8];
    // At the end of the file fewer than eight bytes come, which is never a Frame or Skippable, so
    // the last frame has no next one.
    const size_t got = ReadAt(at, next, sizeof next);
    const ZstdFrameStart after = ReadZstdFrameStart(std::span(next, got));
    if (after.kind != ZstdFrameStart::Kind::Frame && after.kind != ZstdFrameStart::Kind::Skippable)
        return std::nullopt;
    return at;
}

}  // namespace ostrel
