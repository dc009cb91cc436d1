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

// No extension record, sparse map or name is taken larger than this: one
// that claims more is a corrupt archive, and nothing is allocated for it.
// So are the records before one member together, with the global values.
inline constexpr int64_t kMaxExtensionSize = 1 << 20;

bool TarIsExtension(char typeFlag);

using PaxRecords = std::vector<std::pair<std::string, std::string>>;

// The "length keyword=value\n" records of a pax header's data, in order.
// Nothing when a length does not end its record at a newline inside the
// data, or a record has no "="; NUL bytes after the last record are padding.
std::optional<PaxRecords> ParsePaxRecords(std::span<const unsigned char> data);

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
