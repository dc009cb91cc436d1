/*
 * Builds the text for pax headers and for the map at the start of a sparse member's data, keeping
 * no state between calls. Both name builders share AroundLastName, and only the pax name is cut to
 * the field width. The stored size is counted from the map that SparseMapData makes, so the two
 * agree.
 */
#include "archive/pax_header.h"

#include "archive/tar_header.h"

namespace ostrel {

std::string PaxRecord(std::string_view keyword, std::string_view value)
{
    // " keyword=value\n" and the digits of a length that includes them.
    const size_t rest = 1 + keyword.size() + 1 + value.size() + 1;
    // The length's own digits can lengthen it, so this repeats until the number agrees with
    // itself. For path=ab, rest is 9: 10 has two digits, which gives 11, and 11 stays 11.
    size_t length = rest + 1;
    while (std::to_string(length).size() + rest != length)
        length = std::to_string(length).size() + rest;
    std::string record = std::to_string(length);
    record += ' ';
    record += keyword;
    record += '=';
    record += value;
    record += '\n';
    return record;
}

namespace {

// "%d/" + `middle` + "/%f": the member's directory ("." for none), then
// its last name.
std::string AroundLastName(const std::string& member, std::string_view middle)
{
    std::string_view base(member);
    while (base.size() > 1 && base.back() == '/')
        base.remove_suffix(1);
    std::string_view directory = ".";
    // The last character is kept out of the search, so a name that is only "/" is not split.
    if (const size_t slash = base.substr(0, base.size() - 1).rfind('/'); slash != std::string_view::npos) {
        directory = base.substr(0, slash);
        base.remove_prefix(slash + 1);
    }
    return std::string(directory) + "/" + std::string(middle) + "/" + std::string(base);
}

}  // namespace

std::string PaxHeaderName(const std::string& member)
{
    std::string name = AroundLastName(member, "PaxHeaders");
    if (name.size() > kTarNameWidth) {
        size_t cut = kTarNameWidth;
        // Back to the start of a character: continuation bytes are 10xxxxxx.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

std::string PaxTime(int64_t seconds, uint32_t nanoseconds)
{
    if (nanoseconds == 0)
        return std::to_string(seconds);
    // A negative time with a fraction lies between seconds and seconds + 1.
    const bool negative = seconds < 0;
    // Adding 1 before negating keeps the lowest int64_t from overflowing. For -1.5 the input is -2
    // and 500000000, so whole becomes 1. Nanoseconds must be below 1000000000, or the padding
    // count below would wrap.
    const uint64_t whole = negative ? static_cast<uint64_t>(-(seconds + 1)) : static_cast<uint64_t>(seconds);
    std::string fraction = std::to_string(negative ? 1000000000 - nanoseconds : nanoseconds);
    fraction.insert(0, 9 - fraction.size(), '0');
    while (fraction.back() == '0')
        fraction.pop_back();
    return (negative ? "-" : "") + std::to_string(whole) + "." + fraction;
}

std::string SparseStandInName(const std::string& member)
{
    return AroundLastName(member, "GNUSparseFile.0");
}

std::string SparseMapData(const std::vector<SparseRegion>& regions)
{
    std::string map = std::to_string(regions.size()) + "\n";
    for (const SparseRegion& region : regions)
        map += std::to_string(region.offset) + "\n" + std::to_string(region.size) + "\n";
    // The outer remainder adds nothing when the map already ends on a record boundary.
    map.append((kTarRecordSize - map.size() % kTarRecordSize) % kTarRecordSize, '\0');
    return map;
}

int64_t SparseStoredSize(const std::vector<SparseRegion>& regions)
{
    int64_t size = static_cast<int64_t>(SparseMapData(regions).size());
    for (const SparseRegion& region : regions)
        size += region.size;
    return size;
}

}  // namespace ostrel
