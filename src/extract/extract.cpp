// The extraction engine: walks the archive with the member reader of its
// format, takes the members whose listing lines were chosen, and makes them
// below the current directory as the archive holds them: files, directories,
// links and FIFOs, with their permissions and times. Tar and cpio differ only
// in how a member's kind is told and in their messages.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/archive_format.h"
#include "archive/member_reader.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "archive/reading_voice.h"
#include "extract/extract.h"
#include "extract/extract_report.h"
#include "extract/link_groups.h"
#include "extract/member_kind.h"
#include "extract/name_mapping.h"
#include "extract/owners.h"
#include "extract/read_command.h"
#include "extract/selection.h"
#include "platform/file_services.h"
#include "platform/listbox.h"
#include "platform/platform.h"
#include "resources/read_resources.h"
#include "resources/resources.h"

namespace ostrel {

namespace {

// Data is copied in blocks of whole 512-byte pieces.
constexpr size_t kCopyBlock = 512 * 1024;
// How far the stream moves, or how much is written, between two progress
// reports: a compressed stream may move little while much is written.
constexpr int64_t kProgressStride = 4 * 1024 * 1024;
// A cpio link target is its data; none on Linux is longer.
constexpr int64_t kLongestLinkTarget = 4096;

// What tells the families apart here: the message of a failed data read,
// and whether a member's kind is told by its type flag (tar) or by its mode
// (cpio).
struct FamilyRules {
    const std::string& dataError;
    bool tar;
};

const FamilyRules kTarRules{msg::kIoErrorTarFile, true};
const FamilyRules kCpioRules{msg::kIoErrorCpioFile, false};

std::string Reason(int error) { return std::strerror(error); }

std::string ParentOf(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string BaseOf(const std::string& name) { return name.substr(name.rfind('/') + 1); }

// The entries made, for tar hard links that name an earlier member: a
// hash of each mapped name, so that a million of them take a few megabytes,
// and the name written only where the user typed another. Most archives
// hold no link, so the hashes are only appended as they come and sorted
// when a link looks for one.
class MadeNames {
public:
    void Note(const std::string& mapped, const std::string& written)
    {
        m_fresh.push_back(Hash(mapped));
        if (written != mapped)
            m_renamed.insert_or_assign(mapped, written);
        else if (!m_renamed.empty())
            m_renamed.erase(mapped);
    }

    // The name the entry was written under; nothing when none was made.
    std::optional<std::string> Find(const std::string& mapped)
    {
        if (const auto renamed = m_renamed.find(mapped); renamed != m_renamed.end())
            return renamed->second;
        if (m_fresh.size() > kUnsortedTail) {
            std::sort(m_fresh.begin(), m_fresh.end());
            const auto middle = static_cast<std::ptrdiff_t>(m_sorted.size());
            m_sorted.insert(m_sorted.end(), m_fresh.begin(), m_fresh.end());
            std::inplace_merge(m_sorted.begin(), m_sorted.begin() + middle, m_sorted.end());
            m_fresh.clear();
        }
        const uint64_t hash = Hash(mapped);
        if (std::binary_search(m_sorted.begin(), m_sorted.end(), hash) ||
            std::find(m_fresh.begin(), m_fresh.end(), hash) != m_fresh.end())
            return mapped;
        return std::nullopt;
    }

private:
    // Links that each follow their file are looked for among the few made
    // since the last sort, not by sorting everything again.
    static constexpr size_t kUnsortedTail = 4096;

    static uint64_t Hash(const std::string& name) { return std::hash<std::string>{}(name); }

    std::vector<uint64_t> m_sorted;
    std::vector<uint64_t> m_fresh;  // since the last sort
    std::unordered_map<std::string, std::string> m_renamed;
};

class Extraction {
public:
    Extraction(COstrelDoc& doc, MemberReader& reader, const ArchiveFormat& archive,
               const FamilyRules& family)
        : m_doc(doc),
          m_reader(reader),
          m_archive(archive),
          m_family(family),
          m_dirs(DirHandle::Current()),
          m_umask(CurrentUmask())
    {
        if (m_owners.Superuser())
            m_reader.KeepOwnerNames();
    }

    // Reads up to the member of listing line `line` and extracts it; false
    // when the run has ended.
    bool ExtractLine(int line);
    // Reads the next member as the listing reads it, and extracts it; false
    // when the run has ended. A walk needs no listing.
    bool ExtractNext();
    // What a listing would have said of the archive the walk read: where the
    // reading stopped, and the damaged headers.
    void EndWalk();
    int64_t ExtractedCount() const { return m_report.ExtractedCount(); }
    // Names made empty for data that comes with a later, unchosen name
    // (newc): the members after the chosen ones are read until it has come.
    void ReadOnForLateData();
    // The directories' modes and times, the links still waiting for their
    // data, and the report.
    void Finish();

private:
    enum class Step { Next, EndRun };
    enum class Copy { Done, ReadFailed, WriteFailed, BadChecksum, Stopped };

    bool ReadUpToLine(int line, ArchiveMember& member, ReadOutcome& outcome);
    bool ExtractMember(const ArchiveMember& member, ReadOutcome outcome);
    Step DataFailed(const std::string& name);
    void CountLinkName(const ArchiveMember& member);
    Step PlacePassedData(const ArchiveMember& member);
    std::optional<MemberKind> KindToExtract(const ArchiveMember& member, ReadOutcome outcome,
                                            const std::string& mappedName);
    Step ExtractDirectory(const std::string& name, const ArchiveMember& member);
    Step ExtractEntry(std::string name, const ArchiveMember& member, MemberKind kind);
    // `absent`: nothing is known to stand at the name.
    Step MakeFile(const std::string& name, const ArchiveMember& member, bool absent = false);
    std::optional<NewFile> CreateFile(const std::string& name, const ArchiveMember& member,
                                      bool absent);
    bool CloseCopied(NewFile& file, const ArchiveMember& member);
    Step DiscardCutShort(const std::string& name, std::optional<NewFile> file, Copy copied,
                         int error);
    Step MakeHardLink(const std::string& name, const ArchiveMember& member,
                      const std::string& existing);
    Step MakeSymlink(const std::string& name, const ArchiveMember& member);
    Step MakeFifo(const std::string& name, const ArchiveMember& member);
    template <typename Make>
    Step MakeEntry(const std::string& name, const ArchiveMember& member, Make make);
    Step MakeLinkedFile(const std::string& name, const ArchiveMember& member);
    bool LinkToHolder(const std::string& holder, const std::vector<std::string>& names);
    void EndLinkGroups();
    bool RemoveInTheWay(const std::string& name);
    bool EnterParentOf(const std::string& name, bool make = false);
    DirHandle DirectoryOf(const std::string& name);
    Step MemberFailed(const std::string& name, const std::string& what, int error);
    bool TargetRefuses(int error) const;
    Copy CopyData(NewFile& file, const ArchiveMember& member);
    Copy CopyRegion(NewFile& file, int64_t size);
    void ReportProgress();
    bool StopRun(bool cancelled);

    COstrelDoc& m_doc;
    MemberReader& m_reader;
    const ArchiveFormat& m_archive;
    const FamilyRules& m_family;
    DirCache m_dirs;  // below the target
    uint32_t m_umask;
    CRenameDlg m_rename;
    std::vector<unsigned char> m_buffer;
    int64_t m_lastProgress = -kProgressStride;
    int64_t m_writtenSinceProgress = 0;
    ExtractReport m_report;
    bool m_stopped = false;
    // A walk's members read, those whose headers were damaged, and whether
    // the reader's outcome that ended it was said.
    int m_walked = 0;
    DamagedHeaders m_damaged;
    bool m_walkEndSaid = false;
    bool m_dataFailed = false;
    // The directory of the entry in hand, as the cache last reached it;
    // nothing after it could not be reached.
    const DirHandle* m_parent = nullptr;
    MadeNames m_made;
    LinkGroups m_linkGroups;  // cpio's only
    // Directory members, given their modes and times once their contents
    // are in, so that a read-only one still takes them.
    struct DirectoryState {
        std::string path;
        uint32_t mode;
        int64_t mtime;
        OwnerAndTimes owner;
    };
    std::vector<DirectoryState> m_directories;
    OwnerRestorer m_owners;
    // The entry made at `path` takes its owner and its exact times.
    void GiveOwner(const std::string& path, const OwnerAndTimes& owner)
    {
        if (const DirHandle* parent = m_dirs.Reach(ParentOf(path), false))
            m_owners.Give(*parent, BaseOf(path), path, owner, m_doc.m_bRestoreTimes);
        m_parent = nullptr;  // the cache may have moved
    }
};

bool Extraction::ExtractLine(int line)
{
    ArchiveMember member;
    ReadOutcome outcome;
    if (!ReadUpToLine(line, member, outcome))
        return false;
    return ExtractMember(member, outcome);
}

bool Extraction::ExtractNext()
{
    ArchiveMember member;
    // As the listing reads: the member's records begin where the last one's data ends.
    int64_t here = 0;
    const ReadOutcome outcome = CheckDataAfterEnd(m_reader.Next(member, here), m_reader.Stream());
    const PassStep step =
        StepFor(ReadingPass::Listing, outcome, m_reader.Cut(), m_archive, m_walked, m_doc.m_strArchive);
    if (!step.takesMember) {
        if (!step.message.empty())
            ThePlatform().MessageBox(step.message);
        m_walkEndSaid = true;
        return false;
    }
    ++m_walked;
    if (outcome == ReadOutcome::BadChecksum)
        m_damaged.Note(member.name, here);
    CountLinkName(member);
    return ExtractMember(member, outcome);
}

void Extraction::EndWalk()
{
    // The data that could not be read left the reader at its fault, which
    // the next read gives again.
    if (!m_walkEndSaid && m_dataFailed) {
        ArchiveMember member;
        const PassStep step = StepFor(ReadingPass::Listing, m_reader.Next(member), m_reader.Cut(),
                                      m_archive, m_walked, m_doc.m_strArchive);
        if (!step.message.empty())
            ThePlatform().MessageBox(step.message);
    }
    if (m_damaged.Count() > 0)
        ThePlatform().MessageBox(m_damaged.Message(m_doc.m_strArchive));
}

bool Extraction::ExtractMember(const ArchiveMember& member, ReadOutcome outcome)
{
    std::string name = member.name;
    MapMemberPath(name, m_doc.m_bKeepLongNames);
    const std::optional<MemberKind> kind = KindToExtract(member, outcome, name);
    if (!kind)
        return StopRun(false);
    Step step = Step::Next;
    switch (*kind) {
    case MemberKind::Pass: break;
    case MemberKind::Device: m_report.Skipped(name, msg::kReasonDevice); break;
    case MemberKind::Socket: m_report.Skipped(name, msg::kReasonSocket); break;
    case MemberKind::Directory: step = ExtractDirectory(name, member); break;
    default:
        // A file whose name ends in "/" is made under the name without it,
        // as other tools make it.
        while (!name.empty() && name.back() == '/')
            name.pop_back();
        step = ExtractEntry(std::move(name), member, *kind);
        break;
    }
    ReportProgress();
    if (step == Step::EndRun)
        return false;
    if (ThePlatform().CancelRequested())
        return StopRun(true);
    return true;
}

// Reads the member of listing line `line` into `member`; false, with the
// message shown, when the run has ended. The members before it are passed
// whole by the reader, which steps over every member by one rule, as the
// listing did; where the listing knows where the member begins, the stream
// goes there unread. A failure there shows in the read of the member, which
// meets it again.
bool Extraction::ReadUpToLine(int line, ArchiveMember& member, ReadOutcome& outcome)
{
    if (line > m_doc.m_nNextMember)
        if (const std::optional<int64_t> start = m_doc.MemberStart(line)) {
            m_reader.PassTo(*start);
            m_doc.m_nNextMember = line;
        }
    do {
        outcome = m_reader.Next(member);
        const PassStep step = StepFor(ReadingPass::Extraction, outcome, m_reader.Cut(), m_archive,
                                      m_doc.m_nNextMember, m_doc.m_strArchive);
        if (!step.takesMember) {
            ThePlatform().MessageBox(step.message);
            return false;
        }
        CountLinkName(member);
        if (m_doc.m_nNextMember < line && PlacePassedData(member) == Step::EndRun)
            return false;
    } while (m_doc.m_nNextMember++ < line);
    return true;
}

// A name passed over may carry the data of names of its file taken before
// it: the first of them gets it, and the others become its links.
Extraction::Step Extraction::PlacePassedData(const ArchiveMember& member)
{
    if (m_family.tar)
        return Step::Next;
    const std::optional<std::string> holder = m_linkGroups.FirstAwaiting(member);
    if (!holder || !EnterParentOf(*holder))
        return Step::Next;  // where its directory went, Finish tells the name
    const int64_t madeBefore = m_report.ExtractedCount();
    const Step step = MakeFile(*holder, member);
    if (m_report.ExtractedCount() == madeBefore)
        return step;
    m_report.Unmade();  // counted once, when it was made empty
    if (!LinkToHolder(*holder, m_linkGroups.HoldData(member, *holder)))
        return Step::EndRun;
    return step;
}

void Extraction::ReadOnForLateData()
{
    while (m_linkGroups.AwaitingLaterData()) {
        ArchiveMember member;
        if (m_reader.Next(member) != ReadOutcome::Member)
            return;  // Finish tells the names still waiting
        ++m_doc.m_nNextMember;
        CountLinkName(member);
        if (PlacePassedData(member) == Step::EndRun)
            return;
        if (ThePlatform().CancelRequested()) {
            StopRun(true);
            return;
        }
    }
}

// Every name of a cpio link group is counted, taken or not: a group whose
// names have all come without data holds an empty file.
void Extraction::CountLinkName(const ArchiveMember& member)
{
    if (!m_family.tar)
        m_linkGroups.CountName(member);
}

std::optional<MemberKind> Extraction::KindToExtract(const ArchiveMember& member,
                                                    ReadOutcome outcome,
                                                    const std::string& mappedName)
{
    if (!m_family.tar)
        return CpioMemberKind(member.stat.mode);
    const MemberKind kind =
        TarMemberKind(member.typeFlag, m_archive.directoryByName, mappedName);
    if (kind != MemberKind::Directory && outcome == ReadOutcome::BadChecksum) {
        switch (ThePlatform().MessageBox(msg::ChecksumQuestion(mappedName), MsgType::YesNoCancel)) {
        case IDYES: break;
        case IDNO: return MemberKind::Pass;
        default: return std::nullopt;
        }
    }
    return kind;
}

Extraction::Step Extraction::ExtractDirectory(const std::string& name, const ArchiveMember& member)
{
    std::string path = name;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return Step::Next;  // the target itself
    // The cache moves, and may drop the level an earlier entry's parent
    // pointed at, which a failure here would otherwise still ask about.
    m_parent = nullptr;
    // A link in the way is not gone through: the member is not made.
    if (!m_dirs.Reach(path, true))
        return MemberFailed(name, msg::kReasonCreateFailed, errno);
    m_directories.push_back({std::move(path), member.stat.mode, member.stat.mtime,
                             OwnerAndTimesOf(member.stat, member.uname, member.gname)});
    m_report.Extracted();
    return Step::Next;
}

// Rename and the Read options for one entry, then the entry of its kind.
Extraction::Step Extraction::ExtractEntry(std::string name, const ArchiveMember& member,
                                       MemberKind kind)
{
    std::string mapped = name;
    if (m_doc.m_bRenameInteractively) {
        m_rename.m_strFrom = name;
        m_rename.m_strTo.clear();
        if (m_rename.DoModal() != IDOK) {
            StopRun(false);
            return Step::EndRun;
        }
        if (m_rename.m_strTo.empty())
            return Step::Next;
        if (m_rename.m_strTo != ".")
            name = m_rename.m_strTo;
    }
    if (BaseOf(name).empty())
        return Step::Next;
    if (!EnterParentOf(name, true))
        return MemberFailed(name, msg::kReasonCreateFailed, errno);
    // Only the options ask what stands at the name; a file is otherwise
    // made as if nothing did, and replaces what it meets.
    const bool look = m_doc.m_bNoOverwrite || m_doc.m_bIgnoreOlder;
    const std::optional<FileStatus> existing = look ? m_parent->Status(BaseOf(name)) : std::nullopt;
    if (existing && m_doc.m_bNoOverwrite)
        return Step::Next;
    if (existing && m_doc.m_bIgnoreOlder && member.stat.mtime < existing->mtime)
        return Step::Next;
    m_linkGroups.ReleaseName(name);

    const int64_t madeBefore = m_report.ExtractedCount();
    Step step = Step::Next;
    if (kind == MemberKind::HardLink) {
        std::string target = member.linkName;
        MapMemberPath(target, m_doc.m_bKeepLongNames);
        while (!target.empty() && target.back() == '/')
            target.pop_back();
        if (const std::optional<std::string> made = m_made.Find(target))
            step = MakeHardLink(name, member, *made);
        else if (member.dataSize > 0)
            step = MakeFile(name, member, !existing);
        else
            m_report.Skipped(name, msg::kReasonLinkTargetMissing);
    } else if (kind == MemberKind::Symlink) {
        step = MakeSymlink(name, member);
    } else if (kind == MemberKind::Fifo) {
        step = MakeFifo(name, member);
    } else if (!m_family.tar && member.stat.nlink > 1) {
        step = MakeLinkedFile(name, member);
    } else {
        step = MakeFile(name, member, !existing);
    }
    if (m_report.ExtractedCount() > madeBefore) {
        m_made.Note(mapped, name);
        GiveOwner(name, OwnerAndTimesOf(member.stat, member.uname, member.gname));
    }
    return step;
}

// The directory the entry goes in, entered from the target one real
// directory at a time, so that no link leads a member out of it; with
// `make`, the missing ones are made.
bool Extraction::EnterParentOf(const std::string& name, bool make)
{
    m_parent = m_dirs.Reach(ParentOf(name), make);
    return m_parent != nullptr;
}

// The directory of an entry made before, held apart from the cache.
DirHandle Extraction::DirectoryOf(const std::string& name)
{
    const DirHandle* dir = m_dirs.Reach(ParentOf(name), false);
    m_parent = nullptr;  // the cache has moved
    return dir ? dir->Duplicate() : DirHandle();
}

// Replaces what stands at the name, never a directory.
bool Extraction::RemoveInTheWay(const std::string& name)
{
    const std::string base = BaseOf(name);
    const std::optional<FileStatus> existing = m_parent->Status(base);
    if (!existing)
        return true;
    if (existing->kind == FileKind::Directory) {
        errno = EISDIR;
        return false;
    }
    return m_parent->Remove(base) || errno == ENOENT;
}

Extraction::Step Extraction::MakeFile(const std::string& name, const ArchiveMember& member,
                                      bool absent)
{
    std::optional<NewFile> file = CreateFile(name, member, absent);
    if (!file) {
        if (errno == EEXIST && m_doc.m_bNoOverwrite)
            return Step::Next;  // came meanwhile
        return MemberFailed(name, msg::kReasonCreateFailed, errno);
    }
    ThePlatform().SetMessageText(msg::kReading + name);
    const Copy copied = CopyData(*file, member);
    int error = errno;
    if (copied == Copy::Done || copied == Copy::BadChecksum) {
        if (CloseCopied(*file, member)) {
            m_report.Extracted();
            if (copied == Copy::BadChecksum)
                ThePlatform().MessageBox(name + msg::kDataChecksumError);
            return Step::Next;
        }
        error = errno;  // the close's: the copy went well
    }
    return DiscardCutShort(name, std::move(file), copied, error);
}

// Where nothing is known to stand, the file is made at once, without
// looking; what it meets is then replaced as it would have been.
std::optional<NewFile> Extraction::CreateFile(const std::string& name, const ArchiveMember& member,
                                              bool absent)
{
    const bool empty = member.dataSize == 0 && !member.sparse;
    const auto create = [&](NewFile::Existing existing) {
        const auto make = empty ? &NewFile::CreateEmpty : &NewFile::Create;
        return make(*m_parent, BaseOf(name), member.stat.mode & 0777, existing,
                    &m_reader.Stream().Identity());
    };
    std::optional<NewFile> file = create(m_doc.m_bNoOverwrite || absent ? NewFile::Existing::Keep
                                                                        : NewFile::Existing::Replace);
    if (!file && errno == EEXIST && absent && !m_doc.m_bNoOverwrite)
        if (std::optional<NewFile> again = create(NewFile::Existing::Replace))
            file.emplace(std::move(*again));
    return file;
}

// False when the file system reports a failure at the end.
bool Extraction::CloseCopied(NewFile& file, const ArchiveMember& member)
{
    if (m_doc.m_bRestoreTimes)
        file.SetTimes(member.stat.mtime, member.stat.mtime);
    return file.Close();
}

// A file cut short is never left as if it were whole; why it was cut ends
// the run.
Extraction::Step Extraction::DiscardCutShort(const std::string& name, std::optional<NewFile> file,
                                             Copy copied, int error)
{
    file.reset();
    m_parent->Remove(BaseOf(name));
    switch (copied) {
    case Copy::Stopped: StopRun(true); break;
    case Copy::ReadFailed: return DataFailed(name);
    default:
        ThePlatform().MessageBox(name + msg::kWriteFileFails + ": " + Reason(error));
        StopRun(false);
        break;
    }
    return Step::EndRun;
}

Extraction::Step Extraction::MakeHardLink(const std::string& name, const ArchiveMember& member,
                                          const std::string& existing)
{
    if (existing == name) {
        m_report.Extracted();
        return Step::Next;
    }
    const DirHandle from = DirectoryOf(existing);
    if (!EnterParentOf(name))
        return MemberFailed(name, msg::kReasonCreateFailed, errno);
    if (RemoveInTheWay(name) && m_parent->MakeHardLink(BaseOf(name), from, BaseOf(existing))) {
        m_report.Extracted();
        return Step::Next;
    }
    const int error = errno;
    if (member.dataSize > 0)
        return MakeFile(name, member);
    if (error == EEXIST && m_doc.m_bNoOverwrite)
        return Step::Next;
    return MemberFailed(name, msg::kReasonLinkFailed, error);
}

Extraction::Step Extraction::MakeSymlink(const std::string& name, const ArchiveMember& member)
{
    std::string target = member.linkName;
    if (!m_family.tar) {
        // A cpio link holds its target as its data.
        if (member.dataSize > kLongestLinkTarget)
            return MemberFailed(name, msg::kReasonCreateFailed, ENAMETOOLONG);
        target.resize(static_cast<size_t>(member.dataSize));
        size_t at = 0;
        while (at < target.size()) {
            size_t got = 0;
            if (m_reader.ReadData(target.data() + at, target.size() - at, got) != ReadOutcome::Member ||
                got == 0)
                return DataFailed(name);
            at += got;
        }
    }
    return MakeEntry(name, member, [&](const std::string& base) {
        return m_parent->MakeSymlink(base, target);
    });
}

Extraction::Step Extraction::MakeFifo(const std::string& name, const ArchiveMember& member)
{
    return MakeEntry(name, member, [&](const std::string& base) {
        return m_parent->MakeFifo(base, member.stat.mode & 0777);
    });
}

// A link or a FIFO takes the place of what is in the way, as a file does.
template <typename Make>
Extraction::Step Extraction::MakeEntry(const std::string& name, const ArchiveMember& member,
                                       Make make)
{
    if (!m_doc.m_bNoOverwrite && !RemoveInTheWay(name))
        return MemberFailed(name, msg::kReasonCreateFailed, errno);
    if (!make(BaseOf(name))) {
        if (errno == EEXIST && m_doc.m_bNoOverwrite)
            return Step::Next;
        return MemberFailed(name, msg::kReasonCreateFailed, errno);
    }
    if (m_doc.m_bRestoreTimes)
        m_parent->SetTimes(BaseOf(name), member.stat.mtime, member.stat.mtime);
    m_report.Extracted();
    return Step::Next;
}

// A cpio file with several links: the first name made with data holds it;
// the others are links to it. Names that came before the data (newc) are
// made empty and linked once it has come.
Extraction::Step Extraction::MakeLinkedFile(const std::string& name, const ArchiveMember& member)
{
    if (const std::optional<std::string> holder = m_linkGroups.HolderOf(member))
        return MakeHardLink(name, member, *holder);
    const int64_t madeBefore = m_report.ExtractedCount();
    const Step step = MakeFile(name, member);
    if (m_report.ExtractedCount() == madeBefore)
        return step;
    if (member.dataSize == 0) {
        m_linkGroups.AwaitData(member, name);
        return step;
    }
    if (!LinkToHolder(name, m_linkGroups.HoldData(member, name)))
        return Step::EndRun;
    return step;
}

// The names that came before the data become links to its holder, or
// copies of it where a link cannot be made.
bool Extraction::LinkToHolder(const std::string& holder, const std::vector<std::string>& names)
{
    const DirHandle from = DirectoryOf(holder);
    for (const std::string& name : names) {
        if (!EnterParentOf(name))
            continue;
        const std::string base = BaseOf(name);
        m_parent->Remove(base);
        if (m_parent->MakeHardLink(base, from, BaseOf(holder)))
            continue;
        std::optional<NewFile> copy =
            NewFile::Create(*m_parent, base, 0600, NewFile::Existing::Replace);
        if (!copy || !copy->CopyFrom(from, BaseOf(holder)) || !copy->Close()) {
            if (MemberFailed(name, msg::kReasonLinkFailed, errno) == Step::EndRun)
                return false;
        }
    }
    return true;
}

// A link group whose names all came empty is an empty file; names whose
// data was not taken are no copies of anything, and go.
void Extraction::EndLinkGroups()
{
    for (LinkGroups::Unfilled& group : m_linkGroups.EndRun()) {
        if (group.complete) {
            const std::string holder = group.names.front();
            group.names.erase(group.names.begin());
            LinkToHolder(holder, group.names);
            continue;
        }
        for (const std::string& name : group.names)
            if (EnterParentOf(name) && m_parent->Remove(BaseOf(name))) {
                m_report.Unmade();
                m_report.Skipped(name, msg::kReasonLinkTargetMissing);
            }
    }
}

Extraction::Step Extraction::DataFailed(const std::string& name)
{
    ThePlatform().MessageBox(name + ": " + m_family.dataError);
    m_dataFailed = true;
    StopRun(false);
    return Step::EndRun;
}

// A failure of the member alone is listed at the end; one of the target
// itself ends the run with its message, as no later member would fare better.
Extraction::Step Extraction::MemberFailed(const std::string& name, const std::string& what, int error)
{
    if (TargetRefuses(error)) {
        // A directory that could not be made tells no reason of its own.
        if (m_dirs.Top().OnReadOnlyFileSystem())
            error = EROFS;
        ThePlatform().MessageBox(name + msg::kCreateFileFails + ": " + Reason(error));
        StopRun(false);
        return Step::EndRun;
    }
    m_report.Skipped(name, what + ": " + Reason(error));
    return Step::Next;
}

bool Extraction::TargetRefuses(int error) const
{
    if (error == ENOSPC || error == EDQUOT || error == EROFS)
        return true;
    const DirHandle& target = m_dirs.Top();
    if (target.Removed() || target.OnReadOnlyFileSystem())
        return true;
    if (error == EACCES || error == EPERM || error == ENOENT)
        return !target.Writable() || (m_parent && !m_parent->Writable());
    return false;
}

// A sparse file's data goes to its regions, and the rest of it stays holes;
// any other file is one region from its start.
Extraction::Copy Extraction::CopyData(NewFile& file, const ArchiveMember& member)
{
    if (m_buffer.empty())
        m_buffer.resize(kCopyBlock);
    const SparseRegion whole{0, member.dataSize};
    const std::span<const SparseRegion> regions =
        member.sparse ? std::span<const SparseRegion>(member.sparseMap) : std::span(&whole, 1);
    for (const SparseRegion& region : regions) {
        if (member.sparse && !file.SeekTo(region.offset))
            return Copy::WriteFailed;
        if (const Copy copied = CopyRegion(file, region.size); copied != Copy::Done)
            return copied;
    }
    if (member.sparse && !file.SetLength(member.stat.size))
        return Copy::WriteFailed;
    // The read past the end tells whether the data matched its checksum.
    size_t got = 0;
    switch (m_reader.ReadData(m_buffer.data(), m_buffer.size(), got)) {
    case ReadOutcome::Member: return Copy::Done;
    case ReadOutcome::BadChecksum: return Copy::BadChecksum;
    default: return Copy::ReadFailed;
    }
}

// Copies the next `size` bytes of the member's data.
Extraction::Copy Extraction::CopyRegion(NewFile& file, int64_t size)
{
    for (int64_t left = size; left > 0;) {
        size_t got = 0;
        const auto want = static_cast<size_t>(std::min<int64_t>(left, m_buffer.size()));
        if (m_reader.ReadData(m_buffer.data(), want, got) != ReadOutcome::Member || got == 0)
            return Copy::ReadFailed;
        if (!file.Write(m_buffer.data(), got))
            return Copy::WriteFailed;
        left -= static_cast<int64_t>(got);
        m_writtenSinceProgress += static_cast<int64_t>(got);
        ReportProgress();
        if (ThePlatform().CancelRequested())
            return Copy::Stopped;
    }
    return Copy::Done;
}

void Extraction::ReportProgress()
{
    const auto [done, total] = m_reader.Stream().Progress();
    // As often as the bar can show a change, and at least every stride.
    const int64_t stride = std::clamp<int64_t>(total / 1000, 1, kProgressStride);
    if (done - m_lastProgress < stride && m_writtenSinceProgress < kProgressStride)
        return;
    m_lastProgress = done;
    m_writtenSinceProgress = 0;
    ThePlatform().ShowProgress(done, total);
}

// Ends the run, `cancelled` when the user stopped it; false, for the
// caller to return.
bool Extraction::StopRun(bool cancelled)
{
    m_stopped = m_stopped || cancelled;
    return false;
}

void Extraction::Finish()
{
    EndLinkGroups();
    // Each directory after everything below it, since a parent's mode may
    // close it to what comes below: a path sorts after every path it begins.
    // Of two members of one name, the later one is set last.
    std::stable_sort(m_directories.begin(), m_directories.end(),
                     [](const DirectoryState& a, const DirectoryState& b) { return a.path > b.path; });
    for (const DirectoryState& state : m_directories) {
        if (const DirHandle* parent = m_dirs.Reach(ParentOf(state.path), false))
            parent->SetDirectory(BaseOf(state.path), state.mode & 0777 & ~m_umask,
                                 m_doc.m_bRestoreTimes ? std::optional<int64_t>(state.mtime)
                                                       : std::nullopt);
        GiveOwner(state.path, state.owner);
    }
    ThePlatform().SetMessageText(m_report.StatusText(m_stopped));
    if (const std::string summary = m_report.Summary(); !summary.empty())
        ThePlatform().MessageBox(summary);
    if (const std::string owners = m_owners.Problems(); !owners.empty())
        ThePlatform().MessageBox(owners);
}

void RunExtraction(COstrelDoc& doc, const ArchiveFormat& archive, ArchiveStream& stream,
                   const FamilyRules& family)
{
    CListBox& listing = *doc.View()->m_listBox;
    std::vector<int> selected;
    int count = listing.GetCount();
    if (doc.m_bSelectedOnly) {
        if (listing.GetSelCount() <= 0) {
            ThePlatform().MessageBox(msg::kNoFilesSelected);
            return;
        }
        try {
            selected = LinesToRead(listing, doc.m_bVerbose);
        } catch (const std::bad_alloc&) {
            ThePlatform().MessageBox(msg::kOutOfMemory);
            return;
        }
        count = static_cast<int>(selected.size());
    }
    const auto reader = archive.MakeReader(stream);
    const auto [done, total] = stream.Progress();
    ThePlatform().ShowProgress(done, total);  // and its Cancel button
    Extraction run(doc, *reader, archive, family);
    int taken = 0;
    while (taken < count &&
           run.ExtractLine(doc.m_bSelectedOnly ? selected[static_cast<size_t>(taken)] : taken))
        ++taken;
    if (taken == count)
        run.ReadOnForLateData();
    run.Finish();
}

const FamilyRules& RulesOf(const ArchiveFormat& archive)
{
    return archive.family == ARCHIVE_CPIO ? kCpioRules : kTarRules;
}

}  // namespace

int64_t ExtractEveryMember(COstrelDoc& doc, const ArchiveFormat& archive, ArchiveStream& stream)
{
    const auto reader = archive.MakeReader(stream);
    const auto [done, total] = stream.Progress();
    ThePlatform().ShowProgress(done, total);  // and its Cancel button
    Extraction run(doc, *reader, archive, RulesOf(archive));
    while (run.ExtractNext())
        ;
    run.EndWalk();
    run.Finish();
    return run.ExtractedCount();
}

void TarExtract(COstrelDoc& doc, ArchiveStream& stream)
{
    RunExtraction(doc, FormatOfFamily(doc.m_nArchiveType, ARCHIVE_USTAR), stream, kTarRules);
}

void CpioExtract(COstrelDoc& doc, ArchiveStream& stream)
{
    RunExtraction(doc, FormatOfFamily(doc.m_nArchiveType, ARCHIVE_CPIO), stream, kCpioRules);
}

// Every format is of one of the two families.
ExtractOperation ExtractionOf(const ArchiveFormat& format)
{
    return format.family == ARCHIVE_CPIO ? CpioExtract : TarExtract;
}

}  // namespace ostrel
