/*
 * Checks the conversions between seconds since 1970, local calendar fields and the date text. The
 * results depend on the process's time zone, so each test sets a TimeZone before its first
 * conversion. Date builds the fields that MakeLocalTime turns into seconds, and these go on to
 * CtimeText or are compared as numbers. Times that no calendar field can hold must come back as no
 * value or as the fixed marker text, not as a wrong date.
 */
#include "platform/clock.h"

#include <climits>
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/time_zone.h"

namespace ostrel {
namespace {

using test::TimeZone;

// Fields go in without a range check, so January 33 reaches the conversion as it is.
std::tm Date(int year, int month, int day, int hour, int minute, int second)
{
    std::tm date {};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = hour;
    date.tm_min = minute;
    date.tm_sec = second;
    // Negative means not known: the zone's rules decide on daylight saving, where 0 would claim
    // standard time even in summer.
    date.tm_isdst = -1;
    return date;
}

constexpr int64_t k19980102_090507Utc = 883731907;

TEST(CtimeText, FixedTimesInUtc)
{
    TimeZone utc("UTC");
    struct Case {
        int64_t t;
        const char* text;
    };
    const Case cases[] = {
        {k19980102_090507Utc, "Fri Jan 02 09:05:07 1998"},
        {0, "Thu Jan 01 00:00:00 1970"},
        {-1, "Wed Dec 31 23:59:59 1969"},
        {315626635, "Wed Jan 02 02:03:55 1980"},
        {951782400, "Tue Feb 29 00:00:00 2000"},
        {1718454896, "Sat Jun 15 12:34:56 2024"},
        {1734998399, "Mon Dec 23 23:59:59 2024"},
        {4102444800, "Fri Jan 01 00:00:00 2100"},  // past 2038
        {-62167219200, "Sat Jan 01 00:00:00 0000"},
        {253402300799, "Fri Dec 31 23:59:59 9999"},
        // outside four digits the year is written whole
        {253402300800, "Sat Jan 01 00:00:00 10000"},
        {-62167219201, "Fri Dec 31 23:59:59 -1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CtimeText(c.t), c.text) << c.t;
}

TEST(CtimeText, IsLocalTime)
{
    TimeZone berlin("Europe/Berlin");
    auto t = MakeLocalTime(Date(1998, 1, 2, 9, 5, 7));
    ASSERT_TRUE(t);
    // Berlin is an hour ahead of UTC in January, so its 09:05:07 comes 3600 seconds earlier, at
    // 883728307.
    EXPECT_EQ(*t, k19980102_090507Utc - 3600);
    EXPECT_EQ(CtimeText(*t), "Fri Jan 02 09:05:07 1998");
    EXPECT_EQ(CtimeText(k19980102_090507Utc), "Fri Jan 02 10:05:07 1998");
}

TEST(CtimeText, TimeBeyondTheCalendarIsMarkedUnknown)
{
    TimeZone utc("UTC");
    EXPECT_EQ(LocalTime(INT64_MAX), std::nullopt);
    EXPECT_EQ(CtimeText(INT64_MAX), kUnknownCtimeText);
    EXPECT_EQ(CtimeText(INT64_MIN), kUnknownCtimeText);
    // As long as a date with a four-digit year, so columns keep their width.
    EXPECT_EQ(std::string(kUnknownCtimeText).size(), 24u);
}

TEST(LocalTime, GivesTheCalendarFieldsOfTheZone)
{
    TimeZone berlin("Europe/Berlin");
    auto summer = LocalTime(1718454896);  // 2024-06-15 12:34:56 UTC
    ASSERT_TRUE(summer);
    EXPECT_EQ(summer->tm_year, 124);
    EXPECT_EQ(summer->tm_mon, 5);
    EXPECT_EQ(summer->tm_mday, 15);
    EXPECT_EQ(summer->tm_hour, 14);
    EXPECT_EQ(summer->tm_isdst, 1);
}

TEST(MakeLocalTime, RoundTripsWithLocalTime)
{
    TimeZone berlin("Europe/Berlin");
    for (int64_t t : {int64_t{0}, k19980102_090507Utc, int64_t{1718454896}, int64_t{4102444800},
                      int64_t{-86400 * 365}}) {
        auto local = LocalTime(t);
        ASSERT_TRUE(local) << t;
        EXPECT_EQ(MakeLocalTime(*local), t);
    }
}

TEST(MakeLocalTime, CarriesFieldsOver)
{
    TimeZone utc("UTC");
    auto t = MakeLocalTime(Date(1998, 1, 33, 9, 5, 7));
    ASSERT_TRUE(t);
    EXPECT_EQ(CtimeText(*t), "Mon Feb 02 09:05:07 1998");
}

TEST(MakeLocalTime, OneSecondBefore1970IsATimeAndOverflowIsNot)
{
    TimeZone utc("UTC");
    // The C library's mktime also returns -1 for failure, so this second must stay distinct from
    // nullopt.
    EXPECT_EQ(MakeLocalTime(Date(1969, 12, 31, 23, 59, 59)), -1);
    std::tm huge = Date(1970, 1, 1, 0, 0, 0);
    // INT_MAX months carry over 178956970 further years, which no int year can take on top of
    // INT_MAX.
    huge.tm_year = INT_MAX;
    huge.tm_mon = INT_MAX;
    EXPECT_EQ(MakeLocalTime(huge), std::nullopt);
}

}  // namespace
}  // namespace ostrel
