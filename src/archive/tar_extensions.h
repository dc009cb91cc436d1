#pragma once
// The records that today's tar programs put before a member to say what its
// header cannot: pax extended headers (POSIX.1-2001), GNU long names and
// links, and the sparse maps of GNU tar. Pure functions over their bytes;
// the tar member reader consumes the records, so they are never members.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/tar_header.h"

namespace ostrel {

// Type flags of the records that belong to the member after them.
inline constexpr char kTarTypePaxLocal = 'x';
inline constexpr char kTarTypePaxGlobal = 'g';
inline constexpr char kTarTypeSolarisLocal = 'X';  // the pax local header's older flag
inline constexpr char kTarTypeGnuLongName = 'L';
inline constexpr char kTarTypeGnuLongLink = 'K';
inline constexpr char kTarTypeGnuSparse = 'S';
// GNU tar's directory with the list of its entries (tar -G) as its data.
inline constexpr char kTarTypeGnuDumpDir = 'D';

// What the records before a member hold for it, with the global values in
// force, is at most this much: names, times, sizes and owners; a value or
// a name that claims more is a corrupt archive, and nothing is allocated
// for it. Values that nothing keeps (comments, a writer's own keywords)
// are read past and never held, whatever their size.
inline constexpr int64_t kMaxExtensionSize = 1 << 20;
// A sparse map may hold this many regions, in at most this many bytes of
// its text or records.
inline constexpr int64_t kMaxSparseEntries = int64_t{1} << 24;
inline constexpr int64_t kMaxSparseMapSize = int64_t{256} << 20;

bool TarIsExtension(char typeFlag);

using PaxRecords = std::vector<std::pair<std::string, std::string>>;

// The "length keyword=value\n" records of a pax header's data, in order.
// Nothing when a length does not end its record at a newline inside the
// data, or a record has no "="; NUL bytes after the last record are padding.
std::optional<PaxRecords> ParsePaxRecords(std::span<const unsigned char> data);

// The same records, from data given a piece at a time, so that a value is
// held only where `limit` asks for it: the most bytes of a keyword's value
// to hold, or kPassOver for a value that is passed as it comes. A value
// longer than its limit, or a keyword longer than kMaxExtensionSize, breaks
// the data.
class PaxRecordReader {
public:
    static constexpr int64_t kPassOver = -1;
    using Limit = int64_t (*)(std::string_view keyword);
    PaxRecordReader(int64_t size, Limit limit) : m_left(size), m_limit(limit) {}
    // Adds the next piece; the records it completes, whose values are held,
    // go to `records`. False once the data is broken.
    bool Add(std::span<const unsigned char> piece, PaxRecords& records);
    // Whether the data given ends where a record ends.
    bool Complete() const { return !m_broken && (m_part == Part::Padding || (m_part == Part::Length && m_digits.empty())); }

private:
    enum class Part { Length, Keyword, Value, Newline, Padding };
    // False, for the caller to return, from now on.
    bool MarkBroken() { m_broken = true; return false; }
    // The length's digits have all come: a record's length that the data
    // can hold starts its keyword. `rest`: the data's bytes after the
    // length's blank.
    bool AcceptLength(int64_t rest);

    int64_t m_left;       // bytes of the data not yet given
    Limit m_limit;
    Part m_part = Part::Length;
    std::string m_digits, m_keyword, m_value;
    int64_t m_bodyLeft = 0;   // of the record after its length's blank
    bool m_held = false;      // the value is kept
    bool m_broken = false;
};

// The keywords whose values this program uses: names, owners, times,
// sizes and the sparse map; the most bytes of a value it holds.
int64_t PaxValueLimit(std::string_view keyword);

// "offset,size,offset,size..." of GNU.sparse.map (format 0.1).
std::optional<std::vector<SparseRegion>> ParseSparseMapText(std::string_view text);

// The map at the start of a format 1.0 sparse member's data: the number of
// regions, then each offset and size, one decimal number a line, the whole
// filled up with NULs to whole records. `text` grows record by record; the
// result is the map and the bytes it took, nothing until it is complete.
// `malformed` is set when the text can never make a map.
struct SparseDataMap {
    std::vector<SparseRegion> regions;
    int64_t bytes = 0;  // whole records
};
std::optional<SparseDataMap> ParseSparseDataMap(std::string_view text, bool& malformed);

// The same map, read a record at a time, each byte looked at once.
class SparseDataMapReader {
public:
    enum class State { More, Done, Malformed };
    State Add(std::span<const unsigned char> record);
    // Once Done: the map; its bytes, in whole records.
    SparseDataMap& Map() { return m_map; }

private:
    std::string m_number;  // digits of the line being read
    std::optional<int64_t> m_count;
    std::optional<int64_t> m_offset;  // of the region whose size comes next
    int64_t m_given = 0;              // bytes before the record in hand
    SparseDataMap m_map;
    State m_state = State::More;
};

// The regions of a GNU sparse header ('S'), four at offset 386, and of each
// extension record after it, 21 at offset 0; entries end at the first that
// is unused. False when a number is not sound. The flag after the entries
// tells whether another extension record follows.
inline constexpr size_t kGnuSparseHeaderOffset = 386, kGnuSparseHeaderEntries = 4;
inline constexpr size_t kGnuIsExtendedOffset = 482;
inline constexpr size_t kGnuRealSizeOffset = 483, kGnuRealSizeWidth = 12;
inline constexpr size_t kGnuSparseRecordEntries = 21, kGnuSparseRecordExtendedOffset = 504;
bool ReadGnuSparseEntries(const TarRecord& record, size_t offset, size_t entries,
                          std::vector<SparseRegion>& regions);

// A map that a file of `realSize` bytes can take and whose regions hold
// `dataSize` bytes: in order, apart, and inside the file.
bool SparseMapSound(const std::vector<SparseRegion>& regions, int64_t realSize, int64_t dataSize);

}  // namespace ostrel
