#include "archive/number_field.h"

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
        if (value > (kLimit >> 3)) {
            value = kLimit;
            break;
        }
        value = (value << 3) | static_cast<uint64_t>(field[i] - '0');
    }
    const int64_t magnitude = static_cast<int64_t>(value);
    return negative ? -magnitude : magnitude;
}

bool FitsOctalDigits(int64_t value, size_t digits)
{
    return value >= 0 && (digits >= 21 || (static_cast<uint64_t>(value) >> (3 * digits)) == 0);
}

bool FormatOctalField(uint64_t value, std::span<unsigned char> digits)
{
    if (digits.size() < 22 && (value >> (3 * digits.size())) != 0)
        return false;
    for (size_t i = digits.size(); i-- > 0;) {
        digits[i] = static_cast<unsigned char>('0' + (value & 7));
        value >>= 3;
    }
    return true;
}

}  // namespace ostrel
