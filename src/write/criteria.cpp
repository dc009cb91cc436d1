/*
 * Turns the two criterion texts into one signed form, then tests a file's time or size against
 * them. RewriteCriteria runs first, since the tests know neither "@", "<", ">" nor "any".
 * MatchMtime and MatchSize then parse the text afresh for each file through ReadNumber and Scaled,
 * so no state is kept between calls.
 */
#include "write/criteria.h"

#include <cstdlib>
#include <optional>

#include "platform/ascii.h"
#include "platform/clock.h"

namespace ostrel {

namespace {

// Wide enough that no number, unit and time together can overflow.
using Wide = __int128;

constexpr int64_t kSecondsPerDay = 86400;

struct Number {
    Wide value = 0;
    char unit = 0;  // the character after the digits; 0 at the end
};

// The sign stays in the value: "-10k" gives -10 and 'k'. Without digits the value is 0 and the
// unit is the text's first character.
Number ReadNumber(const std::string& text)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return {value, *end};
}

Wide Scaled(const Number& n, char unit1, Wide scale1, char unit2, Wide scale2, Wide other)
{
    return n.value * (n.unit == unit1 ? scale1 : n.unit == unit2 ? scale2 : other);
}

int Atoi(const std::string& digits)
{
    return static_cast<int>(std::strtol(digits.c_str(), nullptr, 10));
}

// The minutes from the local date of an "@" text to now.
std::optional<int64_t> MinutesSince(const std::string& date, int64_t now)
{
    auto local = LocalTime(now);
    if (!local)
        return std::nullopt;
    std::tm tm = *local;
    tm.tm_sec = 0;
    std::string digits = date.substr(1);
    if (digits.size() == 10) {
        int year = Atoi(digits.substr(0, 2));
        // Two-digit years run from 1970 to 2069: 24 becomes 124, counted from 1900, and 99 stays
        // 99. Eight digits keep the current year.
        tm.tm_year = year >= 0 && year <= 69 ? year + 100 : year;
        digits.erase(0, 2);
    }
    tm.tm_mon = Atoi(digits.substr(0, 2)) - 1;
    tm.tm_mday = Atoi(digits.substr(2, 2));
    tm.tm_hour = Atoi(digits.substr(4, 2));
    tm.tm_min = Atoi(digits.substr(6));
    tm.tm_isdst = -1;  // the zone decides for that date
    const auto then = MakeLocalTime(tm);
    if (!then)
        return std::nullopt;
    return (now - *then) / 60;
}

void RewriteComparison(std::string& text)
{
    if (!text.empty() && text[0] == '<')
        text[0] = '-';
    else if (!text.empty() && text[0] == '>')
        text[0] = '+';
}

void EmptyWhenAny(std::string& text)
{
    if (LowerAscii(text) == "any")
        text.clear();
}

}  // namespace

bool RewriteCriteria(std::string& mtime, std::string& size, int64_t now)
{
    if (!mtime.empty() && mtime[0] == '@') {
        // The "@" and its 8 or 10 digits; the fixed offsets in MinutesSince rely on this length.
        if (mtime.size() != 9 && mtime.size() != 11)
            return false;
        const auto minutes = MinutesSince(mtime, now);
        if (!minutes)
            return false;
        mtime = "-" + std::to_string(*minutes) + "m";
    }
    for (std::string* text : {&mtime, &size}) {
        RewriteComparison(*text);
        EmptyWhenAny(*text);
    }
    return true;
}

bool SizePasses(const std::string& text, int64_t size)
{
    if (text.empty())
        return true;
    const Number n = ReadNumber(text);
    const Wide limit = Scaled(n, 'k', Wide{1} << 10, 'm', Wide{1} << 20, 1);
    switch (text[0]) {
    case '+': return size > limit;
    // The limit is already negative here, so it is negated: "-10k" gives -10240 and passes sizes
    // below 10240.
    case '-': return size < -limit;
    default: return size == limit;
    }
}

bool MtimePasses(const std::string& text, int64_t mtime, int64_t now)
{
    if (text.empty())
        return true;
    const Number n = ReadNumber(text);
    const Wide age = Scaled(n, 'm', 60, 'h', 3600, kSecondsPerDay);
    switch (text[0]) {
    case '+': return mtime < now - age;
    // The age is negative here: "-30m" gives -1800, so times after now - 1800 pass.
    case '-': return mtime > now + age;
    // With now at 1000000, "1" gives day 10, which passes times from 864000 to 950399.
    default: return (now - age) / kSecondsPerDay == mtime / kSecondsPerDay;
    }
}

BOOL MatchMtime(const std::string& text, const MemberStat& st)
{
    return MtimePasses(text, st.mtime, Now()) ? 1 : 0;
}

BOOL MatchSize(const std::string& text, const MemberStat& st)
{
    return SizePasses(text, st.size) ? 1 : 0;
}

}  // namespace ostrel
