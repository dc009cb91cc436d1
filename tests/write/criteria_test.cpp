// The -mtime and -size criteria: the OK step's rewriting and the tests the
// writers apply, as tables, with a fixed "now".

#include <gtest/gtest.h>

#include "support/time_zone.h"
#include "write/criteria.h"

namespace ostrel {
namespace {

// Tue Nov 14 22:13:20 2023 UTC; its 86400-second day began at kToday.
constexpr int64_t kNow = 1700000000;
constexpr int64_t kToday = 1699920000;
constexpr int64_t kDay = 86400;

struct SizeCase {
    const char* text;
    int64_t size;
    bool passes;
};

TEST(Criteria, SizeComparesBytes)
{
    const SizeCase cases[] = {
        {"", 0, true},
        {"", 123456, true},
        {"100", 100, true},
        {"100", 99, false},
        {"100", 101, false},
        {"+100", 101, true},
        {"+100", 100, false},
        {"-100", 99, true},
        {"-100", 100, false},
        {"+2k", 2049, true},
        {"+2k", 2048, false},
        {"10k", 10240, true},
        {"-1m", 1048575, true},
        {"-1m", 1048576, false},
        {"2K", 2, true},       // only lower-case letters are units
        {"2K", 2048, false},
        {" +5", 5, true},      // the sign must be the first character
        {" +5", 6, false},
        {"abc", 0, true},      // no number reads as 0
        {"abc", 1, false},
        {"+0", 1, true},
        {"-", 0, false},
        {"5x", 5, true},       // an unknown unit leaves bytes
        {"+2047m", int64_t{2047} << 20, false},  // beyond 32 bits, no overflow
        {"+2047m", (int64_t{2047} << 20) + 1, true},
        {"-99999999999999999999m", 0, true},
        {"+99999999999999999999m", INT64_MAX, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizePasses(c.text, c.size), c.passes) << '"' << c.text << "\" " << c.size;
}

struct MtimeCase {
    const char* text;
    int64_t mtime;
    bool passes;
};

TEST(Criteria, MtimeComparesAges)
{
    const MtimeCase cases[] = {
        {"", 0, true},
        {"-2", kNow - 2 * kDay + 1, true},
        {"-2", kNow - 2 * kDay, false},
        {"+7", kNow - 7 * kDay - 1, true},
        {"+7", kNow - 7 * kDay, false},
        {"-30m", kNow - 1799, true},
        {"-30m", kNow - 1800, false},
        {"+1h", kNow - 3601, true},
        {"+1h", kNow - 3600, false},
        {"-12h", kNow - 12 * 3600 + 1, true},
        // Equality: the same 86400-second day as the moment N units ago.
        {"0", kToday, true},
        {"0", kNow, true},
        {"0", kToday - 1, false},
        {"1", kToday - 1, true},
        {"1", kToday - kDay, true},
        {"1", kToday, false},
        {"90m", kToday, true},
        {"2H", kToday - 2 * kDay, true},  // upper case is no unit: days
        {"1w", kToday - kDay, true},
        {"abc", kToday, true},            // no number: today
        {"abc", kToday - 1, false},
        // A future "@" date rewritten: only files dated after now.
        {"--58816m", kNow + 1, true},
        {"--58816m", kNow, false},
        {"-99999999999999999999", 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MtimePasses(c.text, c.mtime, kNow), c.passes) << '"' << c.text << "\" " << c.mtime;
}

struct RewriteCase {
    const char* mtime;
    const char* size;
    const char* mtimeAfter;
    const char* sizeAfter;
};

TEST(Criteria, OkStepRewritesTheTexts)
{
    test::TimeZone utc("UTC0");
    const RewriteCase cases[] = {
        {"Any", "Any", "", ""},
        {"aNY", "ANY", "", ""},
        {"any ", "anyway", "any ", "anyway"},  // only the whole text
        {"<2", "<100", "-2", "-100"},
        {">7", ">2k", "+7", "+2k"},
        {"", "", "", ""},
        {"+7", " <5", "+7", " <5"},
        {"@11142200", "Any", "-13m", ""},            // 22:00 today: 800 s ago
        {"@9512251830", "1", "-14668063m", "1"},     // 1995
        {"@0512251830", "1", "-9407743m", "1"},      // 2005
        {"@12251830", "1", "--58816m", "1"},         // later this year
        {"@03000000", "1", "-374293m", "1"},         // day 0: the last of February
    };
    for (const auto& c : cases) {
        std::string mtime = c.mtime, size = c.size;
        EXPECT_TRUE(RewriteCriteria(mtime, size, kNow)) << c.mtime;
        EXPECT_EQ(mtime, c.mtimeAfter) << c.mtime;
        EXPECT_EQ(size, c.sizeAfter) << c.size;
    }
}

TEST(Criteria, OkStepRefusesAnAtDateOfAnotherLength)
{
    for (const char* typed : {"@", "@123", "@1225183", "@122518300", "@951225183000"}) {
        std::string mtime = typed, size = "<5";
        EXPECT_FALSE(RewriteCriteria(mtime, size, kNow)) << typed;
        EXPECT_EQ(mtime, typed);
        EXPECT_EQ(size, "<5");
    }
}

}  // namespace
}  // namespace ostrel
