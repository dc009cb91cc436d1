#pragma once
// Archive bytes built by hand, so that a test can put anything into a field.

#include <string>
#include <string_view>

#include "archive/tar_header.h"
#include "platform/member_stat.h"

namespace ostrel::test {

// A ustar header record with the name, the size field's text and the type.
std::string TarHeader(const std::string& name, const std::string& size, char type = '0');
// `bytes` of data padded to whole records.
std::string TarData(size_t bytes);
// The two zero records that end a tar archive.
extern const std::string kTarEnd;

// A portable ASCII cpio header; the size fields are put in as given.
std::string CpioHeader(const std::string& namesize, const std::string& filesize,
                       const std::string& mode = "100644");
// A header with the sizes of `name` and `data`, the name, its NUL and the data.
std::string CpioMember(const std::string& name, const std::string& data);
// The member that ends a cpio archive.
extern const std::string kCpioTrailer;

}  // namespace ostrel::test

namespace ostrel::test {

// The record with its checksum field set to the sum of its bytes.
std::string SealTar(std::string record);

}  // namespace ostrel::test

namespace ostrel::test {

// Copies `bytes` into the record at `offset`.
void Put(TarRecord& record, size_t offset, std::string_view bytes);

// The member of the formats' worked examples: docs/readme.txt, a regular
// file of mode 0644, size 1234, modified at 852480000, with dev 2, ino 0,
// nlink 1 and rdev 2; the cpio example has mode 0666.
MemberStat ReadmeStat();
MemberStat ReadmeCpioStat();
// Its tar header, byte for byte as the format lays it out.
TarRecord ReadmeTarRecord(bool ustar);
// Its cpio header, name and NUL, byte for byte.
extern const std::string kReadmeCpioHeader;

}  // namespace ostrel::test
