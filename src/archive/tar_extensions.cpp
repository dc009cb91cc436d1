/*
 * Parses what tar extensions carry: pax records, and sparse maps written as a comma list, as lines
 * at the start of the data, or as fixed-width header fields. The two reader classes keep their
 * place between calls, so input may be split anywhere; ParsePaxRecords and ParseSparseDataMap
 * drive them with one call for text already in memory. The map parsers check the form of the
 * numbers but not how regions lie to each other. That is left to SparseMapSound, which needs the
 * whole list and both sizes.
 */
#include "archive/tar_extensions.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "archive/number_field.h"

namespace ostrel {

namespace {

// Enough digits for any 64-bit number.
constexpr size_t kMaxDigits = 20;
constexpr size_t kSparseEntryWidth = 12;

// Refuses negative numbers as well as unreadable ones, so the callers' arithmetic on lengths and
// offsets starts from zero or more.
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
    // With this limit no value is too long. Add alone is content with data that stops in the
    // digits of a length, which is why Complete is asked too.
    PaxRecordReader reader(static_cast<int64_t>(data.size()),
                           [](std::string_view) { return std::numeric_limits<int64_t>::max(); });
    PaxRecords records;
    if (!reader.Add(data, records) || !reader.Complete())
        return std::nullopt;
    return records;
}

// Takes the next piece of the data; m_part and the member strings carry a half-read record over to
// the next call. Pieces may not add up to more than the size promised at the start. After a fault,
// records completed earlier stay in the caller's list, so a false result has to be heeded.
bool PaxRecordReader::Add(std::span<const unsigned char> piece, PaxRecords& records)
{
    if (m_broken || static_cast<int64_t>(piece.size()) > m_left)
        return MarkBroken();
    m_left -= static_cast<int64_t>(piece.size());
    for (size_t i = 0; i < piece.size();) {
        const unsigned char c = piece[i];
        switch (m_part) {
        case Part::Length:
            // NUL bytes where a record would begin pad the data to its end.
            if (c == '\0' && m_digits.empty()) {
                m_part = Part::Padding;
            } else if (c == ' ') {
                // m_left was already lowered by this whole piece, so the bytes after the blank are
                // the rest of the piece plus m_left.
                if (!AcceptLength(m_left + static_cast<int64_t>(piece.size() - i - 1)))
                    return false;
            } else {
                m_digits += static_cast<char>(c);
                if (m_digits.size() > kMaxDigits)
                    return MarkBroken();
            }
            ++i;
            break;
        case Part::Keyword:
            // The last byte of the record is its newline.
            if (m_bodyLeft-- <= 1)
                return MarkBroken();
            if (c == '=') {
                if (m_keyword.empty())
                    return MarkBroken();
                // Asked before any of the value is gathered, so one that is too long is refused
                // without being held in memory. A value passed over may have any length. The 1
                // taken off m_bodyLeft is the newline.
                const int64_t limit = m_limit(m_keyword);
                m_held = limit != kPassOver;
                if (m_held && m_bodyLeft - 1 > limit)
                    return MarkBroken();
                m_part = Part::Value;
            } else {
                m_keyword += static_cast<char>(c);
                if (static_cast<int64_t>(m_keyword.size()) > kMaxExtensionSize)
                    return MarkBroken();
            }
            ++i;
            break;
        case Part::Value: {
            // Stops short of the newline or at the end of the piece. For an empty value take is 0,
            // and the part changes without using a byte.
            const size_t take = static_cast<size_t>(std::min<int64_t>(m_bodyLeft - 1, piece.size() - i));
            if (m_held)
                m_value.append(reinterpret_cast<const char*>(piece.data() + i), take);
            i += take;
            m_bodyLeft -= static_cast<int64_t>(take);
            if (m_bodyLeft == 1)
                m_part = Part::Newline;
            break;
        }
        case Part::Newline:
            if (c != '\n')
                return MarkBroken();
            if (m_held)
                records.emplace_back(std::move(m_keyword), std::move(m_value));
            // Passed-over records leave a keyword behind, and moved-from strings have no certain
            // content, so both are cleared before the next record.
            m_keyword.clear();
            m_value.clear();
            m_part = Part::Length;
            ++i;
            break;
        case Part::Padding: i = piece.size(); break;
        }
    }
    return true;
}

// The length counts itself, its blank and the newline too, and ends the
// record inside the data.
bool PaxRecordReader::AcceptLength(int64_t rest)
{
    // For "9 path=a\n" there is one digit, so the body is 9 - 1 - 1 = 7 bytes, newline included. A
    // length that leaves no body, or one that reaches past the data, is refused here, before
    // m_bodyLeft is relied on.
    const auto length = Size(m_digits);
    const auto digits = static_cast<int64_t>(m_digits.size());
    if (!length || *length <= digits + 1 || *length - digits - 1 > rest)
        return MarkBroken();
    m_bodyLeft = *length - digits - 1;
    m_digits.clear();
    m_part = Part::Keyword;
    return true;
}

// Answers in the terms of the reader's limit: the most bytes a value may have, or kPassOver for a
// keyword whose record is to be skipped.
int64_t PaxValueLimit(std::string_view keyword)
{
    static constexpr std::string_view kKept[] = {
        "path",  "linkpath", "uname", "gname", "uid", "gid", "size", "mtime", "atime", "ctime",
        "GNU.sparse.name", "GNU.sparse.size", "GNU.sparse.realsize", "GNU.sparse.major",
        "GNU.sparse.minor", "GNU.sparse.offset", "GNU.sparse.numbytes"};
    if (keyword == "GNU.sparse.map")
        return kMaxSparseMapSize;
    return std::find(std::begin(kKept), std::end(kKept), keyword) != std::end(kKept)
        ? kMaxExtensionSize
        : PaxRecordReader::kPassOver;
}

// Offsets and sizes alternate: "0,512,1024,512" gives the regions {0, 512} and {1024, 512}. Empty
// text gives an empty list, while an odd count of numbers fails.
std::optional<std::vector<SparseRegion>> ParseSparseMapText(std::string_view text)
{
    std::vector<SparseRegion> regions;
    int64_t offset = 0;  // of the region whose size comes next
    bool sizeNext = false;
    for (size_t pos = 0; pos < text.size();) {
        const size_t comma = std::min(text.find(',', pos), text.size());
        const auto number = Size(text.substr(pos, comma - pos));
        if (!number)
            return std::nullopt;
        if (!sizeNext) {
            if (static_cast<int64_t>(regions.size()) == kMaxSparseEntries)
                return std::nullopt;
            offset = *number;
        } else {
            regions.push_back({offset, *number});
        }
        sizeNext = !sizeNext;
        // A comma at the very end promises a number that is not there.
        if (comma + 1 == text.size())
            return std::nullopt;
        pos = comma + 1;
    }
    if (sizeNext)
        return std::nullopt;
    return regions;
}

// No result with malformed false means that the text ended before the map did, so a longer text
// may still succeed.
std::optional<SparseDataMap> ParseSparseDataMap(std::string_view text, bool& malformed)
{
    SparseDataMapReader reader;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const SparseDataMapReader::State state = reader.Add(std::span(bytes, text.size()));
    malformed = state == SparseDataMapReader::State::Malformed;
    if (state != SparseDataMapReader::State::Done)
        return std::nullopt;
    return std::move(reader.Map());
}

// The first line is the count of regions, and each pair of lines after it is an offset and a size.
// Once the state is Done or Malformed, further bytes are not looked at.
SparseDataMapReader::State SparseDataMapReader::Add(std::span<const unsigned char> record)
{
    for (size_t i = 0; i < record.size() && m_state == State::More; ++i) {
        if (record[i] != '\n') {
            // Leading zeros say nothing; any other run this long is no number.
            if (m_number == "0")
                m_number.clear();
            m_number += static_cast<char>(record[i]);
            if (m_number.size() > kMaxDigits)
                m_state = State::Malformed;
            continue;
        }
        const auto number = Size(m_number);
        m_number.clear();
        if (!number) {
            m_state = State::Malformed;
            break;
        }
        if (!m_count) {
            m_count = *number;
            if (*m_count > kMaxSparseEntries) {
                m_state = State::Malformed;
                break;
            }
        } else if (!m_offset) {
            m_offset = *number;
        } else {
            m_map.regions.push_back({*m_offset, *number});
            m_offset.reset();
        }
        // Reached right after the count as well, so a count of 0 ends the map at once with no
        // regions.
        if (!m_offset && static_cast<int64_t>(m_map.regions.size()) == *m_count) {
            // m_given holds the bytes of earlier calls and i + 1 those of this one up to the last
            // newline; the map's size is kept in whole records, padding included.
            m_map.bytes = TarDataRecords(m_given + static_cast<int64_t>(i) + 1) * static_cast<int64_t>(kTarRecordSize);
            m_state = State::Done;
        }
    }
    m_given += static_cast<int64_t>(record.size());
    return m_state;
}

// Appends to regions, so entries from several records can gather in one list. An offset field that
// starts with a NUL byte ends the entries early, which is no fault. The caller must ensure that
// all the entries asked for lie inside the record.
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

// Regions must be in order, must not overlap and must end within realSize, though they may touch.
// With realSize 2048, {0, 512} and {1024, 512} are sound only for a dataSize of 1024. As they
// cannot overlap, total stays within realSize and cannot overflow either.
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
