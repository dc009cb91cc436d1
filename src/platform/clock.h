#pragma once
// The clock and the local calendar: current time, local calendar time, the
// time of a local calendar date, and the 24-character date text.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace ostrel {

// Seconds since 1970-01-01 00:00 UTC.
int64_t Now();

// The local calendar time of t; nothing when the calendar cannot hold it
// (a year that does not fit the calendar record).
std::optional<std::tm> LocalTime(int64_t t);

// The time of a local calendar date; fields out of range are carried over
// (the 32nd of January is the 1st of February). tm_isdst as mktime takes
// it: -1 lets the time zone decide. Nothing when there is no such time.
std::optional<int64_t> MakeLocalTime(std::tm date);

// "Www Mmm dd hh:mm:ss yyyy" in local time, for example
// "Fri Jan 02 09:05:07 1998": English names whatever the locale, the day of
// the month with a leading zero, 24 characters, no line break. A year
// outside 0..9999 is written with all its digits and its sign, so the text
// is longer or shorter than 24; a time the calendar cannot hold gives
// kUnknownCtimeText.
std::string CtimeText(int64_t t);

inline constexpr const char* kUnknownCtimeText = "??? ??? ?? ??:??:?? ????";

}  // namespace ostrel
