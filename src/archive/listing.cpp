// Reading an archive member by member: the listing and the skip routines.
// Listing, skipping and extraction step over a member by one rule, so line i
// of the listing is always the member that the others see as member i.

#include <array>
#include <string>
#include <vector>

#include "app/resources.h"
#include "archive/cpio_header.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "archive/tar_header.h"
#include "platform/listbox.h"
#include "platform/platform.h"

namespace ostrel {

namespace {

// How often a listing tells the window how far it has come.
constexpr int kProgressEvery = 2048;

void ReportProgress(int members, const ArchiveStream& stream)
{
    if (members % kProgressEvery == 0)
        ThePlatform().ShowProgress(stream.Tell(), stream.Length());
}

// Reads a header, and the name after it when `name` is given.
enum class CpioRead { Ok, End, Corrupt };

CpioRead ReadCpioMember(ArchiveStream& stream, CpioHeader& header, std::string* name)
{
    std::array<unsigned char, kCpioHeaderSize> bytes{};
    if (stream.Read(bytes.data(), bytes.size()) < bytes.size())
        return CpioRead::End;
    header = ReadCpioHeader(bytes);
    if (!CpioSizesSound(header))
        return CpioRead::Corrupt;
    if (!name)
        return CpioRead::Ok;
    // The name size is six octal digits at most, so this buffer is bounded.
    std::vector<unsigned char> nameBytes(static_cast<size_t>(header.namesize));
    if (stream.Read(nameBytes.data(), nameBytes.size()) < nameBytes.size())
        return CpioRead::Corrupt;
    *name = CpioMemberName(nameBytes);
    return CpioRead::Ok;
}

}  // namespace

BOOL COstrelDoc::CpioList(ArchiveStream& stream)
{
    for (int members = 0;; ++members) {
        CpioHeader header;
        std::string name;
        switch (ReadCpioMember(stream, header, &name)) {
        case CpioRead::End: return 1;
        case CpioRead::Corrupt:
            ThePlatform().MessageBox(msg::kCorruptArchive);
            return 0;
        case CpioRead::Ok: break;
        }
        if (name == kCpioTrailerName)
            return 1;
        stream.Skip(header.filesize);
        if (View()->AddListingLine(name, header.stat) == LB_ERRSPACE) {
            ThePlatform().MessageBox(msg::kListboxFullCpio);
            return 0;
        }
        ReportProgress(members, stream);
    }
}

BOOL COstrelDoc::CpioSkipMember(ArchiveStream& stream, int64_t count)
{
    if (count >= 0) {
        stream.Skip(count);
        return 1;
    }
    CpioHeader header;
    switch (ReadCpioMember(stream, header, nullptr)) {
    case CpioRead::End:
        ThePlatform().MessageBox(msg::kIoErrorCpioHeader);
        return 0;
    case CpioRead::Corrupt:
        ThePlatform().MessageBox(msg::kCorruptArchive);
        return 0;
    case CpioRead::Ok: break;
    }
    stream.Skip(header.namesize + header.filesize);
    return 1;
}

namespace {

enum class TarRead { Ok, End, Corrupt };

TarRead ReadTarHeader(ArchiveStream& stream, TarRecord& record)
{
    if (stream.Read(record.data(), record.size()) < record.size())
        return TarRead::End;
    // A negative size would step backwards and never end.
    if (!TarIsEndRecord(record) && TarMemberStat(record).size < 0)
        return TarRead::Corrupt;
    return TarRead::Ok;
}

}  // namespace

BOOL COstrelDoc::TarList(ArchiveStream& stream)
{
    for (int members = 0;; ++members) {
        TarRecord record;
        switch (ReadTarHeader(stream, record)) {
        case TarRead::End: return 1;
        case TarRead::Corrupt:
            ThePlatform().MessageBox(msg::kCorruptArchive);
            return 0;
        case TarRead::Ok: break;
        }
        if (TarIsEndRecord(record))
            return 1;
        const MemberStat st = TarMemberStat(record);
        const std::string name = TarMemberName(record);
        stream.Skip(TarDataRecords(st.size) * kTarRecordSize);
        if (View()->AddListingLine(name, st) == LB_ERRSPACE) {
            ThePlatform().MessageBox(msg::kListboxFullTar);
            return 0;
        }
        ReportProgress(members, stream);
    }
}

BOOL COstrelDoc::TarSkipMember(ArchiveStream& stream, int64_t count)
{
    if (count >= 0) {
        stream.Skip(count * kTarRecordSize);
        return 1;
    }
    TarRecord record;
    switch (ReadTarHeader(stream, record)) {
    case TarRead::End:
        ThePlatform().MessageBox(msg::kIoErrorTarHeader);
        return 0;
    case TarRead::Corrupt:
        ThePlatform().MessageBox(msg::kCorruptArchive);
        return 0;
    case TarRead::Ok: break;
    }
    // Members of every type take their data records, as in the listing.
    stream.Skip(TarDataRecords(TarMemberStat(record).size) * kTarRecordSize);
    return 1;
}

}  // namespace ostrel
