// Reading an archive member by member: the listing and the skip routines.
// Listing, skipping and extraction step over a member by one rule, so line i
// of the listing is always the member that the others see as member i.

#include <array>
#include <string>
#include <vector>

#include "resources/resources.h"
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

// One member as the listing and the skip routines see it once its header
// (and, when asked for, its name) has been read.
struct Member {
    std::string name;
    MemberStat stat;
    int64_t rest = 0;  // the bytes of the member that follow what was read
    bool end = false;  // the cpio trailer or the tar end record
};

enum class MemberRead { Ok, End, Corrupt };

using ReadMember = MemberRead (*)(ArchiveStream&, Member&, bool withName);

MemberRead ReadCpioMember(ArchiveStream& stream, Member& member, bool withName)
{
    std::array<unsigned char, kCpioHeaderSize> bytes{};
    if (stream.Read(bytes.data(), bytes.size()) < bytes.size())
        return MemberRead::End;
    const CpioHeader header = ReadCpioHeader(bytes);
    if (!CpioSizesSound(header))
        return MemberRead::Corrupt;
    member.stat = header.stat;
    member.rest = header.namesize + header.filesize;
    if (!withName)
        return MemberRead::Ok;
    // The name size is six octal digits at most, so this buffer is bounded.
    std::vector<unsigned char> nameBytes(static_cast<size_t>(header.namesize));
    if (stream.Read(nameBytes.data(), nameBytes.size()) < nameBytes.size())
        return MemberRead::Corrupt;
    member.name = CpioMemberName(nameBytes);
    member.rest = header.filesize;
    member.end = member.name == kCpioTrailerName;
    return MemberRead::Ok;
}

MemberRead ReadTarMember(ArchiveStream& stream, Member& member, bool withName)
{
    TarRecord record;
    if (stream.Read(record.data(), record.size()) < record.size())
        return MemberRead::End;
    member.end = TarIsEndRecord(record);
    member.stat = TarMemberStat(record);
    // A negative size would step backwards and never end.
    if (!member.end && member.stat.size < 0)
        return MemberRead::Corrupt;
    // Members of every type take their data records.
    member.rest = TarDataRecords(member.stat.size) * static_cast<int64_t>(kTarRecordSize);
    if (withName)
        member.name = TarMemberName(record);
    return MemberRead::Ok;
}

BOOL ListMembers(COstrelView& view, ArchiveStream& stream, ReadMember read,
                 const std::string& fullMessage)
{
    for (int members = 0;; ++members) {
        Member member;
        switch (read(stream, member, true)) {
        case MemberRead::End: return 1;
        case MemberRead::Corrupt:
            ThePlatform().MessageBox(msg::kCorruptArchive);
            return 0;
        case MemberRead::Ok: break;
        }
        if (member.end)
            return 1;
        stream.Skip(member.rest);
        if (view.AddListingLine(member.name, member.stat) == LB_ERRSPACE) {
            ThePlatform().MessageBox(fullMessage);
            return 0;
        }
        ReportProgress(members, stream);
    }
}

// Passes one whole member; the skip routines know no trailer or end record.
BOOL SkipMember(ArchiveStream& stream, ReadMember read, const std::string& shortMessage)
{
    Member member;
    switch (read(stream, member, false)) {
    case MemberRead::End:
        ThePlatform().MessageBox(shortMessage);
        return 0;
    case MemberRead::Corrupt:
        ThePlatform().MessageBox(msg::kCorruptArchive);
        return 0;
    case MemberRead::Ok: break;
    }
    stream.Skip(member.rest);
    return 1;
}

}  // namespace

BOOL COstrelDoc::CpioList(ArchiveStream& stream)
{
    return ListMembers(*View(), stream, ReadCpioMember, msg::kListboxFullCpio);
}

BOOL COstrelDoc::CpioSkipMember(ArchiveStream& stream, int64_t count)
{
    if (count < 0)
        return SkipMember(stream, ReadCpioMember, msg::kIoErrorCpioHeader);
    stream.Skip(count);
    return 1;
}

BOOL COstrelDoc::TarList(ArchiveStream& stream)
{
    return ListMembers(*View(), stream, ReadTarMember, msg::kListboxFullTar);
}

BOOL COstrelDoc::TarSkipMember(ArchiveStream& stream, int64_t count)
{
    if (count < 0)
        return SkipMember(stream, ReadTarMember, msg::kIoErrorTarHeader);
    stream.Skip(count * static_cast<int64_t>(kTarRecordSize));
    return 1;
}

}  // namespace ostrel
