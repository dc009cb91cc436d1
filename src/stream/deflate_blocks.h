#pragma once
// Where a deflate block may begin, told from the bytes alone: a block with
// its own Huffman codes (the kind gzip and pigz write almost always) begins
// with a header whose fields and codes must be well formed, which few
// arbitrary bit offsets are. The answer is only a candidate; a decoder that
// stops there tells whether a block really begins at it.

#include <cstdint>
#include <optional>
#include <span>

namespace ostrel::deflate {

enum class HeaderAt {
    No,        // no dynamic block header begins at that bit
    Maybe,     // one may
    NeedMore,  // the bytes end before that could be told
};

// Bits are counted from the first byte's lowest bit, as deflate packs them.
HeaderAt DynamicHeaderAt(std::span<const unsigned char> bytes, uint64_t bit);

// The first bit in [from, to) at which a dynamic block header may begin;
// nothing when none does, or the bytes end before one could be told.
std::optional<uint64_t> FindDynamicHeader(std::span<const unsigned char> bytes, uint64_t from,
                                          uint64_t to);

}  // namespace ostrel::deflate
