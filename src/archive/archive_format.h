#pragma once
// The archive formats, one entry each in one table, keyed by the document's
// m_nArchiveType. Whatever a pass must know of the format comes from here:
// its name as Details shows it, the stream's buffer, how a file of it is
// recognised, its member reader, the bytes of its headers and of its end,
// the document's listing of it and its messages. Some formats are read
// only: they build no header, and nothing is ever written to an archive of
// theirs. The extraction and the member writers of each format family are
// found by the family, in the layers that own them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "archive/member_entry.h"
#include "archive/member_reader.h"
#include "stream/archive_stream.h"
#include "platform/framework.h"
#include "platform/member_stat.h"

namespace ostrel {

class COstrelDoc;

inline constexpr int16_t ARCHIVE_CPIO = 0;
inline constexpr int16_t ARCHIVE_USTAR = 1;
inline constexpr int16_t ARCHIVE_TAR = 2;
// Read only: the new ASCII cpio ("070701", "070702").
inline constexpr int16_t ARCHIVE_NEWC = 3;
// ustar with pax extended headers where a ustar field cannot hold a value.
inline constexpr int16_t ARCHIVE_PAX = 4;
// GNU tar's own form ("ustar  " magic): appended to with its long-name
// records; no Create writes it.
inline constexpr int16_t ARCHIVE_GNU = 5;

// The bytes at the start of a file that tell its format.
inline constexpr size_t kDetectBlockSize = 512;

enum class HeaderBuild {
    Ok,
    NameTooLong,   // a tar header cannot hold the name
    LinkTooLong,   // nor the link target
    FieldTooWide,  // a size or time does not fit its field
    OwnerTooWide,  // nor an owner, group or link count
    KindNotHeld,   // the format has no member of the file's kind
};

struct ArchiveFormat {
    int16_t type;           // the m_nArchiveType value
    // The format whose listing, extraction and writers serve this one:
    // ARCHIVE_CPIO or ARCHIVE_USTAR.
    int16_t family;
    std::string_view name;  // as Details shows it
    size_t bufferSize;      // of the archive stream, in every pass

    // Messages: the listing's list box is full; the skip routine finds no
    // header; a header could not be written.
    const std::string& listboxFull;
    const std::string& noHeader;
    const std::string& writeFailed;

    // The document's listing of the format.
    BOOL (COstrelDoc::*list)(ArchiveStream& stream);

    // Old tar tells a directory by a name ending in "/", the others by its
    // type.
    bool directoryByName;

    // Whether the first bytes of a file (up to kDetectBlockSize) are of it.
    bool (*recognises)(std::span<const unsigned char> block);
    // A reader at the stream's position, the start of a member.
    std::unique_ptr<MemberReader> (*makeReader)(ArchiveStream& stream);
    // The header (for cpio with the name) of a member as this program
    // writes it; `bytes` holds it only when the result is Ok. Nothing for a
    // format that is only read.
    HeaderBuild (*buildHeader)(const MemberEntry& entry, std::string& bytes);
    // The bytes that end an archive of it: two zero records, or the trailer.
    const std::string& (*endRecords)();

    std::unique_ptr<MemberReader> MakeReader(ArchiveStream& stream) const
    {
        return makeReader(stream);
    }
    bool Writable() const { return buildHeader != nullptr; }
};

// The entry of a format code; nothing for a code outside the table.
const ArchiveFormat* FindFormat(int16_t type);

// The format that a pass of the operations of `family` reads with: the
// format of `type` when that family serves it, else the family's own.
const ArchiveFormat& FormatOfFamily(int16_t type, int16_t family);

// The format that a Write offers for an archive of `type`: its own, or the
// family's for a format that is only read.
int16_t WritableFormat(int16_t type);

// The first format, in the order cpio, newc, pax, gnu, ustar, old tar, that
// recognises the first bytes of a file; nothing when none does.
const ArchiveFormat* DetectFormat(std::span<const unsigned char> block);

}  // namespace ostrel
