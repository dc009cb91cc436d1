#pragma once
// Where a deflate block may begin, told from the bytes alone: a block with
// its own Huffman codes (the kind gzip and pigz write almost always) begins
// with a header whose fields and codes must be well formed, which few
// arbitrary bit offsets are. The answer is only a candidate; a decoder that
// stops there tells whether a block really begins at it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ostrel::deflate {

enum class HeaderAt {
    No,        // no dynamic block header begins at that bit
    Maybe,     // one may
    NeedMore,  // the bytes end before that could be told
};

inline constexpr uint32_t kMostLiterals = 286;  // literal/length codes a block may have
inline constexpr uint32_t kMostDistances = 30;

// The code lengths that a dynamic block's header gives, literal/length
// codes then distance codes, and the bit where its data begins.
struct DynamicCodes {
    std::array<uint8_t, kMostLiterals + kMostDistances> lengths{};
    uint32_t literals = 0;
    uint32_t distances = 0;
    uint64_t end = 0;
};

// Bits are counted from the first byte's lowest bit, as deflate packs them.
// Reads the header's fields and codes, all but the check that the two
// codes it gives are complete, which a candidate needs and a decoder makes
// on its own.
HeaderAt ReadDynamicHeader(std::span<const unsigned char> bytes, uint64_t bit, DynamicCodes& codes);
HeaderAt DynamicHeaderAt(std::span<const unsigned char> bytes, uint64_t bit);

// The first bit in [from, to) at which a dynamic block header may begin;
// nothing when none does, or the bytes end before one could be told.
std::optional<uint64_t> FindDynamicHeader(std::span<const unsigned char> bytes, uint64_t from,
                                          uint64_t to);

}  // namespace ostrel::deflate
