/*
 * Lists the 16-byte rows in which two byte strings differ, and returns an empty string when they
 * are equal.
 */
#include "support/hex_diff.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace ostrel::test {

std::string HexDiff(std::string_view want, std::string_view got)
{
    std::ostringstream text;
    text << std::hex << std::setfill('0');
    auto row = [&](std::string_view bytes, size_t from) {
        // A shorter string just ends early: 20 bytes against 18 shows four and two in row 010.
        for (size_t i = from; i < from + 16 && i < bytes.size(); ++i)
            text << ' ' << std::setw(2) << int(static_cast<unsigned char>(bytes[i]));
    };
    const size_t length = std::max(want.size(), got.size());
    for (size_t from = 0; from < length; from += 16) {
        // The offset is clamped because substr throws when it starts past the end.
        if (want.substr(std::min(from, want.size()), 16) == got.substr(std::min(from, got.size()), 16))
            continue;
        text << "\n" << std::setw(3) << from << " want";
        row(want, from);
        text << "\n    got";
        row(got, from);
    }
    return text.str();
}

}  // namespace ostrel::test
