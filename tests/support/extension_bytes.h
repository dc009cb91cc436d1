#pragma once
// Records of today's archive forms built by hand: pax records, tar
// extension records, GNU base-256 numbers and newc cpio members, so that a
// test can put anything into them.

#include <cstdint>
#include <string>

namespace ostrel::test {

// One pax record, "length keyword=value\n", its length counted.
std::string PaxRecord(const std::string& keyword, const std::string& value);
// A tar record of the type ('x', 'g', 'L', 'K'...) whose data is `data`,
// sealed and padded to whole records; `size` overrides the size field.
std::string TarExtension(char type, const std::string& data, const std::string& size = "");
// A sealed ustar member of `data`, its name and type.
std::string TarMember(const std::string& name, const std::string& data, char type = '0');
// A 12-byte field holding `value` in base-256, its high bit set.
std::string Base256(int64_t value, size_t width = 12);

// A newc member: the header of the magic, the name and its padding, the
// data and its padding; the checksum field and the name size as given, or
// computed when empty.
std::string NewcMember(const std::string& name, const std::string& data,
                       const std::string& magic = "070701", const std::string& check = "",
                       const std::string& namesize = "");
extern const std::string kNewcTrailer;

}  // namespace ostrel::test
