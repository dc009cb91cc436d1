#pragma once
// Where the next compressed stream of a file begins, found without
// decoding: bzip2 streams (pbzip2 and lbzip2 write one for each block) by
// their magic, which the data may also hold by chance, so a decoder must
// confirm it; zstd frames by walking their block headers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "stream/decompression.h"

namespace ostrel {

// The offset in `bytes`, from `from` on, of the first place where a bzip2
// stream may begin; nothing when none does, also where one may begin
// within the last few bytes (more bytes are needed to tell).
std::optional<size_t> FindBzip2Stream(std::span<const unsigned char> bytes, size_t from);

// A zstd frame's length as its header tells it, or a skippable frame's
// whole length; how to go on from the header.
struct ZstdFrameStart {
    enum class Kind { Frame, Skippable, NoFrame, NeedMore } kind = Kind::NoFrame;
    size_t headerSize = 0;   // Frame: the header's bytes; Skippable: the frame's
    bool checksum = false;   // Frame: four bytes of check follow its last block
};
ZstdFrameStart ReadZstdFrameStart(std::span<const unsigned char> head);

// A zstd block's header (three bytes, little endian): how many bytes of
// the file its content takes, and whether it is the frame's last; nothing
// for the reserved block type.
struct ZstdBlock {
    size_t contentSize = 0;
    bool last = false;
};
std::optional<ZstdBlock> ReadZstdBlock(const unsigned char* header);

class StreamStarts {
public:
    // How far past a stream's start the next one is looked for: beyond,
    // the rest of the file is decoded in order, as one stream.
    static constexpr int64_t kScanLimit = 64 << 20;

    StreamStarts(Compression compression, int fd) : m_compression(compression), m_fd(fd) {}

    // The start of the stream after the one that begins at `start`, when
    // there is one within kScanLimit; nothing at the end of the file, and
    // on anything that is not a stream's start.
    std::optional<int64_t> After(int64_t start);
    // Reads `count` bytes at `at`, from any thread; how many came.
    size_t ReadAt(int64_t at, unsigned char* out, size_t count) const;

private:
    std::optional<int64_t> Bzip2After(int64_t start);
    std::optional<int64_t> ZstdAfter(int64_t start);

    const Compression m_compression;
    const int m_fd;
};

}  // namespace ostrel
