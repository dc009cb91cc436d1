// The Write command: asks for the options, opens or makes the archive,
// runs the member writer of its format, ends the archive and lists it
// afresh. A Write that fails leaves the archive as it was.

#include "write/write_command.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "resources/resources.h"
#include "resources/write_resources.h"
#include "archive/cpio_header.h"
#include "archive/member_reader.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "archive/reading_voice.h"
#include "archive/tar_header.h"
#include "platform/clock.h"
#include "platform/file_services.h"
#include "platform/platform.h"
#include "stream/compression.h"
#include "write/archive_file.h"
#include "write/member_writers.h"
#include "write/rewrite.h"
#include "write/write_dialog.h"
#include "write/write_session.h"

namespace ostrel {

namespace {

// Where Append puts the first new member: the start of the end record or
// trailer, or the end of a file that stops where a header would begin.
// Nothing, with the message shown, when the archive has no sound end or a
// damaged header. The cpio numbers of the new members follow those of the
// old ones.
std::optional<int64_t> FindArchiveEnd(ArchiveStream& stream, const ArchiveFormat& format,
                                      const std::string& path, WriteSession& session)
{
    const auto reader = format.MakeReader(stream);
    ArchiveMember member;
    for (;;) {
        ReadOutcome outcome = reader->SkipRest();
        const int64_t here = stream.Tell();
        if (outcome == ReadOutcome::Member)
            outcome = reader->Next(member);
        const PassStep step = StepFor(ReadingPass::Append, outcome, reader->Cut(), format, 0, path);
        if (step.takesMember) {
            session.NoteCpioNumber(CpioNumberOf(member.stat));
            continue;
        }
        if (step.message.empty())
            return here;
        ThePlatform().MessageBox(step.message);
        return std::nullopt;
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

// A New whose Write made no archive: the file New found stays as it was,
// one New made goes again, and no archive is left open.
// `openBefore`: the archive that was open before a Create went to another
// name; it is opened again.
void AbandonNewArchive(COstrelDoc& doc, const std::string& openBefore = {})
{
    if (doc.m_newArchive == COstrelDoc::NewArchive::MadeEmpty)
        RemoveIfEmpty(doc.m_strArchive);
    doc.OnCloseArchive();
    if (!openBefore.empty() && doc.OnOpenDocument(openBefore)) {
        doc.SetPathName(openBefore);
        if (doc.View())
            doc.View()->OnInitialUpdate();
    }
}

// The archive as it was listed, at the end of its members.
std::unique_ptr<ArchiveStream> OpenAtEnd(COstrelDoc& doc, const ArchiveFormat& format,
                                         AppendUndo& undo, WriteSession& session)
{
    // A read-only archive is not written, also by root, as on DOS.
    if (IsReadOnly(doc.m_strArchive)) {
        ThePlatform().MessageBox(msg::CantOpen(doc.m_strArchive, EACCES));
        return nullptr;
    }
    auto stream = doc.OpenListedArchive(ArchiveStream::Mode::ReadWrite);
    if (!stream)
        return nullptr;
    // The file is the one listed: its listing found where its members end.
    std::optional<int64_t> end;
    if (const auto& listed = doc.ListedEnd()) {
        end = listed->at;
        session.NoteCpioNumber(listed->lastCpioNumber);
    } else {
        end = FindArchiveEnd(*stream, format, doc.m_strArchive, session);
    }
    if (!end)
        return nullptr;
    if (!undo.Save(doc.m_strArchive, *end) || !stream->Seek(*end)) {
        const bool busy = errno == EBUSY;
        ThePlatform().MessageBox(
            msg::WithPath(busy ? msg::kAppendInUse : msg::kAppendReadError, doc.m_strArchive));
        return nullptr;
    }
    // The Append is complete only once its bytes are on the disk: they go
    // there while it runs rather than all at its end.
    stream->WriteOutAsWritten();
    session.WatchArchive(doc.m_strArchive, {stream->Identity().dev, stream->Identity().ino});
    NoteArchive(session, doc.m_strArchive);
    NoteArchive(session, undo.JournalFile());
    return stream;
}

// The source directory as typed, less one trailing "/" unless it is "/".
std::string NormalDirectory(std::string directory)
{
    if (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

// A Create over the open archive puts a new one in its place: when the
// listing shows members, the user says so first.
bool ReplaceAgreed(COstrelDoc& doc)
{
    if (doc.m_bAppend || doc.m_newArchive != COstrelDoc::NewArchive::None)
        return true;
    const CListBox* listing = doc.View() ? doc.View()->m_listBox : nullptr;
    const int members = listing ? listing->GetCount() : 0;
    return members == 0 ||
           ThePlatform().MessageBox(msg::ReplaceMembers(members, doc.m_strArchive),
                                    MsgType::YesNoDefaultNo) == IDYES;
}

// The Compression button chosen; none when none is.
Compression ChosenCompression(const CWriteDlg& dialog)
{
    return dialog.m_nCompression >= 0 ? static_cast<Compression>(dialog.m_nCompression) : Compression::None;
}

// A Create's data is what its archive's name says: big.tar with gzip chosen
// is written as big.tar.gz, beside the big.tar that stays, and the window
// names it so before anything is written. False when a file of that name
// is there and the user would rather keep it.
bool NameAsCompressed(COstrelDoc& doc, const CWriteDlg& dialog, std::string& openBefore)
{
    if (doc.m_bAppend)
        return true;
    const std::string name = NameForCompression(doc.m_strArchive, ChosenCompression(dialog));
    if (name == doc.m_strArchive)
        return true;
    const bool taken = LStatPath(name).has_value();
    if (taken && ThePlatform().MessageBox(msg::WithPath(msg::kReplaceFile, name),
                                          MsgType::YesNoDefaultNo) != IDYES)
        return false;
    if (doc.m_newArchive == COstrelDoc::NewArchive::MadeEmpty)
        RemoveIfEmpty(doc.m_strArchive);
    else if (doc.m_newArchive == COstrelDoc::NewArchive::None)
        openBefore = doc.m_strArchive;
    // A new archive now, as after New: what is at the old name is not its.
    doc.m_strArchive = name;
    doc.m_newArchive = taken ? COstrelDoc::NewArchive::OverExisting : COstrelDoc::NewArchive::MadeEmpty;
    doc.SetTitle(name.substr(name.rfind('/') + 1));
    return true;
}

// Shows the dialog, with its defaults each time, until the source directory
// it names is entered and a Create over members is agreed to; false when it
// was cancelled. `openBefore`: the archive that was open, when the Create
// goes to another name.
bool AskWriteOptions(COstrelDoc& doc, CWriteDlg& dialog, std::string& openBefore)
{
    for (;;) {
        dialog.m_strDirectory = GetCurrentDir().value_or("");
        dialog.m_strFilePattern = "*.*";
        dialog.m_bDescend = 1;
        dialog.m_nFormat = ChoiceOfFormat(WritableFormat(doc.m_nArchiveType));
        dialog.m_nAction = 0;
        // A name such as backup.tar.gz asks for its compression.
        dialog.m_nCompression = static_cast<int>(CompressionOfName(doc.m_strArchive));
        dialog.m_strMtime = "Any";
        dialog.m_strSize = "Any";
        dialog.m_bWriteLog = 1;
        if (dialog.DoModal() != IDOK)
            return false;
        doc.m_strDirectory = NormalDirectory(dialog.m_strDirectory);
        doc.m_strFilePattern = dialog.m_strFilePattern;
        doc.m_bDescend = dialog.m_bDescend;
        doc.m_bAppend = dialog.m_nAction == 1 ? 1 : 0;
        doc.m_strMtime = dialog.m_strMtime;
        doc.m_strSize = dialog.m_strSize;
        doc.m_bWriteLog = dialog.m_bWriteLog;
        if (!ChangeDir(doc.m_strDirectory)) {
            ThePlatform().MessageBox(
                msg::AboutFile(msg::kCantAccessDirectory, doc.m_strDirectory, errno));
            continue;
        }
        if (NameAsCompressed(doc, dialog, openBefore) && ReplaceAgreed(doc))
            return true;
    }
}

// One Write from the opening of the archive to its end. The new archive of
// a New, and every Create, is written beside the file at the path; Append
// writes into the archive and is undone when it fails. The format a Create
// chose holds only once its archive is in place.
class WriteRun {
public:
    WriteRun(COstrelDoc& doc, int16_t format, Compression compression)
        : m_doc(doc),
          m_compression(compression),
          m_oldType(doc.m_nArchiveType),
          m_pending(doc.m_newArchive != COstrelDoc::NewArchive::None),
          m_fresh(m_pending || !doc.m_bAppend),
          // Compressed data is not cut back: the archive is written afresh.
          m_rewrite(!m_fresh && IsCompressedFile(doc.m_strArchive))
    {
        if (!doc.m_bAppend)
            doc.m_nArchiveType = format;
    }

    // False, with the message shown, when the archive cannot be had.
    bool Open()
    {
        m_format = FindFormat(m_doc.m_nArchiveType);
        RemoveLeftReplacements(m_doc.m_strArchive);
        if (!m_format)
            ThePlatform().MessageBox(msg::kUnknownArchiveTypeCommand);
        else if (m_fresh)
            m_stream = CreateBeside(m_doc.m_strArchive, *m_format, m_compression, m_replacement, m_session);
        else if (m_rewrite)
            m_stream = RewriteMembers(m_doc, {}, msg::kAppendUnsound, m_replacement, m_session).stream;
        else
            m_stream = OpenAtEnd(m_doc, *m_format, m_undo, m_session);
        // Old members are copied whole into a rewritten archive: only a new
        // one is recorded, and only for the listing that follows.
        if (m_fresh && m_stream && !m_doc.m_bNoListing)
            m_record = m_stream->RecordWrites();
        if (!m_stream)
            m_doc.m_nArchiveType = m_oldType;
        return m_stream != nullptr;
    }

    void Write()
    {
        if (m_doc.m_bWriteLog && !m_session.m_log.Start(m_doc.m_strArchive, Now())) {
            ThePlatform().MessageBox(msg::kCantOpenLog);
            m_doc.m_bWriteLog = 0;
        }
        // A writer that failed has shown why.
        m_written = WriterOf(*m_format)(m_doc, *m_stream);
        m_end = m_stream->Tell();
        m_session.m_log.Close();
        if (m_written && !Finish())
            ReportWriteError(m_doc.m_strArchive);
        m_stream.reset();
        if (m_written && m_end == 0)
            NothingWritten();
        if (!m_written)
            Undo();
        // Asked before the progress ends, which forgets it.
        m_stopped = !m_written && ThePlatform().CancelRequested();
        ThePlatform().EndProgress();
    }

    bool Pending() const { return m_pending; }
    // The archive was written afresh: it is another file now.
    bool Rewritten() const { return m_rewrite; }
    // The archive holds the new members.
    bool Made() const { return m_written && m_end > 0; }
    bool Removed() const { return m_removed; }
    // The user stopped it.
    bool Stopped() const { return m_stopped; }
    // What was written besides the members' data, of a compressed archive.
    std::shared_ptr<const WrittenRecord> Record() const { return m_record; }

private:
    // The end records, the stream closed and a new archive put in place.
    bool Finish()
    {
        const std::string records = m_end > 0 ? m_format->endRecords() : "";
        // An Append's journal goes once the archive is on the disk.
        m_written = m_stream->Write(records.data(), records.size()) && m_stream->Close() &&
                    (m_fresh || m_rewrite ? m_end == 0 || m_replacement.Commit()
                             : !m_session.ArchiveGone() && m_undo.Complete());
        return m_written;
    }

    // An archive without members goes; one with members stays as it was.
    void NothingWritten()
    {
        ThePlatform().MessageBox(msg::kNoFilesWritten);
        m_doc.m_nArchiveType = m_oldType;
        const ArchiveFormat* old = FindFormat(m_oldType);
        if (!m_pending && old && !HasMembers(m_doc.m_strArchive, *old))
            m_removed = RemoveFile(m_doc.m_strArchive);
    }

    // Why the write failed, once it is known whether the archive is as it
    // was.
    void Undo()
    {
        m_doc.m_nArchiveType = m_oldType;
        // Nothing is left to put back, and what stands at the path now is
        // not cut; the journal goes with the undo.
        if (!m_fresh && m_session.ArchiveGone()) {
            m_removed = true;
            ThePlatform().MessageBox(msg::WithPath(msg::kArchiveRemoved, m_doc.m_strArchive));
            return;
        }
        const bool restored = m_fresh || m_rewrite || m_undo.Restore();
        if (m_session.m_writeError)
            ThePlatform().MessageBox(
                msg::ErrorWritingArchive(m_doc.m_strArchive, *m_session.m_writeError, restored));
        if (!restored)
            ThePlatform().MessageBox(msg::WithPath(msg::kCantRestore, m_doc.m_strArchive));
    }

    COstrelDoc& m_doc;
    const Compression m_compression;  // of a new archive
    const int16_t m_oldType;
    const bool m_pending;
    const bool m_fresh;
    const bool m_rewrite;
    const ArchiveFormat* m_format = nullptr;
    WriteSession m_session;
    ReplacementFile m_replacement;
    AppendUndo m_undo;
    std::unique_ptr<ArchiveStream> m_stream;
    std::shared_ptr<const WrittenRecord> m_record;
    BOOL m_written = 0;
    int64_t m_end = 0;
    bool m_removed = false;
    bool m_stopped = false;
};

// The Write once its options are taken, from the opening of the archive to
// the listing after it; `saved` the directory to go back to.
void RunWrite(COstrelDoc& doc, const std::optional<std::string>& saved, int16_t format,
              Compression compression, const std::string& openBefore = {})
{
    WriteRun run(doc, format, compression);
    if (!run.Open()) {
        // Stopped while the old members were copied.
        const bool stopped = ThePlatform().CancelRequested();
        ThePlatform().EndProgress();
        if (run.Pending())
            AbandonNewArchive(doc, openBefore);
        if (stopped)
            ThePlatform().SetMessageText(msg::kWriteStopped);
        return;
    }
    // An Append from where the listing found the end lists only what it added.
    const bool fromListedEnd = doc.m_bAppend && !run.Pending() && !run.Rewritten() && doc.ListedEnd();
    {
        CWaitCursor wait;
        run.Write();
    }
    // The listing that follows, or the New given up, show texts of their
    // own; the Write's end is what stays.
    struct ShowAtEnd {
        const std::string& text;
        ~ShowAtEnd() { ThePlatform().SetMessageText(text); }
    } ending{run.Stopped() ? msg::kWriteStopped : msg::kFinished};
    if (saved)
        ChangeDir(*saved);
    if (fromListedEnd && run.Made()) {
        doc.ListAppended();
        return;
    }
    doc.ClearListing();
    if (run.Pending() && !run.Made()) {
        AbandonNewArchive(doc, openBefore);
        return;
    }
    doc.m_newArchive = COstrelDoc::NewArchive::None;
    if (run.Made())
        doc.KnowWritten(run.Record());
    if (!run.Removed())
        doc.ListArchive();
}

}  // namespace

void OnWrite(COstrelDoc& doc, const std::function<bool(std::string& directory)>& browse)
{
    const auto saved = GetCurrentDir();
    CWriteDlg dialog(browse);
    std::string openBefore;
    if (!AskWriteOptions(doc, dialog, openBefore)) {
        // Nothing is written: an empty file goes, but not one New found.
        if (doc.m_newArchive != COstrelDoc::NewArchive::OverExisting)
            RemoveIfEmpty(doc.m_strArchive);
        if (doc.m_newArchive != COstrelDoc::NewArchive::None)
            doc.OnCloseArchive();
        return;
    }
    // Compression counts for a new archive only: Append keeps the archive's.
    RunWrite(doc, saved, FormatOfChoice(dialog.m_nFormat), ChosenCompression(dialog), openBefore);
}

void OnAddDropped(COstrelDoc& doc, const std::string& folder, const std::vector<std::string>& names)
{
    const auto saved = GetCurrentDir();
    if (!ChangeDir(folder)) {
        ThePlatform().MessageBox(msg::AboutFile(msg::kCantAccessDirectory, folder, errno));
        return;
    }
    // As the Write Archive dialog starts, its OK leaving "Any" as no criterion.
    doc.m_strDirectory = folder;
    doc.m_strFilePattern = "*.*";
    doc.m_bDescend = 1;
    doc.m_bAppend = 1;
    doc.m_strMtime.clear();
    doc.m_strSize.clear();
    doc.m_bWriteLog = 1;
    doc.m_namedSources = names;
    RunWrite(doc, saved, doc.m_nArchiveType, Compression::None);
    doc.m_namedSources.clear();
}

}  // namespace ostrel
