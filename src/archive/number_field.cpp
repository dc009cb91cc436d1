/*
 * Turns the digit text of header fields and extension records into integers and back, keeping no
 * state between calls. The octal reader is lenient and gives a value for whatever it meets, while
 * the decimal and hex readers give nothing for text that breaks their form. ReadTarNumber chooses
 * octal or base-256 by the first byte's high bit. Range tests come before the shift or
 * multiplication they guard, so wide input saturates or is refused instead of wrapping.
 */
#include "archive/number_field.h"

#include <algorithm>
#include <limits>

namespace ostrel {

namespace {

// The blanks that strtol skips too.
bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsOctalDigit(unsigned char c)
{
    return c >= '0' && c <= '7';
}

}  // namespace

int64_t ReadOctalField(std::span<const unsigned char> field)
{
    size_t i = 0;
    while (i < field.size() && IsBlank(field[i]))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    // Header fields hold at most 12 digits; saturate rather than overflow on
    // anything wider.
    constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t value = 0;
    for (; i < field.size() && IsOctalDigit(field[i]); ++i) {
        // At exactly kLimit >> 3 one more digit still fits: shifted and with a 7 added it gives
        // kLimit itself. Anything larger would pass INT64_MAX.
        if (value > (kLimit >> 3)) {
            value = kLimit;
            break;
        }
        value = (value << 3) | static_cast<uint64_t>(field[i] - '0');
    }
    // The magnitude is at most INT64_MAX, so negating it cannot overflow.
    const int64_t magnitude = static_cast<int64_t>(value);
    return negative ? -magnitude : magnitude;
}

std::optional<int64_t> ReadTarNumber(std::span<const unsigned char> field)
{
    if (field.empty() || !(field[0] & 0x80))
        return ReadOctalField(field);
    // The marker bit becomes a copy of the sign; the bytes above the lowest
    // eight may only repeat the sign.
    const bool negative = (field[0] & 0x40) != 0;
    const uint64_t fill = negative ? ~uint64_t{0} : 0;
    uint64_t value = fill;
    for (size_t i = 0; i < field.size(); ++i) {
        // Tests the byte that the next shift pushes out. In a 12-byte field the first four bytes
        // leave this way, and each must equal the fill.
        if ((value >> 56) != (fill >> 56))
            return std::nullopt;
        const unsigned char byte = i == 0 ? static_cast<unsigned char>(negative ? field[0] : field[0] & 0x7f)
                                          : field[i];
        value = (value << 8) | byte;
    }
    const auto result = static_cast<int64_t>(value);
    // The loop sees only the bytes shifted out. A positive field holding 2^63 passes it but lands
    // on the sign bit, so it is refused here.
    if ((result < 0) != negative)
        return std::nullopt;
    return result;
}

std::optional<int64_t> ReadDecimal(std::string_view text, bool fraction)
{
    bool partial = false;  // a fraction that is not 0
    if (fraction) {
        const size_t dot = text.find('.');
        if (dot != std::string_view::npos) {
            const std::string_view rest = text.substr(dot + 1);
            if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return std::nullopt;
            // "1.50" sets this and "-1.0" does not. "5." is accepted as 5, but ".5" is refused
            // below, having no whole digits.
            partial = rest.find_first_not_of('0') != std::string_view::npos;
            text = text.substr(0, dot);
        }
    }
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        // Dividing the remaining room by 10 tests value * 10 + digit without computing it. The
        // magnitude stays within INT64_MAX, so the extra -1 of a floored negative still fits.
        if (c < '0' || c > '9' || value > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Floored, as GNU tar reads a time: -1.5 is a second and a half before
    // 1970, in the second that began at -2.
    if (negative)
        return partial ? -value - 1 : -value;
    return value;
}

std::optional<uint32_t> ReadHexField(std::span<const unsigned char> field)
{
    // Eight digits of four bits fill the 32-bit result exactly.
    if (field.empty() || field.size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    for (unsigned char c : field) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return value;
}

bool IdInRange(int64_t value)
{
    return value >= 0 && value <= static_cast<int64_t>(UINT32_MAX);
}

uint32_t ClampedId(int64_t value)
{
    return IdInRange(value) ? static_cast<uint32_t>(value) : kIdOutOfRange;
}

bool FitsOctalDigits(int64_t value, size_t digits)
{
    return value >= 0 && (digits >= 21 || (static_cast<uint64_t>(value) >> (3 * digits)) == 0);
}

bool FormatOctalField(uint64_t value, std::span<unsigned char> digits)
{
    // A 64-bit value needs at most 22 octal digits, and for 22 the shift would be 66 bits, which
    // is undefined. Testing before the loop leaves the digits untouched on failure.
    if (digits.size() < 22 && (value >> (3 * digits.size())) != 0)
        return false;
    // The lowest digit goes last: 420 in seven places gives 4, 4, 6 from the right, then zeros, so
    // "0000644".
    for (size_t i = digits.size(); i-- > 0;) {
        digits[i] = static_cast<unsigned char>('0' + (value & 7));
        value >>= 3;
    }
    return true;
}

}  // namespace ostrel
