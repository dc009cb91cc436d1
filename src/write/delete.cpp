// The Delete command: the archive written afresh without the selected
// members, beside it, and put in its place; until then it is untouched, so
// a Delete that fails or is stopped leaves it as it was.

#include "write/delete.h"

#include <cerrno>
#include <cstring>

#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "resources/write_resources.h"
#include "write/archive_file.h"
#include "write/rewrite.h"
#include "write/write_session.h"

namespace ostrel {

namespace {

// The new archive ended as the old one was, and put in its place.
bool Finish(const ArchiveFormat& format, Rewritten& rewritten, ReplacementFile& replacement)
{
    ArchiveStream& stream = *rewritten.stream;
    const std::string records = EndRecordsPadded(format, stream.Tell(), rewritten.recordSize);
    return stream.Write(records.data(), records.size()) && stream.Close() && replacement.Commit();
}

}  // namespace

void OnDelete(COstrelDoc& doc, const std::vector<int>& lines)
{
    if (lines.empty() ||
        ThePlatform().MessageBox(msg::DeleteMembers(static_cast<int>(lines.size()), doc.m_strArchive),
                                 MsgType::YesNoDefaultNo) != IDYES)
        return;
    RemoveLeftReplacements(doc.m_strArchive);
    bool deleted = false;
    bool stopped = false;
    {
        CWaitCursor wait;
        WriteSession session;
        ReplacementFile replacement;
        Rewritten rewritten = RewriteMembers(doc, lines, msg::kDeleteUnsound, replacement, session);
        if (rewritten.stream) {
            deleted = Finish(*FindFormat(doc.m_nArchiveType), rewritten, replacement);
            if (!deleted)
                ThePlatform().MessageBox(msg::ErrorWritingArchive(doc.m_strArchive, std::strerror(errno)));
        }
        stopped = !deleted && ThePlatform().CancelRequested();
        ThePlatform().EndProgress();
    }
    if (deleted) {
        doc.ClearListing();
        doc.ListArchive();
    }
    if (deleted || stopped)
        ThePlatform().SetMessageText(deleted ? msg::kFinished : msg::kDeleteStopped);
}

}  // namespace ostrel
