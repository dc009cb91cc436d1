#pragma once
// The pax extended header that this program writes before a member whose
// ustar header cannot hold a value: its records and its own name.

#include <string>
#include <string_view>

namespace ostrel {

// One "length keyword=value\n" record; the length counts the whole record,
// its own digits included.
std::string PaxRecord(std::string_view keyword, std::string_view value);

// "PaxHeaders/" and the member's last name, as GNU tar names the header,
// cut to fit a name field without splitting a UTF-8 character.
std::string PaxHeaderName(const std::string& member);

}  // namespace ostrel
