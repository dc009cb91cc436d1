/*
 * Builds pax records, tar members and newc cpio members on top of TarHeader and SealTar. Sizes and
 * checksums are computed from the data unless the caller overrides them, and an override changes
 * the header text only. The padding follows the real lengths, so members can be joined end to end.
 */
#include "support/extension_bytes.h"

#include <cstdio>

#include "support/archive_bytes.h"

namespace ostrel::test {

std::string PaxRecord(const std::string& keyword, const std::string& value)
{
    const std::string body = " " + keyword + "=" + value + "\n";
    // The length counts its own digits.
    size_t length = body.size() + 1;
    // With keyword path, value a gives an 8-byte body and length 9; value ab gives 9 bytes, where
    // 10 fails because it has two digits, and 11 fits.
    while (std::to_string(length).size() + body.size() != length)
        ++length;
    return std::to_string(length) + body;
}

std::string TarExtension(char type, const std::string& data, const std::string& size)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%011o ", static_cast<unsigned>(data.size()));
    std::string record = TarHeader("././@Extension", size.empty() ? digits : size, type);
    std::string padded = data;
    padded.resize((data.size() + 511) / 512 * 512, '\0');
    // Sealing comes after the size override, so the checksum holds even when the size field is
    // wrong.
    return SealTar(record) + padded;
}

std::string TarMember(const std::string& name, const std::string& data, char type)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%011o ", static_cast<unsigned>(data.size()));
    std::string padded = data;
    padded.resize((data.size() + 511) / 512 * 512, '\0');
    return SealTar(TarHeader(name, digits, type)) + padded;
}

std::string Base256(int64_t value, size_t width)
{
    std::string field(width, '\0');
    auto bits = static_cast<uint64_t>(value);
    // Fills the field from its last byte, most significant byte first. Negative values shift in
    // 0xff, so -1 gives all 0xff bytes; 256 ends in 01 00.
    for (size_t i = width; i-- > 0;) {
        field[i] = static_cast<char>(bits & 0xff);
        bits = value < 0 ? (bits >> 8) | (uint64_t{0xff} << 56) : bits >> 8;
    }
    field[0] = static_cast<char>(field[0] | 0x80);
    return field;
}

std::string NewcMember(const std::string& name, const std::string& data, const std::string& magic,
                       const std::string& check, const std::string& namesize)
{
    unsigned sum = 0;
    for (unsigned char c : data)
        sum += c;
    char header[128];
    std::snprintf(header, sizeof header, "%s%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X", magic.c_str(),
                  1u, 0100644u, 0u, 0u, 1u, 852480000u, static_cast<unsigned>(data.size()), 0u, 0u, 0u,
                  0u);
    char sizeText[16], checkText[16];
    std::snprintf(sizeText, sizeof sizeText, "%08X", static_cast<unsigned>(name.size() + 1));
    std::snprintf(checkText, sizeof checkText, "%08X", sum);
    std::string bytes = std::string(header) + (namesize.empty() ? sizeText : namesize) +
                        (check.empty() ? checkText : check) + name + '\0';
    // The header is 110 bytes, and header, name and NUL are padded together: the trailer's 121
    // bytes become 124. The data is then padded to 4 as well.
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    bytes += data;
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    return bytes;
}

const std::string kNewcTrailer = NewcMember("TRAILER!!!", "", "070701", "00000000");

}  // namespace ostrel::test
