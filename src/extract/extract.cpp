// The extraction engine: walks the archive with the member reader of its
// format, takes the members whose listing lines were chosen, and writes them
// below the current directory. Tar and cpio differ only in how a member's
// kind is told and in their messages.

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/member_reader.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "archive/reading_voice.h"
#include "archive/tar_extensions.h"
#include "archive/tar_header.h"
#include "extract/read_command.h"
#include "platform/file_services.h"
#include "platform/listbox.h"
#include "platform/platform.h"
#include "resources/read_resources.h"
#include "resources/resources.h"

namespace ostrel {

namespace {

// Data is copied in blocks of whole 512-byte pieces, so a member cut short
// leaves the same bytes as a copy piece by piece would.
constexpr size_t kPiece = 512;
constexpr size_t kCopyBlock = 512 * 1024;
// How far the stream moves between two progress reports.
constexpr int64_t kProgressStride = 4 * 1024 * 1024;

enum class Kind { Directory, File, Pass, Abandon };

struct Format {
    const std::string& headerError;
    const std::string& dataError;
    // What to do with a member, its name mapped; may ask the user.
    Kind (*classify)(COstrelDoc& doc, const ArchiveMember& member, ReadOutcome outcome,
                     const std::string& mappedName);
};

Kind ClassifyTar(COstrelDoc& doc, const ArchiveMember& member, ReadOutcome outcome,
                 const std::string& mappedName)
{
    const bool directory = doc.m_nArchiveType != ARCHIVE_TAR
                               ? member.typeFlag == kTarTypeDirectory || member.typeFlag == kTarTypeGnuDumpDir
                               : !mappedName.empty() && mappedName.back() == '/';
    if (directory)
        return Kind::Directory;
    if (member.typeFlag != kTarTypeRegular && member.typeFlag != 0)
        return Kind::Pass;
    if (outcome == ReadOutcome::BadChecksum) {
        switch (ThePlatform().MessageBox(msg::ChecksumQuestion(mappedName), MsgType::YesNoCancel)) {
        case IDYES: return Kind::File;
        case IDNO: return Kind::Pass;
        default: return Kind::Abandon;
        }
    }
    return Kind::File;
}

// Single bits of the mode, not its type field: a device or socket counts as
// a directory, a symbolic link as a file holding its target.
Kind ClassifyCpio(COstrelDoc&, const ArchiveMember& member, ReadOutcome, const std::string&)
{
    if (member.stat.mode & kModeDirectory)
        return Kind::Directory;
    if (!(member.stat.mode & kModeRegular))
        return Kind::Pass;
    return Kind::File;
}

const Format kTarFormat{msg::kIoErrorTarHeader, msg::kIoErrorTarFile, ClassifyTar};
const Format kCpioFormat{msg::kIoErrorCpioHeader, msg::kIoErrorCpioFile, ClassifyCpio};

class Extraction {
public:
    Extraction(COstrelDoc& doc, MemberReader& reader, const ArchiveFormat& archive, const Format& format)
        : m_doc(doc), m_reader(reader), m_archive(archive), m_format(format), m_target(DirHandle::Current())
    {
    }

    // Reads up to the member of listing line `index` and extracts it; false
    // when the run has ended.
    bool Take(int index);

private:
    bool Reach(int index, ArchiveMember& member, ReadOutcome& outcome);
    bool ExtractFile(std::string name, const ArchiveMember& member);
    enum class Copy { Done, ReadFailed, WriteFailed, BadChecksum };
    Copy CopyData(NewFile& file, const ArchiveMember& member);
    Copy CopyRegion(NewFile& file, int64_t size);
    std::optional<NewFile> Create(const std::string& name);
    void ReportProgress();
    bool Finish()
    {
        ThePlatform().SetMessageText(msg::kFinished);
        return false;
    }

    COstrelDoc& m_doc;
    MemberReader& m_reader;
    const ArchiveFormat& m_archive;
    const Format& m_format;
    DirHandle m_target;
    CRenameDlg m_rename;
    std::vector<unsigned char> m_buffer;
    int64_t m_lastProgress = 0;
    // The directory of the last file made, held open: members come grouped
    // by directory.
    std::string m_parentPath;
    DirHandle m_parent;
};

bool Extraction::Take(int index)
{
    ArchiveMember member;
    ReadOutcome outcome;
    if (!Reach(index, member, outcome))
        return false;
    std::string name = member.name;
    m_doc.MapMemberPath(name);
    switch (m_format.classify(m_doc, member, outcome, name)) {
    case Kind::Directory: m_doc.MakeMemberDirectories(name); return true;
    case Kind::Pass: return true;
    case Kind::Abandon: return Finish();
    case Kind::File: break;
    }
    const bool goOn = ExtractFile(std::move(name), member);
    ReportProgress();
    return goOn;
}

// The members before it are passed whole by the reader, which steps over
// every member by one rule, as the listing did.
bool Extraction::Reach(int index, ArchiveMember& member, ReadOutcome& outcome)
{
    do {
        outcome = m_reader.Next(member);
        const PassStep step = StepFor(ReadingPass::Extraction, outcome, m_reader.Cut(), m_archive, 0, {});
        if (!step.takesMember) {
            ThePlatform().MessageBox(step.message);
            return false;
        }
    } while (m_doc.m_nNextMember++ < index);
    return true;
}

bool Extraction::ExtractFile(std::string name, const ArchiveMember& member)
{
    if (m_doc.m_bRenameInteractively) {
        m_rename.m_strFrom = name;
        m_rename.m_strTo.clear();
        if (m_rename.DoModal() != IDOK)
            return Finish();
        if (m_rename.m_strTo.empty())
            return true;
        if (m_rename.m_strTo != ".")
            name = m_rename.m_strTo;
    }
    if (m_doc.m_bNoOverwrite && PathExists(name))
        return true;
    if (m_doc.m_bIgnoreOlder) {
        if (auto existing = StatPath(name); existing && member.stat.mtime < existing->mtime)
            return true;
    }
    if (const size_t slash = name.rfind('/'); slash != std::string::npos)
        m_doc.MakeMemberDirectories(name.substr(0, slash));
    std::optional<NewFile> file = Create(name);
    if (!file) {
        // A disk that is full or read-only takes no later member either:
        // the run ends at the first file it refuses.
        const int error = errno;
        ThePlatform().MessageBox(name + msg::kCreateFileFails);
        const bool diskRefuses = error == ENOSPC || error == EDQUOT || m_target.OnReadOnlyFileSystem();
        return diskRefuses ? Finish() : true;
    }
    ThePlatform().SetMessageText(msg::kReading + name);
    switch (CopyData(*file, member)) {
    case Copy::Done: break;
    case Copy::BadChecksum: ThePlatform().MessageBox(name + msg::kDataChecksumError); break;
    case Copy::ReadFailed:
        ThePlatform().MessageBox(m_format.dataError);
        return Finish();
    case Copy::WriteFailed:
        ThePlatform().MessageBox(name + msg::kWriteFileFails);
        return Finish();
    }
    if (m_doc.m_bRestoreTimes)
        file->SetTimes(member.stat.mtime, member.stat.mtime);
    if (!(member.stat.mode & 0200))
        file->SetReadOnly();
    if (!file->Close()) {
        ThePlatform().MessageBox(name + msg::kWriteFileFails);
        return Finish();
    }
    return true;
}

// Reached from the target one real directory at a time, so that no link in
// the target leads a member out of it. A member named as the archive is
// never written over it: the members still to come would be lost with it.
std::optional<NewFile> Extraction::Create(const std::string& name)
{
    const size_t slash = name.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    if (!m_parent.Valid() || parent != m_parentPath) {
        m_parent = m_target.Walk(parent);
        m_parentPath = parent;
    }
    return NewFile::Create(m_parent, name.substr(parent.size()), &m_reader.Stream().Identity());
}

// A sparse file's data goes to its regions, and the rest of it stays holes;
// any other file is one region from its start.
Extraction::Copy Extraction::CopyData(NewFile& file, const ArchiveMember& member)
{
    if (m_buffer.empty())
        m_buffer.resize(kCopyBlock);
    const std::vector<SparseRegion> whole = {{0, member.dataSize}};
    for (const SparseRegion& region : member.sparse ? member.sparseMap : whole) {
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
        if (m_reader.ReadData(m_buffer.data(), want, got) != ReadOutcome::Member) {
            // What arrived in whole pieces is kept.
            const size_t whole = got - got % kPiece;
            return file.Write(m_buffer.data(), whole) ? Copy::ReadFailed : Copy::WriteFailed;
        }
        if (!file.Write(m_buffer.data(), got))
            return Copy::WriteFailed;
        left -= static_cast<int64_t>(got);
        ReportProgress();
    }
    return Copy::Done;
}

void Extraction::ReportProgress()
{
    const auto [done, total] = m_reader.Stream().Progress();
    if (done - m_lastProgress < kProgressStride)
        return;
    m_lastProgress = done;
    ThePlatform().ShowProgress(done, total);
}

void RunExtraction(COstrelDoc& doc, const ArchiveFormat& archive, ArchiveStream& stream,
                   const Format& format)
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
            selected = listing.GetSelItems();
        } catch (const std::bad_alloc&) {
            ThePlatform().MessageBox(msg::kOutOfMemory);
            return;
        }
        count = static_cast<int>(selected.size());
    }
    const auto reader = archive.MakeReader(stream);
    Extraction run(doc, *reader, archive, format);
    for (int i = 0; i < count; ++i)
        if (!run.Take(doc.m_bSelectedOnly ? selected[static_cast<size_t>(i)] : i))
            return;
    ThePlatform().SetMessageText(msg::kFinished);
}

}  // namespace

void COstrelDoc::TarExtract(ArchiveStream& stream)
{
    RunExtraction(*this, FormatOfFamily(m_nArchiveType, ARCHIVE_USTAR), stream, kTarFormat);
}

void COstrelDoc::CpioExtract(ArchiveStream& stream)
{
    RunExtraction(*this, FormatOfFamily(m_nArchiveType, ARCHIVE_CPIO), stream, kCpioFormat);
}

}  // namespace ostrel
