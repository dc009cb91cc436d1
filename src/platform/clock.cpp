/*
 * Wraps the C library's calendar calls so that a failure comes back as an empty optional, and
 * builds the date text from its own name tables on top of LocalTime.
 */
#include "platform/clock.h"

#include <cstdio>

namespace ostrel {

namespace {

// Three letters a name with nothing between, so name n begins at 3 * n: month 1, at offset 3, is
// Feb.
constexpr const char* kDayNames = "SunMonTueWedThuFriSat";
constexpr const char* kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr int kNameLength = 3;

}  // namespace

int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

std::optional<std::tm> LocalTime(int64_t t)
{
    const auto time = static_cast<time_t>(t);
    std::tm local {};
    if (::localtime_r(&time, &local) == nullptr)
        return std::nullopt;
    return local;
}

std::optional<int64_t> MakeLocalTime(std::tm date)
{
    // -1 is also one second before 1970, so failure shows in the record:
    // mktime fills in the weekday only when it succeeds.
    date.tm_wday = -1;
    const time_t t = std::mktime(&date);
    if (t == static_cast<time_t>(-1) && date.tm_wday == -1)
        return std::nullopt;
    return static_cast<int64_t>(t);
}

std::string CtimeText(int64_t t)
{
    const auto tm = LocalTime(t);
    if (!tm)
        return kUnknownCtimeText;
    const long long year = 1900LL + tm->tm_year;
    char text[64];
    // %.3s stops after one name. The width pads year 33 to 0033; outside 0..9999 a width of 1 adds
    // nothing.
    std::snprintf(text, sizeof text, "%.3s %.3s %02d %02d:%02d:%02d %0*lld",
                  kDayNames + kNameLength * tm->tm_wday,
                  kMonthNames + kNameLength * tm->tm_mon, tm->tm_mday, tm->tm_hour,
                  tm->tm_min, tm->tm_sec, year >= 0 && year <= 9999 ? 4 : 1, year);
    return text;
}

}  // namespace ostrel
