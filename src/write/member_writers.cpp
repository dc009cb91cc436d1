// The member writers: each gathered file that passes the criteria becomes
// one member, header then data; each subdirectory becomes a member before
// its contents, depth first. Files are seen as they are: a symbolic link is
// stored, never followed.

#include "write/member_writers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "resources/write_resources.h"
#include "archive/archive_format.h"
#include "archive/cpio_header.h"
#include "archive/ostrel_doc.h"
#include "archive/pax_header.h"
#include "archive/tar_header.h"
#include "platform/file_services.h"
#include "platform/platform.h"
#include "write/criteria.h"
#include "write/gather.h"
#include "write/sparse_data.h"
#include "write/write_header.h"
#include "write/write_session.h"

namespace ostrel {

namespace {

// Data is copied in pieces that take about kPieceTime each, so that a long
// file keeps the window painted, its progress shown and Cancel taken: a
// piece takes far longer into compressed data than into a plain file.
constexpr auto kPieceTime = std::chrono::milliseconds(50);
constexpr int64_t kLeastPiece = int64_t{64} << 10;
constexpr int64_t kFirstPiece = int64_t{1} << 20;
constexpr int64_t kLargestPiece = int64_t{64} << 20;

enum class Format { Cpio, Tar };

enum class Outcome { Written, LeftOut, Failed };

std::string Reason(int error) { return std::strerror(error); }

// A file whose data could not be read; `why` says what went wrong.
void ReportReadError(const std::string& member, const std::string& why)
{
    ThePlatform().MessageBox(msg::kIoErrorReadingInput + ": " + member + ": " + why);
}

// Says why a file is not in the archive, and logs it.
Outcome LeaveOut(const COstrelDoc& doc, WriteSession& session, const std::string& message)
{
    ThePlatform().MessageBox(message);
    if (doc.m_bWriteLog)
        session.m_log.LeftOut(message);
    return Outcome::LeftOut;
}

// Copies the file's data; on failure the message has been shown, unless
// the user stopped the Write or its archive went.
bool CopyData(ArchiveStream& stream, const InputFile& file, int64_t size, WriteSession& session,
              const std::string& archive, const std::string& member)
{
    int64_t piece = kFirstPiece;
    for (int64_t done = 0; done < size;) {
        int64_t copied = 0;
        const auto start = std::chrono::steady_clock::now();
        const auto result = stream.CopyFrom(file.Fd(), std::min(size - done, piece), copied);
        const auto took = std::chrono::steady_clock::now() - start;
        if (took > kPieceTime)
            piece = std::max(piece / 2, kLeastPiece);
        else if (took < kPieceTime / 4)
            piece = std::min(piece * 2, kLargestPiece);
        done += copied;
        if (result == ArchiveStream::Copy::WriteFailed) {
            ReportWriteError(archive);
            return false;
        }
        if (result != ArchiveStream::Copy::Done) {
            const std::string why =
                result == ArchiveStream::Copy::SourceEnded ? msg::kShorterThanItsSize : Reason(errno);
            ReportReadError(member, why);
            return false;
        }
        if (done < size) {
            ThePlatform().ShowProgress(done, size);
            // The Write stops; it is undone.
            if (ThePlatform().CancelRequested() || session.ArchiveGone())
                return false;
        }
    }
    return true;
}

// The data of a file with holes: the map, then each region's bytes.
bool CopySparseData(ArchiveStream& stream, const InputFile& file, const std::vector<SparseRegion>& regions,
                    WriteSession& session, const std::string& archive, const std::string& member)
{
    const std::string map = SparseMapData(regions);
    if (!stream.Write(map.data(), map.size())) {
        ReportWriteError(archive);
        return false;
    }
    for (const SparseRegion& region : regions) {
        if (region.size == 0)
            continue;
        if (!SeekInput(file.Fd(), region.offset)) {
            ReportReadError(member, Reason(errno));
            return false;
        }
        if (!CopyData(stream, file, region.size, session, archive, member))
            return false;
    }
    return true;
}

// Keeps the window answering, and its Cancel button, between small
// members; true when the user has asked the Write to stop, or its archive
// has gone.
constexpr int kProgressEvery = 16;

bool StopAsked(WriteSession& session)
{
    if (++session.m_members % kProgressEvery == 0)
        ThePlatform().ShowProgress(session.m_members, 0);
    return ThePlatform().CancelRequested() || session.ArchiveGone();
}

// Tar data ends with zeros up to the record's end.
bool PadRecord(ArchiveStream& stream, int64_t size, const std::string& archive)
{
    static const std::array<unsigned char, kTarRecordSize> zeros{};
    const size_t used = static_cast<size_t>(size % static_cast<int64_t>(kTarRecordSize));
    if (used == 0 || stream.Write(zeros.data(), kTarRecordSize - used))
        return true;
    ReportWriteError(archive);
    return false;
}

// The kind as the log names it; empty for a regular file.
std::string KindText(const MemberEntry& entry)
{
    switch (entry.kind) {
    case EntryKind::File: break;
    case EntryKind::Directory: return kKindDirectory;
    case EntryKind::Symlink: return kKindSymlink + entry.link;
    case EntryKind::HardLink: return kKindHardLink + entry.link;
    case EntryKind::Fifo: return kKindFifo;
    }
    return "";
}

// More than the header of any format takes: besides the names, which a pax
// header or GNU tar's long-name records hold, those records' other fields
// and padding and the headers fit in six tar records.
size_t HeaderRoom(const MemberEntry& entry)
{
    return 6 * kTarRecordSize + entry.name.size() + entry.link.size() + entry.uname.size() +
           entry.gname.size();
}

class MemberWriter {
public:
    MemberWriter(COstrelDoc& doc, ArchiveStream& stream, Format format, WriteSession& session)
        : m_doc(doc), m_stream(stream), m_format(format), m_session(session)
    {
    }

    // A gathered name of the current directory: any kind but a directory.
    // What the search saw as a regular file is opened at once; the status
    // of what was opened tells the rest.
    Outcome WriteName(const std::string& name, bool regular)
    {
        if (regular) {
            InputFile file;
            if (file.Open(name))
                return WriteOpenFile(file, m_session.m_prefix + name);
            // Gone since the search found it: nothing to store.
            if (errno == ENOENT)
                return Outcome::LeftOut;
        }
        const auto found = LStatPath(name);
        if (!found || m_session.IsArchive(*found) || !Passes(*found))
            return Outcome::LeftOut;
        const std::string member = m_session.m_prefix + name;
        if (found->kind == FileKind::Regular)
            return WriteFile(name, member);
        ThePlatform().SetMessageText(msg::kWriting + member);
        MemberEntry entry = EntryOf(member, *found);
        switch (found->mode & kModeTypeMask) {
        case kModeSymlink: {
            const auto target = ReadLinkTarget(name);
            if (!target)
                return LeaveOut(m_doc, m_session, msg::kCantReadLink + member + ": " + Reason(errno));
            entry.kind = EntryKind::Symlink;
            entry.link = *target;
            return WriteHeaderOnly(entry, *found);
        }
        case kModeFifo:
            entry.kind = EntryKind::Fifo;
            return WriteHeaderOnly(entry, *found);
        case kModeDirectory: return Outcome::LeftOut;  // met again while descending
        case kModeSocket: return LeaveOut(m_doc, m_session, msg::kSocketLeftOut + member);
        default: return LeaveOut(m_doc, m_session, msg::kDeviceLeftOut + member);
        }
    }

    // A subdirectory, before its contents, when it passes the patterns and
    // the criteria as a file would.
    Outcome WriteDirectory(const std::string& name)
    {
        const auto found = LStatPath(name);
        if (!found || found->kind != FileKind::Directory || !MatchesPatterns(name) || !Passes(*found))
            return Outcome::LeftOut;
        const std::string member = m_session.m_prefix + name;
        ThePlatform().SetMessageText(msg::kWriting + member);
        MemberEntry entry = EntryOf(member, *found);
        entry.kind = EntryKind::Directory;
        return WriteHeaderOnly(entry, *found);
    }

private:
    bool Passes(const FileStatus& status)
    {
        const MemberStat criteria = ToMemberStat(status);
        return MatchSize(m_doc.m_strSize, criteria) && MatchMtime(m_doc.m_strMtime, criteria);
    }

    bool MatchesPatterns(const std::string& name) const
    {
        const auto patterns = SplitPatterns(m_doc.m_strFilePattern);
        return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
            return !pattern.empty() && MatchDosPattern(pattern, name);
        });
    }

    MemberEntry EntryOf(const std::string& member, const FileStatus& status)
    {
        MemberEntry entry;
        entry.name = member;
        entry.stat = ToMemberStat(status);
        if (m_format == Format::Tar) {
            entry.uname = m_session.m_owners.User(status.uid);
            entry.gname = m_session.m_owners.Group(status.gid);
        } else {
            m_session.SetCpioIdentity(status, entry.stat);
        }
        return entry;
    }

    Outcome WriteFile(const std::string& name, const std::string& member)
    {
        InputFile file;
        if (!file.Open(name))
            return LeaveOut(m_doc, m_session, msg::kCantOpenFile + member + ": " + Reason(errno));
        return WriteOpenFile(file, member);
    }

    // The status is that of what was opened, in case the file changed
    // since it was found.
    Outcome WriteOpenFile(const InputFile& file, const std::string& member)
    {
        if (m_session.IsArchive(file.Status()) || !Passes(file.Status()))
            return Outcome::LeftOut;
        ThePlatform().SetMessageText(msg::kWriting + member);
        MemberEntry entry = EntryOf(member, file.Status());
        if (m_format == Format::Tar) {
            // Another name of a file already stored: the data is there once.
            if (const std::string* first = m_session.FirstLink(file.Status())) {
                entry.kind = EntryKind::HardLink;
                entry.link = *first;
                return WriteHeaderOnly(entry, file.Status());
            }
        }
        // Pax holds a file's holes; the other formats store them as zeros.
        if (m_doc.m_nArchiveType == ARCHIVE_PAX)
            entry.sparse = DataRegions(file.Fd(), entry.stat.size);
        const Outcome headed = WriteHeader(entry);
        if (headed != Outcome::Written)
            return headed;
        const bool copied =
            entry.sparse.empty()
                ? CopyData(m_stream, file, entry.stat.size, m_session, m_doc.m_strArchive, entry.name)
                : CopySparseData(m_stream, file, entry.sparse, m_session, m_doc.m_strArchive, entry.name);
        if (!copied)
            return Outcome::Failed;
        const int64_t stored = entry.sparse.empty() ? entry.stat.size : SparseStoredSize(entry.sparse);
        if (m_format == Format::Tar && !PadRecord(m_stream, stored, m_doc.m_strArchive))
            return Outcome::Failed;
        Logged(entry, file.Status());
        return Outcome::Written;
    }

    Outcome WriteHeaderOnly(const MemberEntry& entry, const FileStatus& status)
    {
        const Outcome headed = WriteHeader(entry);
        if (headed == Outcome::Written)
            Logged(entry, status);
        return headed;
    }

    Outcome WriteHeader(const MemberEntry& entry)
    {
        if (m_format == Format::Cpio && entry.name == kCpioTrailerName)
            return LeaveOut(m_doc, m_session, msg::kTrailerNameLeftOut + entry.name);
        // With room for it in the buffer the header goes to the file whole
        // later, so an archive that stops taking bytes shows here.
        if (!m_stream.MakeRoom(HeaderRoom(entry))) {
            ReportWriteError(m_doc.m_strArchive);
            return Outcome::Failed;
        }
        std::string refusal;
        const BOOL headed = m_format == Format::Cpio
                                ? CpioWriteHeader(m_stream, entry, &refusal)
                                : TarWriteHeader(m_doc.m_nArchiveType, m_stream, entry, &refusal);
        if (headed)
            return Outcome::Written;
        // Its message is shown; a failed stream ends the write.
        if (!m_stream.Flush())
            return Outcome::Failed;
        if (m_doc.m_bWriteLog)
            m_session.m_log.LeftOut(refusal);
        return Outcome::LeftOut;
    }

    void Logged(const MemberEntry& entry, const FileStatus& status)
    {
        if (entry.kind == EntryKind::File)
            m_session.NoteLinked(status, entry.name);
        if (!m_doc.m_bWriteLog)
            return;
        const std::string kind = KindText(entry);
        if (kind.empty())
            m_session.m_log.Added(entry.name);
        else
            m_session.m_log.Added(entry.name, kind);
    }

    COstrelDoc& m_doc;
    ArchiveStream& m_stream;
    const Format m_format;
    WriteSession& m_session;
};

BOOL WriteDirectory(COstrelDoc& doc, ArchiveStream& stream, Format format)
{
    // A writer called outside a Write works from where it stands.
    std::optional<WriteSession> own;
    if (!WriteSession::Active())
        own.emplace();
    WriteSession& session = *WriteSession::Active();
    MemberWriter writer(doc, stream, format, session);

    // The files named on the command line stand in for the Files text's
    // matches at the top; below them every file is taken.
    const bool named = session.m_prefix.empty() && !doc.m_namedSources.empty();
    std::vector<std::string> names, directories;
    std::vector<bool> regular;
    if (named) {
        for (const std::string& name : doc.m_namedSources) {
            const auto found = LStatPath(name);
            (found && found->kind == FileKind::Directory ? directories : names).push_back(name);
        }
        regular.resize(names.size());
    } else if (GatherFiles(doc.m_strFilePattern)) {
        names = std::move(g_fileNames);
        regular = std::move(g_fileIsRegular);
        g_fileNames.clear();
        g_fileIsRegular.clear();
    }
    for (size_t i = 0; i < names.size(); ++i)
        if (writer.WriteName(names[i], regular[i]) == Outcome::Failed || StopAsked(session))
            return 0;
    if (!doc.m_bDescend)
        return 1;
    if (!named)
        for (const DirEntry& dir : FindFiles("", "*.*", kFindDirectories | kFindHidden | kFindNamesOnly))
            directories.push_back(dir.name);
    for (const std::string& name : directories) {
        const DirEntry dir{name};
        CurrentDirSaver here;
        if (!here.Valid())
            continue;
        if (writer.WriteDirectory(dir.name) == Outcome::Failed || StopAsked(session))
            return 0;
        if (!EnterDirNoFollow(dir.name)) {
            LeaveOut(doc, session, msg::WithPath(msg::kCantEnterDirectory, session.m_prefix + dir.name) +
                                       Reason(errno));
            continue;
        }
        const size_t prefixLength = session.m_prefix.size();
        session.m_prefix += dir.name + "/";
        const BOOL written =
            format == Format::Cpio ? CpioWriteFiles(doc, stream) : TarWriteFiles(doc, stream);
        session.m_prefix.resize(prefixLength);
        if (!written)
            return 0;
        if (!here.Restore()) {
            ThePlatform().MessageBox(msg::kCantAccessDirectory);
            return 0;
        }
    }
    return 1;
}

}  // namespace

BOOL CpioWriteFiles(COstrelDoc& doc, ArchiveStream& stream)
{
    return WriteDirectory(doc, stream, Format::Cpio);
}

BOOL TarWriteFiles(COstrelDoc& doc, ArchiveStream& stream)
{
    return WriteDirectory(doc, stream, Format::Tar);
}

// Every format is of one of the two families.
WriteFilesOperation WriterOf(const ArchiveFormat& format)
{
    return format.family == ARCHIVE_CPIO ? CpioWriteFiles : TarWriteFiles;
}

}  // namespace ostrel
