#pragma once
// The pax extended header that this program writes before a member whose
// ustar header cannot hold a value: its records and its own name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/member_entry.h"

namespace ostrel {

// One "length keyword=value\n" record; the length counts the whole record,
// its own digits included.
std::string PaxRecord(std::string_view keyword, std::string_view value);

// "%d/PaxHeaders/%f" of the member, as GNU tar names the header: its
// directory ("." for none), then its last name; cut to fit a name field
// without splitting a UTF-8 character.
std::string PaxHeaderName(const std::string& member);

// A time as a pax record holds it: seconds, and where there are any the
// nanoseconds as a decimal fraction without trailing zeros ("-1.5" for
// half a second before -1).
std::string PaxTime(int64_t seconds, uint32_t nanoseconds);

// GNU sparse format 1.0, as GNU tar writes it: the name in the ustar
// header ("%d/GNUSparseFile.0/%f"), the map that begins the data (the
// number of regions, then each offset and size, one a line, filled up with
// NULs to whole records), and the bytes stored: the map and the regions.
std::string SparseStandInName(const std::string& member);
std::string SparseMapData(const std::vector<SparseRegion>& regions);
int64_t SparseStoredSize(const std::vector<SparseRegion>& regions);

}  // namespace ostrel
