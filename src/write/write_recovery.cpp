// What a Write that was killed left beside an archive is dealt with when
// the archive is next opened: a new archive's temporary file goes, and an
// unfinished Append is offered to be undone.

#include "write/write_recovery.h"

#include "platform/platform.h"
#include "resources/write_resources.h"
#include "write/archive_file.h"

namespace ostrel {

void RecoverUnfinishedWrite(const std::string& path)
{
    RemoveLeftReplacements(path);
    switch (FindUnfinishedAppend(path)) {
    case UnfinishedAppend::None:
    case UnfinishedAppend::InUse: return;
    // Another file stands at the path now: the journal is of no use.
    case UnfinishedAppend::Stale: DropUnfinishedAppend(path); return;
    case UnfinishedAppend::Pending: break;
    }
    if (ThePlatform().MessageBox(msg::WithPath(msg::kUnfinishedAppend, path), MsgType::YesNo) != IDYES) {
        DropUnfinishedAppend(path);
        return;
    }
    switch (PutBackUnfinishedAppend(path)) {
    case PutBack::Done: return;
    case PutBack::Changed: ThePlatform().MessageBox(msg::WithPath(msg::kPutBackRefused, path)); return;
    case PutBack::Failed: ThePlatform().MessageBox(msg::WithPath(msg::kCantRestore, path)); return;
    }
}

}  // namespace ostrel
