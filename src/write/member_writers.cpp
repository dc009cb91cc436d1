// The member writers: each gathered file that passes the criteria becomes
// one member, header then data; subdirectories follow, depth first.

#include <algorithm>
#include <array>
#include <optional>

#include "resources/write_resources.h"
#include "archive/cpio_header.h"
#include "archive/ostrel_doc.h"
#include "archive/tar_header.h"
#include "platform/file_services.h"
#include "platform/platform.h"
#include "write/gather.h"
#include "write/write_session.h"

namespace ostrel {

namespace {

// Data is copied in pieces of this size, so that a long file keeps the
// window painted and its progress shown.
constexpr int64_t kCopyPiece = int64_t{64} << 20;

enum class Format { Cpio, Tar };

enum class Outcome { Written, LeftOut, Failed };

// Copies the file's data; on failure the message has been shown.
bool CopyData(ArchiveStream& stream, const InputFile& file, int64_t size,
              const std::string& archive)
{
    for (int64_t done = 0; done < size;) {
        int64_t copied = 0;
        const auto result = stream.CopyFrom(file.Fd(), std::min(size - done, kCopyPiece), copied);
        done += copied;
        if (result == ArchiveStream::Copy::WriteFailed) {
            ReportWriteError(archive);
            return false;
        }
        if (result != ArchiveStream::Copy::Done) {
            ThePlatform().MessageBox(msg::kIoErrorReadingInput);
            return false;
        }
        if (done < size)
            ThePlatform().ShowProgress(done, size);
    }
    return true;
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

Outcome WriteMember(COstrelDoc& doc, ArchiveStream& stream, Format format,
                    const std::string& name, WriteSession& session)
{
    // Gone, or no longer a regular file, since the search found it.
    const auto found = LStatPath(name);
    if (!found || found->kind != FileKind::Regular || session.IsArchive(*found))
        return Outcome::LeftOut;
    const MemberStat criteria = ToMemberStat(*found);
    if (!doc.MatchSize(doc.m_strSize, criteria) || !doc.MatchMtime(doc.m_strMtime, criteria))
        return Outcome::LeftOut;

    const std::string member = session.m_prefix + name;
    ThePlatform().SetMessageText(msg::kWriting + member);
    InputFile file;
    if (!file.Open(name)) {
        ThePlatform().MessageBox(msg::kCantOpenFile + member);
        return Outcome::LeftOut;
    }
    if (session.IsArchive(file.Status()))
        return Outcome::LeftOut;
    MemberStat st = ToMemberStat(file.Status());
    if (format == Format::Cpio) {
        if (member == kCpioTrailerName) {
            ThePlatform().MessageBox(msg::kTrailerNameLeftOut + member);
            return Outcome::LeftOut;
        }
        session.SetCpioIdentity(file.Status(), st);
    }

    // With nothing left in the buffer the header goes to the file whole
    // later, so an archive that stops taking bytes shows here.
    if (!stream.Flush()) {
        ReportWriteError(doc.m_strArchive);
        return Outcome::Failed;
    }
    const BOOL headed = format == Format::Cpio ? doc.CpioWriteHeader(stream, member, st)
                                               : doc.TarWriteHeader(stream, member, st);
    if (!headed)  // its message is shown; a failed stream ends the write
        return stream.Flush() ? Outcome::LeftOut : Outcome::Failed;
    if (!CopyData(stream, file, st.size, doc.m_strArchive))
        return Outcome::Failed;
    if (format == Format::Tar && !PadRecord(stream, st.size, doc.m_strArchive))
        return Outcome::Failed;
    if (doc.m_bWriteLog)
        session.m_log.Added(member);
    return Outcome::Written;
}

BOOL WriteDirectory(COstrelDoc& doc, ArchiveStream& stream, Format format)
{
    // A writer called outside a Write works from where it stands.
    std::optional<WriteSession> own;
    if (!WriteSession::Active())
        own.emplace();
    WriteSession& session = *WriteSession::Active();

    if (GatherFiles(doc.m_strFilePattern)) {
        const std::vector<std::string> names = std::move(g_fileNames);
        g_fileNames.clear();
        for (const std::string& name : names)
            if (WriteMember(doc, stream, format, name, session) == Outcome::Failed)
                return 0;
    }
    if (!doc.m_bDescend)
        return 1;
    for (const DirEntry& dir : FindFiles("", "*.*", kFindDirectories)) {
        CurrentDirSaver here;
        if (!here.Valid() || !EnterDirNoFollow(dir.name))
            continue;
        const size_t prefixLength = session.m_prefix.size();
        session.m_prefix += dir.name + "/";
        const BOOL written =
            format == Format::Cpio ? doc.CpioWriteFiles(stream) : doc.TarWriteFiles(stream);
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

BOOL COstrelDoc::CpioWriteFiles(ArchiveStream& stream)
{
    return WriteDirectory(*this, stream, Format::Cpio);
}

BOOL COstrelDoc::TarWriteFiles(ArchiveStream& stream)
{
    return WriteDirectory(*this, stream, Format::Tar);
}

}  // namespace ostrel
