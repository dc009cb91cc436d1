#pragma once
// The octal number fields shared by the tar and cpio headers.

#include <cstddef>
#include <cstdint>
#include <span>

namespace ostrel {

// Reads a number field: leading blanks skipped, an optional sign, then octal
// digits up to the first other character; no digits reads 0. Reading stops at
// the field's end whether or not a terminator is there, so a field filled to
// its last byte never runs on into the next one. The value may be negative.
int64_t ReadOctalField(std::span<const unsigned char> field);

// Whether a value can be written in that many octal digits: never a
// negative one.
bool FitsOctalDigits(int64_t value, size_t digits);

// Fills `digits` with `value` in octal, leading zeros, no terminator; false
// (and `digits` untouched) when the value needs more digits than that.
bool FormatOctalField(uint64_t value, std::span<unsigned char> digits);

}  // namespace ostrel
