/*
 * Builds tar and cpio bytes as plain strings whose fields a caller can fill with chosen text, and
 * spells out one worked member by hand. TarHeader leaves the checksum field zero, so SealTar has
 * to run after the last edit to a header. CpioMember joins a CpioHeader, the name and the data
 * without padding.
 */
#include "support/archive_bytes.h"

#include <algorithm>
#include <cstdio>

namespace ostrel::test {

// A size text of up to 12 characters fits its field and a longer one spills into the next; a name
// is cut at 100 bytes.
std::string TarHeader(const std::string& name, const std::string& size, char type)
{
    std::string record(512, '\0');
    record.replace(0, std::min<size_t>(name.size(), 100), name.substr(0, 100));
    record.replace(100, 8, std::string("0000644\0", 8));
    record.replace(124, size.size(), size);
    record[156] = type;
    record.replace(257, 6, std::string("ustar\0", 6));
    return record;
}

// Rounds up to whole records: 1 gives 512 bytes, 513 gives 1024 and 0 gives none.
std::string TarData(size_t bytes) { return std::string((bytes + 511) / 512 * 512, 'd'); }
const std::string kTarEnd(1024, '\0');

std::string CpioHeader(const std::string& namesize, const std::string& filesize,
                       const std::string& mode)
{
    return "070707" "000001" "000002" + mode + "000000" "000000" "000001" "000000"
           "06263750000" + namesize + filesize;
}

std::string CpioMember(const std::string& name, const std::string& data)
{
    char namesize[8], filesize[16];
    // The name size counts the closing NUL: a 15-character name gives 16, written as octal 000020.
    std::snprintf(namesize, sizeof namesize, "%06o", static_cast<unsigned>(name.size() + 1));
    std::snprintf(filesize, sizeof filesize, "%011o", static_cast<unsigned>(data.size()));
    return CpioHeader(namesize, filesize) + name + '\0' + data;
}

const std::string kCpioTrailer = CpioHeader("000013", "00000000000", "000000") + "TRAILER!!!" + '\0';

}  // namespace ostrel::test

namespace ostrel::test {

std::string SealTar(std::string record)
{
    // The sum is taken with this field full of spaces; six digits and a NUL then replace seven of
    // them.
    record.replace(148, 8, std::string(8, ' '));
    unsigned sum = 0;
    for (unsigned char c : record.substr(0, 512))
        sum += c;
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum);
    record.replace(148, 7, std::string(field, 7));
    return record;
}

}  // namespace ostrel::test

namespace ostrel::test {

void Put(TarRecord& record, size_t offset, std::string_view bytes)
{
    std::copy(bytes.begin(), bytes.end(), record.begin() + offset);
}

MemberStat ReadmeStat()
{
    MemberStat st;
    st.dev = 2;
    st.mode = 0100644;
    st.nlink = 1;
    st.rdev = 2;
    st.size = 1234;
    st.mtime = 852480000;
    return st;
}

MemberStat ReadmeCpioStat()
{
    MemberStat st = ReadmeStat();
    st.mode = 0100666;
    return st;
}

TarRecord ReadmeTarRecord(bool ustar)
{
    TarRecord record{};
    Put(record, 0, "docs/readme.txt");
    Put(record, 100, std::string_view("000644 \0", 8));
    Put(record, 108, std::string_view("000000 \0", 8));
    Put(record, 116, std::string_view("000000 \0", 8));
    Put(record, 124, "00000002322 ");
    Put(record, 136, "06263750000 ");
    Put(record, 156, "0");
    // The ustar fields add 1295 to the byte sum, so 3928 (octal 007530) becomes 5223 (octal
    // 012147). A change to a shared field alters both sums.
    if (ustar) {
        Put(record, 148, std::string_view("012147 \0", 8));
        // The literal is split because \000 would be read as a single NUL.
        Put(record, 257, std::string_view("ustar\0" "00", 8));
        Put(record, 329, std::string_view("000000 \0", 8));
        Put(record, 337, std::string_view("000000 \0", 8));
    } else {
        Put(record, 148, std::string_view("007530 \0", 8));
    }
    return record;
}

const std::string kReadmeCpioHeader = std::string(
    "070707" "000002" "000000" "100666" "000000" "000000" "000001" "000002"
    "06263750000" "000020" "00000002322" "docs/readme.txt") + '\0';

}  // namespace ostrel::test
