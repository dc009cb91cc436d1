// The listing and the skip routines, both walking the archive with the
// member reader of its format.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive_format.h"
#include "archive/cpio_header.h"
#include "archive/member_reader.h"
#include "archive/member_starts.h"
#include "archive/tar_header.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "archive/reading_voice.h"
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

using ArchiveEnd = COstrelDoc::ArchiveEnd;

// Lists the members after those `end` counts, and notes where each begins;
// `end` tells where they end once all are read and sound, and is nothing
// otherwise.
BOOL ListMembers(COstrelView& view, MemberReader& reader, const ArchiveFormat& format,
                 std::optional<ArchiveEnd>& end, MemberStarts& starts)
{
    ArchiveEnd found = end.value_or(ArchiveEnd{});
    end.reset();
    int& members = found.members;
    const std::string& path = view.GetDocument()->m_strArchive;
    DamagedHeaders damaged;
    ArchiveMember member;
    for (;;) {
        int64_t here = 0;
        const ReadOutcome outcome = CheckDataAfterEnd(reader.Next(member, here), reader.Stream());
        const PassStep step =
            StepFor(ReadingPass::Listing, outcome, reader.Cut(), format, members, path);
        if (!step.takesMember) {
            if (!step.message.empty())
                ThePlatform().MessageBox(step.message);
            // Said once, when everything that could be listed is.
            if (damaged.Count() > 0)
                ThePlatform().MessageBox(damaged.Message(path));
            if (step.message.empty() && damaged.Count() == 0 && !reader.HoldsGlobals()) {
                found.at = here;
                end = found;
            }
            return step.message.empty() ? 1 : 0;
        }
        if (outcome == ReadOutcome::BadChecksum)
            damaged.Note(member.name, here);
        found.lastCpioNumber = std::max(found.lastCpioNumber, CpioNumberOf(member.stat));
        found.sharedCpioData = found.sharedCpioData ||
                               (format.family == ARCHIVE_CPIO && member.stat.nlink > 1 &&
                                (member.stat.mode & kModeTypeMask) == kModeRegular);
        found.paxHeaders = found.paxHeaders || member.paxHeader;
        if (view.AddListingLine(member.name, member.stat) == LB_ERRSPACE) {
            ThePlatform().MessageBox(format.listboxFull);
            return 0;
        }
        starts.Add(here);
        ReportProgress(members++, reader.Stream());
        if (ThePlatform().CancelRequested()) {
            ThePlatform().SetMessageText(msg::kListingStopped);
            return 0;
        }
    }
}

// Passes one whole member. The trailer and the end record count as a member
// here: callers never ask for more members than the listing has lines.
BOOL SkipMember(MemberReader& reader, const ArchiveFormat& format)
{
    ArchiveMember member;
    const ReadOutcome outcome = reader.Next(member);
    if (outcome == ReadOutcome::End)
        return 1;
    const PassStep step = StepFor(ReadingPass::Extraction, outcome, reader.Cut(), format, 0, {});
    if (!step.takesMember) {
        ThePlatform().MessageBox(step.message);
        return 0;
    }
    // A member cut short leaves the stream at the end of the file, and the
    // next header read reports it.
    reader.SkipRest();
    return 1;
}

// The listing and the skip routine of a format, with its reader and messages.
// A listing from the start knows nothing of an earlier one.
BOOL List(COstrelView& view, const ArchiveFormat& format, ArchiveStream& stream,
          std::optional<ArchiveEnd>& end, MemberStarts& starts)
{
    if (stream.Tell() == 0) {
        end.reset();
        starts.Clear();
    }
    return ListMembers(view, *format.MakeReader(stream), format, end, starts);
}

BOOL Skip(const ArchiveFormat& format, ArchiveStream& stream)
{
    return SkipMember(*format.MakeReader(stream), format);
}

}  // namespace

BOOL COstrelDoc::CpioList(ArchiveStream& stream)
{
    return List(*View(), FormatOfFamily(m_nArchiveType, ARCHIVE_CPIO), stream, m_listedEnd,
                m_memberStarts);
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
    return List(*View(), FormatOfFamily(m_nArchiveType, ARCHIVE_USTAR), stream, m_listedEnd,
                m_memberStarts);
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
