#pragma once
// Deflate decoded from a block in the middle of the data, before the 32 KiB
// that its matches may refer back to are known: each decoded symbol is a
// byte, or the mark of a byte of that unknown window, to be put in once the
// data before is decoded. Once 32 KiB in a row hold no mark, the window of
// what follows is known, and a faster decoder can take over at the next
// block.
//
// Stricter than ISA-L, never more lenient: what this decoder takes, ISA-L
// decodes to the same bytes; what it refuses, ISA-L is left to decide.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "stream/deflate_blocks.h"

namespace ostrel {

// The compressed bytes of a file from an offset on, read in blocks as a
// decoder asks for them, up to an end that its user may move on.
class CompressedInput {
public:
    // Bytes [from, end) of the file open at `fd`; the descriptor stays the caller's.
    CompressedInput(int fd, int64_t from, int64_t end);
    // Bytes held in memory, the whole data.
    explicit CompressedInput(std::span<const unsigned char> bytes);

    // Makes up to `count` bytes from `at` on available, as far as End()
    // allows; what lies before `at` may go. False when the file could not
    // be read.
    bool Want(int64_t at, size_t count);
    // The byte at `at`, one of those held: [Begin(), Held()). Zeros follow
    // the last for a few bytes, so that words may be loaded across it.
    const unsigned char* At(int64_t at) const { return m_bytes.data() + (at - m_begin); }
    int64_t Begin() const { return m_begin; }
    int64_t Held() const { return std::min(Stored(), m_end); }
    int64_t End() const { return m_end; }
    // Whether the data ends at End(): the file's end, or where its user must stop.
    bool Final() const { return m_final; }
    // Bytes up to `end` may be used; `final` when none after.
    void SetEnd(int64_t end, bool final);

    static constexpr size_t kPadding = 16;

private:
    int64_t Stored() const { return m_begin + static_cast<int64_t>(m_size); }

    int m_fd = -1;
    std::vector<unsigned char> m_bytes;
    int64_t m_begin = 0;  // the file offset of m_bytes[0]
    size_t m_size = 0;    // bytes held
    int64_t m_end = 0;
    bool m_final = false;
    bool m_fileEnded = false;
};

namespace deflate {

// A decoded symbol: a byte, below kMarked; kMarked + i stands for byte i of
// the 32 KiB that came before the first symbol (i = 0 the farthest back).
using Symbol = uint16_t;
inline constexpr Symbol kMarked = 256;
inline constexpr size_t kWindowSize = 32768;

class MarkedInflate {
public:
    enum class Stop {
        Full,      // `most` new symbols are ready
        Block,     // a block ended that was not the last
        Final,     // the last block of the data ended
        NeedMore,  // the input ends before End() is final: move it on and run again
        Cut,       // the data ends inside a block
        Broken,    // not deflate, or nothing this decoder takes
    };

    // From a block's start at bit `bit` of the file (counted from byte 0's
    // lowest bit).
    MarkedInflate(CompressedInput& input, uint64_t bit);
    ~MarkedInflate();
    MarkedInflate(const MarkedInflate&) = delete;
    MarkedInflate& operator=(const MarkedInflate&) = delete;

    // Decodes on until one of the stops; after Cut or Broken it stays.
    Stop Run(size_t most);

    // The symbols decoded since the last Taken().
    std::span<const Symbol> Fresh() const;
    void Taken();
    // Where the decoding stands: the bit after the last block that ended,
    // or after the last symbol.
    uint64_t Bit() const { return m_bit; }
    // Where the marks among Fresh() are, counted from its first symbol.
    std::span<const uint32_t> FreshMarks() const { return m_freshMarks; }
    // Whether the last 32 KiB decoded hold no mark.
    bool MarkFree() const { return m_produced - m_lastMark > static_cast<int64_t>(kWindowSize); }
    // The last 32 KiB decoded, or fewer at the start.
    std::span<const Symbol> Window() const;

    struct Code;  // a Huffman code's tables

private:
    enum class Block { None, Stored, Coded };
    Stop StartBlock();
    Stop Stored(size_t most);
    Stop Coded(size_t most);
    // Whether `bits` bits from m_bit on can be looked at; NeedMore or a
    // failure when not.
    bool Enough(uint64_t bits, Stop& stop);
    void MakeRoom(size_t count);

    CompressedInput& m_input;
    uint64_t m_bit;
    Block m_block = Block::None;
    bool m_last = false;       // the block in hand is the data's last
    uint32_t m_storedLeft = 0;
    std::vector<Code> m_codes;  // literal/length, then distance
    std::vector<Symbol> m_out;  // the last 32 KiB before m_fresh, then the fresh symbols
    size_t m_size = 0;          // of m_out that is used
    size_t m_fresh = 0;
    int64_t m_produced = 0;     // symbols decoded in all
    int64_t m_lastMark = -1;    // where the last mark went
    std::vector<uint32_t> m_freshMarks;
    Stop m_failed = Stop::Full; // Cut or Broken once met
};

}  // namespace deflate
}  // namespace ostrel
