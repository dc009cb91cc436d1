#pragma once
// One stretch of a gzip file, decoded on a thread of its own without what
// comes before it: from a block's start (found by FindStretchStart) to the
// next stretch's start, or to the end of the data. Its first blocks are
// decoded with marks for the window not yet known (MarkedInflate); once
// the last 32 KiB are known (they hold no mark, or the stretch before has
// told its window) ISA-L goes on from the next block. Members that end
// inside the stretch are only told of, with their trailers: the checks are
// made by whoever reads the stretches in order, who alone knows each
// member's bytes from its start.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stream/gzip_member.h"
#include "stream/marked_inflate.h"

namespace ostrel {

// A piece of a stretch's decoded data, handed over whole.
struct GunzipPiece {
    // What comes right after the piece's last byte.
    enum class Then {
        Nothing,
        Block,      // a block inside a member begins, at `bit`
        MemberEnd,  // the member ends; its trailer says `trailer`
    };
    // A byte of the 32 KiB before the stretch, not known when the piece
    // was decoded, that goes at At() in `bytes`: byte Index() of that window.
    struct Mark {
        static constexpr size_t kMostAt = size_t{1} << 17;  // the most bytes a piece with marks holds
        uint32_t value;
        Mark(size_t at, size_t index) : value(static_cast<uint32_t>(at << 15 | index)) {}
        size_t At() const { return value >> 15; }
        size_t Index() const { return value & 0x7fff; }
    };
    std::vector<unsigned char> bytes;
    std::vector<Mark> marks;  // to be put in before the bytes are read
    uint32_t check = 0;   // CRC-32 of `bytes`, once they have no mark
    int64_t in = 0;       // how far into the file the decoding had read
    Then then = Then::Nothing;
    uint64_t bit = 0;
    gzip::Trailer trailer;

    size_t Memory() const { return bytes.capacity() + marks.capacity() * sizeof(Mark); }
};

// What a stretch's decoding asks of whoever runs it.
class StretchRun {
public:
    virtual ~StretchRun() = default;
    // How far the decoding may read once it needs the bytes at `end`, the
    // end it had: to the next stretch's start (known then as the stop), or
    // to the next place where one may begin, or to the end of the file.
    struct Reach {
        int64_t end = 0;
        std::optional<uint64_t> stop;  // the next stretch's first bit
        bool fileEnd = false;          // `end` is the file's end
    };
    virtual Reach After(int64_t end) = 0;
    // Takes a piece; false when the stretch is no longer wanted.
    virtual bool Hand(GunzipPiece piece) = 0;
    // A buffer of `size` bytes for a piece, one used before where there is one.
    virtual std::vector<unsigned char> Buffer(size_t size) = 0;
    // The 32 KiB before the stretch, once the stretch before has ended:
    // those from `member` on belong to the member that goes on into it.
    virtual bool Before(std::span<const unsigned char>& window, size_t& member) = 0;
};

enum class StretchEnd {
    AtStop,     // a block begins exactly at the stop
    AtDataEnd,  // the last member ended, and no other follows
    Failed,     // the data is damaged, cut, or the stop was no block's start
    Dropped,    // no longer wanted
};

struct StretchSizes {
    size_t piece = 128 * 1024;        // the most bytes a piece holds
    size_t boundaryEvery = 1 << 20;   // bytes between the block starts told of
};

// Decodes from `bit` (0: the file's first byte, a member's header) of the
// file open at `fd`, which may be read up to `end` to begin with.
StretchEnd DecodeStretch(int fd, uint64_t bit, int64_t end, StretchRun& run, const StretchSizes& sizes);

// The first bit in the bytes [from, to) of the file where decoding succeeds
// for a good distance (to the data's end, when that comes first): a block
// start, as far as can be told; nothing when there is none.
std::optional<uint64_t> FindStretchStart(int fd, int64_t from, int64_t to, int64_t fileSize);

}  // namespace ostrel
