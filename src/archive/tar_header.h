#pragma once
// The 512-byte header record of old tar and POSIX ustar archives: its layout,
// the member name, the checksum, and the record the writer emits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/member_entry.h"
#include "platform/member_stat.h"

namespace ostrel {

inline constexpr size_t kTarRecordSize = 512;
using TarRecord = std::array<unsigned char, kTarRecordSize>;

// Offsets and widths of the header fields.
inline constexpr size_t kTarNameOffset = 0, kTarNameWidth = 100;
inline constexpr size_t kTarModeOffset = 100, kTarModeWidth = 8;
inline constexpr size_t kTarUidOffset = 108, kTarUidWidth = 8;
inline constexpr size_t kTarGidOffset = 116, kTarGidWidth = 8;
inline constexpr size_t kTarSizeOffset = 124, kTarSizeWidth = 12;
inline constexpr size_t kTarMtimeOffset = 136, kTarMtimeWidth = 12;
inline constexpr size_t kTarChksumOffset = 148, kTarChksumWidth = 8;
inline constexpr size_t kTarTypeflagOffset = 156;
inline constexpr size_t kTarLinknameOffset = 157, kTarLinknameWidth = 100;
inline constexpr size_t kTarMagicOffset = 257, kTarMagicWidth = 6;
inline constexpr size_t kTarVersionOffset = 263, kTarVersionWidth = 2;
inline constexpr size_t kTarUnameOffset = 265, kTarUnameWidth = 32;
inline constexpr size_t kTarGnameOffset = 297, kTarGnameWidth = 32;
inline constexpr size_t kTarDevmajorOffset = 329, kTarDevmajorWidth = 8;
inline constexpr size_t kTarDevminorOffset = 337, kTarDevminorWidth = 8;
inline constexpr size_t kTarPrefixOffset = 345, kTarPrefixWidth = 155;
// Bytes from here to the record's end lie outside this program's checksum.
inline constexpr size_t kTarChecksummedBytes = 500;

inline constexpr char kTarTypeRegular = '0';
inline constexpr char kTarTypeHardLink = '1';
inline constexpr char kTarTypeSymlink = '2';
inline constexpr char kTarTypeDirectory = '5';
inline constexpr char kTarTypeFifo = '6';

// The member name: prefix, "/" and name when the prefix is in use, else name;
// each part ends at its first NUL or at its field's end. GNU headers hold
// times where the prefix would be: their name is the name field alone.
std::string TarMemberName(const TarRecord& record);
// The same, into `name`, whose room is kept: a listing reads millions.
void TarMemberName(const TarRecord& record, std::string& name);

// A text field (link name, owner and group names) up to its first NUL.
std::string TarTextField(const TarRecord& record, size_t offset, size_t width);

// mode, uid, gid, size and mtime (also as access and change time) from the
// header, in octal or base-256; link count 1, the rest 0. A negative size
// means a corrupt header: so does a number too wide for 64 bits.
MemberStat TarMemberStat(const TarRecord& record);

// A record whose first byte is zero ends the archive, unless its checksum
// passes: then it is a member with an empty name.
bool TarIsEndRecord(const TarRecord& record);

// The marks that tell the forms apart: "ustar" at the magic (what follows
// it is not looked at), or zeros where the magic would be; GNU tar's
// "ustar  " and a NUL among the first.
bool TarHasUstarMagic(const TarRecord& record);
bool TarHasNoMagic(const TarRecord& record);
bool TarHasGnuMagic(const TarRecord& record);

// Data records that follow a header of this size; 0 for a negative size.
int64_t TarDataRecords(int64_t size);

char TarTypeFlag(const TarRecord& record);
// Hard and symbolic links, devices, directories and FIFOs: members that
// carry no data records, as POSIX has it, whatever their size field says.
bool TarIsHeaderOnly(char typeFlag);
// Type flag "0" or NUL.
bool TarIsRegularFile(const TarRecord& record);
// ustar archives mark directories by type flag; old tar ones by a name
// ending in "/".
bool TarIsDirectory(const TarRecord& record, bool ustar);

// Bytes 0 to 499 as unsigned values with the checksum field as blanks: the
// sum this program stores.
uint32_t TarHeaderSum(const TarRecord& record);

// Whether the stored checksum matches this program's sum or the standard sum
// of all 512 bytes, counted unsigned or signed, as other tars write it.
bool TarChecksumOk(const TarRecord& record);

enum class TarBuildResult {
    Ok,
    NameTooLong,      // old tar: more than 100 characters
    // ustar: no prefix and name parts that fit their fields; also an empty
    // name in either form, whose header would read as the end of the archive
    NameCannotSplit,
    LinkTooLong,      // a link target over 100 characters
    FieldTooWide,     // size or modification time negative or over 11 octal digits
    OwnerTooWide,     // uid or gid over 7 octal digits
    KindNotHeld,      // old tar has no FIFOs
};

// The tar forms this program writes. Pax is ustar with an extended header
// before a member whose ustar header cannot hold a value (and for a file
// with holes, GNU sparse format 1.0). Gnu is GNU tar's own form, for
// appending to its archives: "ustar  " headers, base-256 numbers, and
// long names and link targets in "././@LongLink" records.
enum class TarForm { OldTar, Ustar, Pax, Gnu };

// The records of one member's header as this program writes them: for pax
// an extended header and its records first, where a field runs out. The
// whole mode but the file type, the owner and group (by name too, but in
// old tar), size (0 but for a file), modification time, checksum, type,
// link name, and for ustar and pax the magic, version and device numbers.
// `out` holds the records only when the result is Ok.
TarBuildResult BuildTarEntry(const MemberEntry& entry, TarForm form, std::string& out);

// The header of a regular file, as BuildTarEntry writes it in old tar or
// ustar.
TarBuildResult BuildTarHeader(const std::string& name, const MemberStat& st, bool ustar,
                              TarRecord& out);

}  // namespace ostrel
