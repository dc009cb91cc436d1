#pragma once
// The octal number fields shared by the tar and cpio headers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ostrel {

// Reads a number field: leading blanks skipped, an optional sign, then octal
// digits up to the first other character; no digits reads 0. Reading stops at
// the field's end whether or not a terminator is there, so a field filled to
// its last byte never runs on into the next one. The value may be negative.
int64_t ReadOctalField(std::span<const unsigned char> field);

// A tar number field: octal as ReadOctalField, or, when the first byte has
// its high bit set, the rest of the field as a base-256 number in two's
// complement (bit 6 of the first byte is its sign), as GNU tar writes values
// too wide for octal. Nothing when the value does not fit 64 bits.
std::optional<int64_t> ReadTarNumber(std::span<const unsigned char> field);

// A decimal number of a pax record: an optional "-", digits, and for a time
// a fraction after a "."; a time is floored to its whole second. Nothing for
// any other text or a value that does not fit 64 bits.
std::optional<int64_t> ReadDecimal(std::string_view text, bool fraction = false);

// A field of hex digits, every byte one, as the newc cpio header holds them.
std::optional<uint32_t> ReadHexField(std::span<const unsigned char> field);

// An owner or group id as Linux holds one: 0 to 2^32 - 1. A value beyond
// that, which a base-256 field or a pax record can hold, is shown as the
// largest id, as GNU tar clamps it: never as 0, which would be root.
inline constexpr uint32_t kIdOutOfRange = UINT32_MAX;
bool IdInRange(int64_t value);
uint32_t ClampedId(int64_t value);

// Whether a value can be written in that many octal digits: never a
// negative one.
bool FitsOctalDigits(int64_t value, size_t digits);

// Fills `digits` with `value` in octal, leading zeros, no terminator; false
// (and `digits` untouched) when the value needs more digits than that.
bool FormatOctalField(uint64_t value, std::span<unsigned char> digits);

}  // namespace ostrel
