// The Write command: asks for the options, opens or makes the archive,
// runs the member writer of its format, ends the archive and lists it
// afresh. A Write that fails leaves the archive as it was.

#include <memory>

#include "resources/resources.h"
#include "resources/write_resources.h"
#include "archive/cpio_header.h"
#include "archive/member_reader.h"
#include "archive/ostrel_doc.h"
#include "archive/tar_header.h"
#include "platform/clock.h"
#include "platform/file_services.h"
#include "platform/platform.h"
#include "write/archive_file.h"
#include "write/write_dialog.h"
#include "write/write_session.h"

namespace ostrel {

namespace {

// The bytes that end an archive: two zero records, or the cpio trailer.
std::string EndRecords(int16_t type)
{
    return type == ARCHIVE_CPIO ? CpioTrailer() : std::string(2 * kTarRecordSize, '\0');
}

// Where Append puts the first new member: the start of the end record or
// trailer, or the end of a file that stops where a header would begin.
// Nothing, with the message shown, when the archive has no sound end.
std::optional<int64_t> FindArchiveEnd(ArchiveStream& stream, const ArchiveFormat& format,
                                      const std::string& path)
{
    const auto reader = format.MakeReader(stream);
    ArchiveMember member;
    for (;;) {
        ReadOutcome outcome = reader->SkipRest();
        const int64_t here = stream.Tell();
        if (outcome == ReadOutcome::Member)
            outcome = reader->Next(member);
        switch (outcome) {
        case ReadOutcome::Member:
        case ReadOutcome::BadChecksum: continue;
        case ReadOutcome::End:
        case ReadOutcome::EndOfFile: return here;
        case ReadOutcome::CutShort:
            ThePlatform().MessageBox(msg::WithPath(msg::kAppendCutShort, path));
            return std::nullopt;
        case ReadOutcome::Corrupt:
            ThePlatform().MessageBox(msg::WithPath(msg::kAppendCorrupt, path));
            return std::nullopt;
        case ReadOutcome::ReadError:
            ThePlatform().MessageBox(msg::WithPath(msg::kAppendReadError, path));
            return std::nullopt;
        }
    }
}

// Whether the file holds anything but the end of an archive: a Write that
// adds nothing removes only an archive without members. Anything that
// cannot be read counts as members.
bool HasMembers(const std::string& path, const ArchiveFormat& format)
{
    auto stream = ArchiveStream::Open(path, ArchiveStream::Mode::Read, format.bufferSize);
    if (!stream)
        return PathExists(path);
    ArchiveMember member;
    const ReadOutcome first = format.MakeReader(*stream)->Next(member);
    return first != ReadOutcome::End && first != ReadOutcome::EndOfFile;
}

void RemoveIfEmpty(const std::string& path)
{
    if (const auto status = StatPath(path); status && status->size == 0)
        RemoveFile(path);
}

void NoteArchive(WriteSession& session, const std::string& path)
{
    if (const auto status = StatPath(path))
        session.m_archives.push_back(IdentityOf(*status));
}

// A new archive, made beside the file it is to replace.
std::unique_ptr<ArchiveStream> CreateBeside(const std::string& path, const ArchiveFormat& format,
                                            ReplacementFile& replacement, WriteSession& session)
{
    std::unique_ptr<ArchiveStream> stream;
    if (replacement.Create(path))
        stream = ArchiveStream::Open(replacement.Path(), ArchiveStream::Mode::ReadWrite,
                                     format.bufferSize);
    if (!stream) {
        ThePlatform().MessageBox(msg::kCantCreate + path);
        return nullptr;
    }
    NoteArchive(session, path);
    NoteArchive(session, replacement.Path());
    return stream;
}

// The archive as it was listed, at the end of its members.
std::unique_ptr<ArchiveStream> OpenAtEnd(COstrelDoc& doc, const ArchiveFormat& format,
                                         AppendUndo& undo, WriteSession& session)
{
    // A read-only archive is not written, also by root, as on DOS.
    if (IsReadOnly(doc.m_strArchive)) {
        ThePlatform().MessageBox(msg::CantOpen(doc.m_strArchive));
        return nullptr;
    }
    auto stream = doc.OpenListedArchive(ArchiveStream::Mode::ReadWrite);
    if (!stream)
        return nullptr;
    const auto end = FindArchiveEnd(*stream, format, doc.m_strArchive);
    if (!end)
        return nullptr;
    if (!undo.Save(doc.m_strArchive, *end) || !stream->Seek(*end)) {
        ThePlatform().MessageBox(msg::WithPath(msg::kAppendReadError, doc.m_strArchive));
        return nullptr;
    }
    NoteArchive(session, doc.m_strArchive);
    return stream;
}

// The source directory as typed, less one trailing "/" unless it is "/".
std::string NormalDirectory(std::string directory)
{
    if (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

}  // namespace

void COstrelDoc::OnWrite(const std::function<bool(std::string& directory)>& browse)
{
    const auto saved = GetCurrentDir();
    CWriteDlg dialog(browse);
    for (;;) {
        dialog.m_strDirectory = GetCurrentDir().value_or("");
        dialog.m_strFilePattern = "*.*";
        dialog.m_bDescend = 1;
        dialog.m_nFormat = m_nArchiveType;
        dialog.m_nAction = 0;
        dialog.m_strMtime = "Any";
        dialog.m_strSize = "Any";
        dialog.m_bWriteLog = 1;
        if (dialog.DoModal() != IDOK) {
            // Nothing is written: what New made goes again.
            if (m_newArchive == NewArchive::MadeEmpty || m_newArchive == NewArchive::None)
                RemoveIfEmpty(m_strArchive);
            if (m_newArchive != NewArchive::None)
                OnCloseArchive();
            return;
        }
        m_strDirectory = NormalDirectory(dialog.m_strDirectory);
        m_strFilePattern = dialog.m_strFilePattern;
        m_bDescend = dialog.m_bDescend;
        m_bAppend = dialog.m_nAction == 1 ? 1 : 0;
        m_strMtime = dialog.m_strMtime;
        m_strSize = dialog.m_strSize;
        m_bWriteLog = dialog.m_bWriteLog;
        if (ChangeDir(m_strDirectory))
            break;
        ThePlatform().MessageBox(msg::kCantAccessDirectory);
    }

    // The new archive of a New, and every Create, is written beside the
    // file at the path; the format a Create chose holds once it is in place.
    const bool pending = m_newArchive != NewArchive::None;
    const bool fresh = pending || !m_bAppend;
    const int16_t oldType = m_nArchiveType;
    if (!m_bAppend)
        m_nArchiveType = static_cast<int16_t>(dialog.m_nFormat);

    const ArchiveFormat* format = FindFormat(m_nArchiveType);
    if (!format) {
        ThePlatform().MessageBox(msg::kUnknownArchiveTypeCommand);
        m_nArchiveType = oldType;
        return;
    }
    WriteSession session;
    ReplacementFile replacement;
    AppendUndo undo;
    auto stream = fresh ? CreateBeside(m_strArchive, *format, replacement, session)
                        : OpenAtEnd(*this, *format, undo, session);
    if (!stream) {
        m_nArchiveType = oldType;
        return;
    }
    if (m_bWriteLog && !session.m_log.Start(m_strArchive, Now())) {
        ThePlatform().MessageBox(msg::kCantOpenLog);
        m_bWriteLog = 0;
    }

    BOOL written = 0;
    int64_t end = 0;
    bool removed = false;
    {
        CWaitCursor wait;
        written = format->type == ARCHIVE_CPIO ? CpioWriteFiles(*stream) : TarWriteFiles(*stream);
        // A writer that failed has shown why.
        const BOOL membersWritten = written;
        end = stream->Tell();
        if (written && end > 0) {
            const std::string records = EndRecords(m_nArchiveType);
            written = stream->Write(records.data(), records.size()) ? 1 : 0;
        }
        session.m_log.Close();
        if (written)
            written = stream->Close() ? 1 : 0;
        if (membersWritten && !written)
            ReportWriteError(m_strArchive);
        stream.reset();

        if (written && end == 0) {
            ThePlatform().MessageBox(msg::kNoFilesWritten);
            m_nArchiveType = oldType;
            const ArchiveFormat* oldFormat = FindFormat(oldType);
            if (!pending && oldFormat && !HasMembers(m_strArchive, *oldFormat))
                removed = RemoveFile(m_strArchive);
        } else if (written && fresh && !replacement.Commit()) {
            ReportWriteError(m_strArchive);
            written = 0;
        }
        if (!written) {
            m_nArchiveType = oldType;
            if (!fresh && !undo.Restore())
                ThePlatform().MessageBox(msg::WithPath(msg::kCantRestore, m_strArchive));
        }
        ThePlatform().EndProgress();
    }
    ThePlatform().SetMessageText(msg::kFinished);
    ClearListing();
    if (saved)
        ChangeDir(*saved);

    if (pending && (!written || end == 0)) {
        // The file New found stays as it was; one New made goes again.
        if (m_newArchive == NewArchive::MadeEmpty)
            RemoveIfEmpty(m_strArchive);
        OnCloseArchive();
        return;
    }
    m_newArchive = NewArchive::None;
    if (!removed)
        ListArchive();
}

}  // namespace ostrel
