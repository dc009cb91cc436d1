#include "archive/tar_extensions.h"

#include <algorithm>

#include "archive/number_field.h"

namespace ostrel {

namespace {

// Enough digits for any 64-bit number.
constexpr size_t kMaxDigits = 20;
constexpr size_t kSparseEntryWidth = 12;

std::optional<int64_t> Size(std::string_view text)
{
    const auto value = ReadDecimal(text);
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

}  // namespace

bool TarIsExtension(char typeFlag)
{
    switch (typeFlag) {
    case kTarTypePaxLocal:
    case kTarTypePaxGlobal:
    case kTarTypeSolarisLocal:
    case kTarTypeGnuLongName:
    case kTarTypeGnuLongLink: return true;
    default: return false;
    }
}

std::optional<PaxRecords> ParsePaxRecords(std::span<const unsigned char> data)
{
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    PaxRecords records;
    size_t pos = 0;
    while (pos < text.size() && text[pos] != '\0') {
        const size_t space = text.find(' ', pos);
        if (space == std::string_view::npos || space - pos > kMaxDigits)
            return std::nullopt;
        const auto length = Size(text.substr(pos, space - pos));
        // The length counts itself, the blank and the newline too.
        if (!length || *length <= static_cast<int64_t>(space - pos + 1)
            || *length > static_cast<int64_t>(text.size() - pos))
            return std::nullopt;
        const size_t end = pos + static_cast<size_t>(*length) - 1;
        if (text[end] != '\n')
            return std::nullopt;
        const std::string_view body = text.substr(space + 1, end - space - 1);
        const size_t equals = body.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return std::nullopt;
        records.emplace_back(body.substr(0, equals), body.substr(equals + 1));
        pos = end + 1;
    }
    return records;
}

std::optional<std::vector<SparseRegion>> ParseSparseMapText(std::string_view text)
{
    std::vector<int64_t> numbers;
    for (size_t pos = 0; pos < text.size();) {
        const size_t comma = std::min(text.find(',', pos), text.size());
        const auto number = Size(text.substr(pos, comma - pos));
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
        // A comma at the very end promises a number that is not there.
        if (comma + 1 == text.size())
            return std::nullopt;
        pos = comma + 1;
    }
    if (numbers.size() % 2 != 0)
        return std::nullopt;
    std::vector<SparseRegion> regions;
    for (size_t i = 0; i < numbers.size(); i += 2)
        regions.push_back({numbers[i], numbers[i + 1]});
    return regions;
}

std::optional<SparseDataMap> ParseSparseDataMap(std::string_view text, bool& malformed)
{
    malformed = false;
    std::vector<int64_t> numbers;
    size_t pos = 0;
    // The count, then two numbers a region.
    for (;;) {
        if (!numbers.empty()) {
            const int64_t count = numbers[0];
            if (count > kMaxExtensionSize / 4) {
                malformed = true;
                return std::nullopt;
            }
            if (numbers.size() == 1 + 2 * static_cast<size_t>(count))
                break;
        }
        const size_t newline = text.find('\n', pos);
        if (newline == std::string_view::npos) {
            malformed = text.size() - pos > kMaxDigits;
            return std::nullopt;
        }
        const auto number = Size(text.substr(pos, newline - pos));
        if (!number) {
            malformed = true;
            return std::nullopt;
        }
        numbers.push_back(*number);
        pos = newline + 1;
    }
    SparseDataMap map;
    for (size_t i = 1; i < numbers.size(); i += 2)
        map.regions.push_back({numbers[i], numbers[i + 1]});
    map.bytes = static_cast<int64_t>(TarDataRecords(static_cast<int64_t>(pos)) * kTarRecordSize);
    return map;
}

bool ReadGnuSparseEntries(const TarRecord& record, size_t offset, size_t entries,
                          std::vector<SparseRegion>& regions)
{
    const std::span<const unsigned char> bytes(record);
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = offset + i * 2 * kSparseEntryWidth;
        if (record[at] == 0)
            break;
        const auto start = ReadTarNumber(bytes.subspan(at, kSparseEntryWidth));
        const auto size = ReadTarNumber(bytes.subspan(at + kSparseEntryWidth, kSparseEntryWidth));
        if (!start || !size || *start < 0 || *size < 0)
            return false;
        regions.push_back({*start, *size});
    }
    return true;
}

bool SparseMapSound(const std::vector<SparseRegion>& regions, int64_t realSize, int64_t dataSize)
{
    if (realSize < 0)
        return false;
    int64_t end = 0, total = 0;
    for (const SparseRegion& region : regions) {
        // Written so that no claimed number can overflow.
        if (region.offset < end || region.size < 0 || region.size > realSize
            || region.offset > realSize - region.size)
            return false;
        end = region.offset + region.size;
        total += region.size;
    }
    return total == dataSize;
}

}  // namespace ostrel
