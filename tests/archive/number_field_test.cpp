/*
 * Checks the readers and writers of the numbers in archive header fields against tables of small
 * cases. Field text goes through Bytes into a reader, and the result is compared with a literal,
 * written in octal where the field is octal. The readers differ in how they fail: the plain octal
 * one answers 0 or as much as it could read, while the tar, decimal and hex ones answer nullopt.
 * The tests share no state, so rows can be added or moved freely.
 */
#include "archive/number_field.h"

#include <string>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The span points into the string and copies nothing, so the string must live until the reader
// returns. Its length is text.size(), so NULs inside the field are passed on as field bytes.
std::span<const unsigned char> Bytes(const std::string& text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

struct ReadCase {
    std::string field;
    int64_t want;
};

TEST(ReadOctalField, FollowsTheNumberRuleWithinTheField)
{
    // Rows with a NUL inside give std::string an explicit length, because a bare literal would end
    // at the first NUL. Reading stops at the first byte that is no octal digit: "1289" yields 012,
    // which is 10. A blank after a sign ends the number before it starts, so "+ 7" is 0.
    const ReadCase cases[] = {
        {std::string("000644 \0", 8), 0644},
        {std::string("0000644\0", 8), 0644},
        {"00000002322 ", 02322},
        {std::string("   17\0\0\0", 8), 017},
        {"\t 17 ", 017},
        {"+17", 017},
        {"-17     ", -017},
        {" -0", 0},
        {std::string(8, '\0'), 0},
        {std::string(8, ' '), 0},
        {"-", 0},
        {"+ 7", 0},
        {"- 7", 0},
        {"", 0},
        {"abc", 0},
        {"12x4", 012},
        {"1289", 012},
        {"7 7", 7},
        {"12345670", 012345670},
        {"777777777777", 0777777777777},
        {std::string("\x80\0\0\0\0\0\0\0\0\0\x12\x34", 12), 0},  // base-256, not octal
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(ReadOctalField(Bytes(c.field)), c.want) << "field \"" << c.field << "\"";
}

TEST(ReadOctalField, StopsAtTheFieldsEndWithoutATerminator)
{
    // A mode filled to its last byte, followed by the uid field.
    const std::string bytes = "0644000000001750";
    // The 16 bytes hold digits from end to end, so only the span's length separates 06440000 from
    // 01750.
    EXPECT_EQ(ReadOctalField(Bytes(bytes).first(8)), 06440000);
    EXPECT_EQ(ReadOctalField(Bytes(bytes).subspan(8)), 01750);
}

TEST(ReadOctalField, SaturatesInsteadOfOverflowingOnAnOverlongRun)
{
    // Forty octal digits are 120 bits, far more than an int64_t holds. The negative run stops at
    // -INT64_MAX, one above INT64_MIN.
    const std::string digits(40, '7');
    EXPECT_EQ(ReadOctalField(Bytes(digits)), INT64_MAX);
    EXPECT_EQ(ReadOctalField(Bytes("-" + digits)), -INT64_MAX);
}

struct FormatCase {
    uint64_t value;
    size_t digits;
    bool ok;
    std::string want;
};

TEST(FormatOctalField, WritesLeadingZerosAndRefusesWhatDoesNotFit)
{
    // An octal digit carries three bits, so 21 digits hold 63 bits and UINT64_MAX needs a 22nd,
    // the leading 1. The digits fill the field to its last byte, with no room kept for a
    // terminator.
    const FormatCase cases[] = {
        {0, 6, true, "000000"},
        {0644, 6, true, "000644"},
        {0777777, 6, true, "777777"},
        {01000000, 6, false, "......"},
        {852480000, 11, true, "06263750000"},
        {077777777777, 11, true, "77777777777"},
        {0100000000000, 11, false, "..........."},
        {UINT64_MAX, 22, true, "1777777777777777777777"},
        {UINT64_MAX, 21, false, "....................."},
    };
    for (const FormatCase& c : cases) {
        // The dots show which bytes were written: a refused value must leave the field exactly as
        // it was.
        std::string out(c.digits, '.');
        std::span<unsigned char> field(reinterpret_cast<unsigned char*>(out.data()), out.size());
        EXPECT_EQ(FormatOctalField(c.value, field), c.ok) << c.value;
        EXPECT_EQ(out, c.want) << c.value;
    }
}

TEST(FitsOctalDigits, NeverANegativeValueAndNothingWiderThanTheField)
{
    // INT64_MAX has 63 bits, which fill 21 digits exactly and overflow 20.
    const struct {
        int64_t value;
        size_t digits;
        bool fits;
    } cases[] = {
        {0, 6, true},
        {0777777, 6, true},
        {01000000, 6, false},
        {077777777777, 11, true},
        {0100000000000, 11, false},
        {-1, 11, false},
        {INT64_MIN, 21, false},
        {INT64_MAX, 21, true},
        {INT64_MAX, 20, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitsOctalDigits(c.value, c.digits), c.fits) << c.value << " in " << c.digits;
}

TEST(ReadTarNumber, OctalOrBase256WithinSixtyFourBits)
{
    // In base-256 the top bit of the first byte marks the form and the next bit is the sign; the
    // rest is a big-endian two's complement number. The ending fe c0 under leading ff bytes is
    // 0xfec0 - 0x10000 = -320. A value of 2^63 or more, or below INT64_MIN, gives nullopt instead
    // of a clamped number.
    const struct {
        std::string field;
        std::optional<int64_t> want;
    } cases[] = {
        {"00000002322 ", 02322},
        {std::string("\x80\0\0\0\0\0\0\x02\0\0\0\x01", 12), (int64_t{8} << 30) + 1},
        {std::string("\x80\0\0\0\0\0\0\0\0\0\x12\x34", 12), 0x1234},
        {std::string("\x80\0\0\0\x7f\xff\xff\xff\xff\xff\xff\xff", 12), INT64_MAX},
        {std::string("\x80\0\0\0\x80\0\0\0\0\0\0\0", 12), std::nullopt},
        {std::string("\x80\0\0\x01\0\0\0\0\0\0\0\0", 12), std::nullopt},
        {std::string(12, '\xff'), -1},
        {std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xc0", 12), -320},
        {std::string("\xff\xff\xff\xff\x80\0\0\0\0\0\0\0", 12), INT64_MIN},
        {std::string("\xff\xff\xff\xff\x7f\0\0\0\0\0\0\0", 12), std::nullopt},
        {std::string("\xbf\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 12), std::nullopt},
        {std::string("\x80\0\0\0\0\x0b\xb8\0", 8), 0x0bb800},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadTarNumber(Bytes(c.field)), c.want) << "field of " << c.field.size();
}

TEST(ReadDecimal, DigitsWithASignAndForTimesAFraction)
{
    // The whole text must be a number, so a trailing blank or a plus sign is refused. Flooring
    // lowers the result only when the fraction is not zero: "-0.5" gives -1, but "-2.000" stays
    // -2. A point needs a digit before it, though none after.
    const struct {
        std::string text;
        bool fraction;
        std::optional<int64_t> want;
    } cases[] = {
        {"0", false, 0},
        {"1234", false, 1234},
        {"-1", false, -1},
        {"9223372036854775807", false, INT64_MAX},
        {"9223372036854775808", false, std::nullopt},
        {"", false, std::nullopt},
        {"-", false, std::nullopt},
        {"+1", false, std::nullopt},
        {"12 ", false, std::nullopt},
        {"1.5", false, std::nullopt},
        {"1700000000.987654321", true, 1700000000},
        {"-1.5", true, -2},  // floored, as GNU tar reads it
        {"-0.5", true, -1},
        {"-2.000", true, -2},
        {"17.", true, 17},
        {"1.2.3", true, std::nullopt},
        {".5", true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadDecimal(c.text, c.fraction), c.want) << "\"" << c.text << "\"";
}

TEST(ReadHexField, EveryByteAHexDigit)
{
    // Eight hex digits fill a uint32_t exactly, so "FFFFFFFF" is a valid value and failure has to
    // be nullopt.
    const std::pair<std::string, std::optional<uint32_t>> cases[] = {
        {"00000000", 0u}, {"0000001A", 26u}, {"0000001a", 26u}, {"FFFFFFFF", 0xffffffffu},
        {"0000 01A", std::nullopt}, {"0000001G", std::nullopt}, {"", std::nullopt},
        {"-0000001", std::nullopt},
    };
    for (const auto& [field, want] : cases)
        EXPECT_EQ(ReadHexField(Bytes(field)), want) << field;
}

TEST(ClampedId, AnIdOutsideWhatLinuxHoldsIsTheLargest)
{
    // UINT32_MAX itself still counts as in range; the first value outside is one more.
    const struct {
        int64_t value;
        uint32_t want;
        bool inRange;
    } cases[] = {
        {0, 0, true},
        {3000000, 3000000, true},
        {UINT32_MAX, UINT32_MAX, true},
        {int64_t{UINT32_MAX} + 1, kIdOutOfRange, false},
        {int64_t{1} << 40, kIdOutOfRange, false},
        {-1, kIdOutOfRange, false},
        {INT64_MIN, kIdOutOfRange, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClampedId(c.value), c.want) << c.value;
        // ClampedId returns a plain uint32_t with no sign of failure, so IdInRange is what tells a
        // caller that the id was replaced.
        EXPECT_EQ(IdInRange(c.value), c.inRange) << c.value;
    }
}

}  // namespace
}  // namespace ostrel
