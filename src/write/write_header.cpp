// Emitting one member header into an archive being written.

#include "write/write_header.h"

#include "archive/archive_format.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace ostrel {

namespace {

// Why a member cannot be stored, naming it; empty when it can.
std::string Refusal(HeaderBuild result, const std::string& name)
{
    switch (result) {
    case HeaderBuild::Ok: return "";
    case HeaderBuild::NameTooLong: return msg::kTarNameTooLong + ": " + name;
    case HeaderBuild::LinkTooLong: return msg::kTarLinkTooLong + name;
    case HeaderBuild::FieldTooWide: return msg::kFieldTooWide + name;
    case HeaderBuild::OwnerTooWide: return msg::kOwnerTooWide + name;
    case HeaderBuild::KindNotHeld: return msg::kFifoNotInOldTar + name;
    }
    return "";
}

// Builds the header in memory before the stream is touched, so a member the format cannot hold
// adds no header bytes to the archive. `refusal` is set only on failure; on success it keeps what
// it held.
BOOL WriteHeader(const ArchiveFormat& format, ArchiveStream& stream, const MemberEntry& entry,
                 std::string* refusal)
{
    std::string bytes;
    const std::string why = Refusal(format.buildHeader(entry, bytes), entry.name);
    if (why.empty() && stream.Write(bytes.data(), bytes.size()))
        return 1;
    // An empty `why` here means the header was built but the stream did not take it, so the
    // format's own write error is shown.
    const std::string& shown = why.empty() ? format.writeFailed : why;
    ThePlatform().MessageBox(shown);
    if (refusal)
        *refusal = shown;
    return 0;
}

// Only the name and stat are filled in; the entry's other fields keep their defaults.
MemberEntry RegularFile(const std::string& name, const MemberStat& st)
{
    MemberEntry entry;
    entry.name = name;
    entry.stat = st;
    return entry;
}

}  // namespace

BOOL TarWriteHeader(int16_t type, ArchiveStream& stream, const MemberEntry& entry, std::string* refusal)
{
    return WriteHeader(FormatOfFamily(type, ARCHIVE_USTAR), stream, entry, refusal);
}

BOOL CpioWriteHeader(ArchiveStream& stream, const MemberEntry& entry, std::string* refusal)
{
    // The result is used without a null test, so the format table must keep an entry for
    // ARCHIVE_CPIO.
    return WriteHeader(*FindFormat(ARCHIVE_CPIO), stream, entry, refusal);
}

BOOL TarWriteHeader(int16_t type, ArchiveStream& stream, const std::string& name, const MemberStat& st)
{
    // No `refusal` is passed on: the caller learns of a failure from the result, the user from the
    // message box.
    return TarWriteHeader(type, stream, RegularFile(name, st));
}

BOOL CpioWriteHeader(ArchiveStream& stream, const std::string& name, const MemberStat& st)
{
    return CpioWriteHeader(stream, RegularFile(name, st));
}

}  // namespace ostrel
