#include "support/archive_bytes.h"

#include <algorithm>
#include <cstdio>

namespace ostrel::test {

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
    std::snprintf(namesize, sizeof namesize, "%06o", static_cast<unsigned>(name.size() + 1));
    std::snprintf(filesize, sizeof filesize, "%011o", static_cast<unsigned>(data.size()));
    return CpioHeader(namesize, filesize) + name + '\0' + data;
}

const std::string kCpioTrailer = CpioHeader("000013", "00000000000", "000000") + "TRAILER!!!" + '\0';

}  // namespace ostrel::test

namespace ostrel::test {

std::string SealTar(std::string record)
{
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
