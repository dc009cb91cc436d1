#pragma once
// The 76-byte header of portable ASCII cpio archives ("070707"), the name
// that follows it, and the trailer member that ends an archive; and, for
// reading, the 110-byte header of the "new" ASCII form ("070701", and
// "070702" with a checksum of the data), whose names and data are padded to
// multiples of four bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/member_entry.h"
#include "platform/member_stat.h"

namespace ostrel {

// A Write numbers each distinct file in the device and inode fields
// together, six octal digits each.
inline constexpr int kCpioFieldBits = 18;
inline constexpr uint64_t kCpioFieldMask = (uint64_t{1} << kCpioFieldBits) - 1;
inline uint64_t CpioNumberOf(const MemberStat& st)
{
    return (uint64_t{st.dev & kCpioFieldMask} << kCpioFieldBits) | (st.ino & kCpioFieldMask);
}

inline constexpr size_t kCpioHeaderSize = 76;
using CpioHeaderBytes = std::span<const unsigned char, kCpioHeaderSize>;

// Offsets and widths of the header fields.
inline constexpr size_t kCpioMagicOffset = 0, kCpioMagicWidth = 6;
inline constexpr size_t kCpioDevOffset = 6, kCpioDevWidth = 6;
inline constexpr size_t kCpioInoOffset = 12, kCpioInoWidth = 6;
inline constexpr size_t kCpioModeOffset = 18, kCpioModeWidth = 6;
inline constexpr size_t kCpioUidOffset = 24, kCpioUidWidth = 6;
inline constexpr size_t kCpioGidOffset = 30, kCpioGidWidth = 6;
inline constexpr size_t kCpioNlinkOffset = 36, kCpioNlinkWidth = 6;
inline constexpr size_t kCpioRdevOffset = 42, kCpioRdevWidth = 6;
inline constexpr size_t kCpioMtimeOffset = 48, kCpioMtimeWidth = 11;
inline constexpr size_t kCpioNamesizeOffset = 59, kCpioNamesizeWidth = 6;
inline constexpr size_t kCpioFilesizeOffset = 65, kCpioFilesizeWidth = 11;

inline constexpr std::string_view kCpioMagic = "070707";
inline constexpr std::string_view kCpioTrailerName = "TRAILER!!!";

inline constexpr size_t kNewcHeaderSize = 110;
using NewcHeaderBytes = std::span<const unsigned char, kNewcHeaderSize>;
inline constexpr std::string_view kNewcMagic = "070701";
inline constexpr std::string_view kNewcCrcMagic = "070702";
// Header and name, and the data, each fill up to a multiple of this.
inline constexpr size_t kNewcAlignment = 4;

struct CpioHeader {
    MemberStat stat;       // dev, ino, mode, uid, gid, nlink, rdev, mtime, size
    int64_t namesize = 0;  // name bytes after the header, its NUL included
    int64_t filesize = 0;  // data bytes after the name
    bool hasChecksum = false;  // "070702": the sum of the data bytes
    uint32_t checksum = 0;
};

// Every field by its offset and width, so the listing, the skip and the
// extraction read the same sizes and never lose step with each other. The
// magic is not compared.
CpioHeader ReadCpioHeader(CpioHeaderBytes bytes);

// The fields of a newc header, eight hex digits each; nothing when its magic
// is neither "070701" nor "070702" or a field holds anything but hex digits.
// The device numbers are joined as major * 256 + minor.
std::optional<CpioHeader> ReadNewcHeader(NewcHeaderBytes bytes);

// A name of at least its NUL and no negative data size; anything else is a
// corrupt archive.
bool CpioSizesSound(const CpioHeader& header);

// The member name from the namesize bytes after the header: up to the first
// NUL, or all of them when the NUL is missing.
std::string CpioMemberName(std::span<const unsigned char> nameBytes);

enum class CpioBuildResult {
    Ok,
    NameTooLong,   // its namesize needs more than 6 octal digits
    FieldTooWide,  // size or modification time negative or over 11 octal digits
    OwnerTooWide,  // uid, gid or link count over 6 octal digits
};

// The header, the name and its NUL of one member as this program writes
// them, and for a symbolic link its target as the data, as GNU cpio stores
// it. The mode keeps its file type (a regular file's bit is added to a mode
// without one); a hard link is a file of its own with its data. Device and
// inode keep their low 18 bits: the writers number them to fit. `out` holds
// the bytes only when the result is Ok.
CpioBuildResult BuildCpioEntry(const MemberEntry& entry, std::string& out);

// The header, name and NUL of a regular file.
CpioBuildResult BuildCpioHeader(const std::string& name, const MemberStat& st, std::string& out);

// The 87 bytes of the member that ends an archive.
const std::string& CpioTrailer();

}  // namespace ostrel
