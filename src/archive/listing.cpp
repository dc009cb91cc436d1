// The listing and the skip routines, both walking the archive with the
// member reader of its format.

#include <cstdint>
#include <string>

#include "archive/archive_format.h"
#include "archive/member_reader.h"
#include "archive/tar_header.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "platform/listbox.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace ostrel {

namespace {

// How often a listing tells the window how far it has come.
constexpr int kProgressEvery = 2048;

void ReportProgress(int members, const ArchiveStream& stream)
{
    if (members % kProgressEvery == 0) {
        const auto [done, total] = stream.Progress();
        ThePlatform().ShowProgress(done, total);
    }
}

BOOL ListMembers(COstrelView& view, MemberReader& reader, const std::string& fullMessage)
{
    for (int members = 0;; ++members) {
        ArchiveMember member;
        switch (reader.Next(member)) {
        case ReadOutcome::Member:
        case ReadOutcome::BadChecksum: break;
        case ReadOutcome::End:
            // Compressed data is checked at its end, after the archive's.
            if (reader.Stream().VerifyToEnd())
                return 1;
            ThePlatform().MessageBox(reader.Stream().ReadFailed() ? msg::kCantReadArchive
                                                                  : msg::kCorruptArchive);
            return 0;
        case ReadOutcome::EndOfFile: return 1;
        case ReadOutcome::CutShort:
            // A member whose name is cut short cannot be shown; a header or
            // data cut short ends the archive after the members before it.
            if (reader.Cut() != CutPlace::Name)
                return 1;
            ThePlatform().MessageBox(msg::kCorruptArchive);
            return 0;
        case ReadOutcome::Corrupt:
            ThePlatform().MessageBox(msg::kCorruptArchive);
            return 0;
        case ReadOutcome::ReadError:
            ThePlatform().MessageBox(msg::kCantReadArchive);
            return 0;
        }
        if (view.AddListingLine(member.name, member.stat) == LB_ERRSPACE) {
            ThePlatform().MessageBox(fullMessage);
            return 0;
        }
        ReportProgress(members, reader.Stream());
        if (ThePlatform().CancelRequested()) {
            ThePlatform().SetMessageText(msg::kListingStopped);
            return 0;
        }
    }
}

// Passes one whole member. The trailer and the end record count as a member
// here: callers never ask for more members than the listing has lines.
BOOL SkipMember(MemberReader& reader, const std::string& headerMessage)
{
    ArchiveMember member;
    switch (reader.Next(member)) {
    case ReadOutcome::Member:
    case ReadOutcome::BadChecksum:
        // A member cut short leaves the stream at the end of the file, and
        // the next header read reports it.
        reader.SkipRest();
        return 1;
    case ReadOutcome::End: return 1;
    case ReadOutcome::CutShort:
        if (reader.Cut() != CutPlace::Header)
            break;
        [[fallthrough]];
    case ReadOutcome::EndOfFile:
    case ReadOutcome::ReadError:
        ThePlatform().MessageBox(headerMessage);
        return 0;
    case ReadOutcome::Corrupt: break;
    }
    ThePlatform().MessageBox(msg::kCorruptArchive);
    return 0;
}

// The listing and the skip routine of a format, with its reader and messages.
BOOL List(COstrelView& view, const ArchiveFormat& format, ArchiveStream& stream)
{
    return ListMembers(view, *format.MakeReader(stream), format.listboxFull);
}

BOOL Skip(const ArchiveFormat& format, ArchiveStream& stream)
{
    return SkipMember(*format.MakeReader(stream), format.noHeader);
}

}  // namespace

BOOL COstrelDoc::CpioList(ArchiveStream& stream)
{
    return List(*View(), FormatOfFamily(m_nArchiveType, ARCHIVE_CPIO), stream);
}

BOOL COstrelDoc::CpioSkipMember(ArchiveStream& stream, int64_t count)
{
    if (count >= 0) {
        stream.Skip(count);
        return 1;
    }
    return Skip(FormatOfFamily(m_nArchiveType, ARCHIVE_CPIO), stream);
}

BOOL COstrelDoc::TarList(ArchiveStream& stream)
{
    return List(*View(), FormatOfFamily(m_nArchiveType, ARCHIVE_USTAR), stream);
}

BOOL COstrelDoc::TarSkipMember(ArchiveStream& stream, int64_t count)
{
    if (count >= 0) {
        // A count from a header may reach past any file; no product may overflow.
        constexpr auto kRecord = static_cast<int64_t>(kTarRecordSize);
        stream.Skip(count > INT64_MAX / kRecord ? INT64_MAX : count * kRecord);
        return 1;
    }
    return Skip(FormatOfFamily(m_nArchiveType, ARCHIVE_USTAR), stream);
}

}  // namespace ostrel
