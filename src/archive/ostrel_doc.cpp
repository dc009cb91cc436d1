/*
 * Holds the state of the one open archive and decides when later passes may rely on its listing.
 * OnNewDocument and OnOpenDocument settle the path and format; ListArchive and ListAppended then
 * go through ListFrom, which notes the identity of the file it opened and hands the stream to the
 * format's list routine. Passes that depend on the listed lines use OpenListedArchive, which
 * compares that identity with the file it has just opened. The listed end, member starts and
 * restart points describe that one file, so closing the archive drops them together.
 */
#include "archive/ostrel_doc.h"

#include <array>
#include <cerrno>
#include <utility>

#include "resources/read_resources.h"
#include "resources/resources.h"
#include "resources/write_resources.h"
#include "archive/ostrel_view.h"
#include "platform/file_services.h"
#include "platform/platform.h"

namespace ostrel {

COstrelDoc::COstrelDoc()
{
    OnCommand(ID_FILE_CLOSEARCHIVE, [this] { OnCloseArchive(); });
    OnCommand(ID_VIEW_VERBOSE, [this] { OnVerbose(); });
    OnUpdate(ID_VIEW_VERBOSE, [this](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(m_bVerbose ? 1 : 0);
    });
}

COstrelView* COstrelDoc::View() const { return static_cast<COstrelView*>(FirstView()); }

bool COstrelDoc::ListingShown() const { return ArchiveOpen() && View() && View()->m_listBox; }

void COstrelDoc::ClearListing()
{
    if (View() && View()->m_listBox)
        View()->m_listBox->ResetContent();
}

void COstrelDoc::NoArchive()
{
    m_strArchive.clear();
    m_nArchiveType = ARCHIVE_USTAR;
    SetTitle("[No Archive]");
}

BOOL COstrelDoc::OnNewDocument()
{
    // The open archive stays in view while the new one is named.
    std::optional<FileChoice> choice;
    // The startup call asks for no name and clears the flag, so later calls show the dialog.
    if (!m_bStartupNew) {
        choice = ThePlatform().ChooseNewArchive();
        OnCloseArchive();
    }
    if (!CDocument::OnNewDocument())
        return 0;
    if (m_bStartupNew) {
        m_bStartupNew = 0;
        NoArchive();
        return 1;
    }
    // A cancelled choice still counts as success, but the former archive is closed by now, so the
    // document ends with none open.
    if (!choice) {
        NoArchive();
        return 1;
    }
    m_strArchive = choice->path;
    // An existing file is left as it is: the queued Write replaces it only
    // once the new archive is complete. It must be one a Write could replace.
    const auto existing = LStatPath(m_strArchive);
    bool usable = false;
    if (existing) {
        usable = existing->kind == FileKind::Regular && !IsReadOnly(m_strArchive);
    } else if (m_bNoListing) {
        usable = true;  // the Write says why, when it cannot make the file
    } else {
        // Making the file proves that the path can be written and gives the listing an empty
        // archive to read. A failed close counts as a failure to make it.
        auto file = ArchiveStream::Create(m_strArchive, kTarBufferSize);
        usable = file && file->Close();
    }
    if (!usable) {
        // Only a file that could not be made has a reason from the system.
        ThePlatform().MessageBox(existing ? msg::kCantCreate + m_strArchive
                                          : msg::CantCreate(m_strArchive, errno));
        NoArchive();
        return 1;
    }
    // Set only once the path has proved usable; OnCloseArchive had put it back to None.
    // OverExisting keeps ListArchive from showing the old file's members as those of the new
    // archive.
    m_newArchive = existing ? NewArchive::OverExisting : NewArchive::MadeEmpty;
    SetTitle(choice->title);
    m_nArchiveType = ARCHIVE_USTAR;
    if (View())
        ThePlatform().PostCommand(ID_ACTIONS_WRITE);
    return 1;
}

BOOL COstrelDoc::OnOpenDocument(const std::string& path)
{
    // Closing clears m_strArchive, so it has to come before the new path is stored.
    OnCloseArchive();
    m_strArchive = path;
    if (m_recoverUnfinishedWrite)
        m_recoverUnfinishedWrite(path);
    auto file = ArchiveStream::Open(path, ArchiveStream::Mode::Read, kDetectBlockSize);
    if (!file) {
        ThePlatform().MessageBox(msg::CantOpen(path, errno));
        OnCloseArchive();
        return 0;
    }
    // A compressed file is told by the archive inside it.
    std::array<unsigned char, kDetectBlockSize> block{};
    const size_t got = file->Read(block.data(), block.size());
    // Saved at once, because later calls may change errno before the message is built.
    const int readError = errno;
    const bool failed = file->ReadFailed();
    const bool corrupt = file->DataCorrupt();
    file.reset();
    // Only the bytes that came are examined, as the rest of the block is just zeros. A read error
    // refuses the file even if a format was recognised, but damaged compressed data does not: when
    // the part decoded before the damage shows a format, the archive still opens.
    if (const ArchiveFormat* format = DetectFormat(std::span(block.data(), got)); format && !failed) {
        m_nArchiveType = format->type;
        return 1;
    }
    if (failed)
        ThePlatform().MessageBox(msg::AboutFile(msg::kCantReadArchive, path, readError));
    else if (got < kDetectBlockSize && !corrupt)
        ThePlatform().MessageBox(msg::InArchive(msg::kCantReadArchive, path, msg::kTooShortForArchive));
    else
        ThePlatform().MessageBox(msg::InArchive(msg::kUnknownArchiveType, path,
                                                corrupt ? msg::kCompressedDataDamaged : msg::kNoKnownHeader));
    OnCloseArchive();
    return 0;
}

// With nothing listed there is nothing to compare, so the answer is false.
bool COstrelDoc::ChangedOnDisk() const
{
    return m_listedArchive && IdentityOfPath(m_strArchive) != m_listedArchive;
}

void COstrelDoc::OnCloseArchive()
{
    SetModifiedFlag(false);
    ClearListing();
    m_listedArchive.reset();
    m_listedEnd.reset();
    m_memberStarts.Clear();
    m_restartPoints.reset();
    m_strArchive.clear();
    m_nArchiveType = ARCHIVE_USTAR;
    m_newArchive = NewArchive::None;
    SetPathName("NULL");
    SetTitle("[No Archive]");
    // What a pass over the archive left there said nothing of another one.
    ThePlatform().SetMessageText(LoadString(AFX_IDS_IDLEMESSAGE));
}

void COstrelDoc::ListArchive()
{
    if (m_newArchive == NewArchive::OverExisting || m_bNoListing) {
        // The record is meant for the next listing only. Dropping it here keeps it from being
        // offered to a later, unrelated one.
        m_written.reset();
        return;  // what lies at the path is not the new archive, or no listing is wanted
    }
    // Cleared here because ListFrom leaves the old end in place, which ListAppended needs as its
    // starting point. The lines in the list box are not cleared: callers do that first, or the
    // members would appear twice.
    m_listedEnd.reset();
    ListFrom(0);
}

void COstrelDoc::ListAppended()
{
    // Without a known end there is no sound position to go on from, so the whole archive is listed
    // again.
    if (!m_listedEnd) {
        ClearListing();
        ListArchive();
        return;
    }
    ListFrom(m_listedEnd->at);
}

void COstrelDoc::ListFrom(int64_t at)
{
    const ArchiveFormat* format = FindFormat(m_nArchiveType);
    if (!format) {
        ThePlatform().MessageBox(msg::kUnknownArchiveTypeCommand);
        return;
    }
    // Dropped before the open, so that a failed open leaves no identity or restart points from the
    // earlier listing.
    m_listedArchive.reset();
    m_restartPoints.reset();
    auto stream = ArchiveStream::Open(m_strArchive, ArchiveStream::Mode::Read, format->bufferSize);
    if (!stream || (at > 0 && !stream->Seek(at))) {
        m_listedEnd.reset();
        ThePlatform().MessageBox(msg::CantOpen(m_strArchive, errno));
        return;
    }
    // Taken from the open stream and not from the path, so it names the file whose bytes are
    // listed even if another takes its place meanwhile.
    m_listedArchive = stream->Identity();
    // Empties the member, so the record serves one listing at most, while the local pointer keeps
    // it alive until this listing is done.
    const auto written = std::exchange(m_written, nullptr);
    // The record can stand in only for a listing from the start. After an Append, or when the
    // stream does not accept the record, the points come from this pass's own decoding.
    m_restartPoints = at == 0 && stream->ServeWritten(written) ? written->Points() : stream->KeepRestartPoints();
    stream->ReadAhead();
    CWaitCursor wait;
    ThePlatform().SetMessageText(msg::kReading + GetTitle());
    (this->*format->list)(*stream);
    // A stopped listing says so until the user does something else.
    const bool stopped = ThePlatform().CancelRequested();
    ThePlatform().EndProgress();
    if (!stopped)
        ThePlatform().SetMessageText(LoadString(AFX_IDS_IDLEMESSAGE));
    // An Append goes on in the format the members so far were written in.
    if (m_listedEnd && m_listedEnd->paxHeaders && m_nArchiveType == ARCHIVE_USTAR)
        m_nArchiveType = ARCHIVE_PAX;
}

// Nothing means that the caller has to walk to the member from the start. Shared cpio data rules
// out the jump, since skipped names might include the one that holds the data.
std::optional<int64_t> COstrelDoc::MemberStart(int line) const
{
    if (!m_listedEnd || m_listedEnd->sharedCpioData || line < 0 ||
        static_cast<size_t>(line) >= m_memberStarts.Size())
        return std::nullopt;
    return m_memberStarts.At(static_cast<size_t>(line));
}

std::optional<std::pair<int64_t, int64_t>> COstrelDoc::MemberExtent(int line) const
{
    if (!m_listedEnd || line < 0 || static_cast<size_t>(line) >= m_memberStarts.Size())
        return std::nullopt;
    const auto next = static_cast<size_t>(line) + 1;
    return std::pair{m_memberStarts.At(static_cast<size_t>(line)),
                     next < m_memberStarts.Size() ? m_memberStarts.At(next) : m_listedEnd->at};
}

std::unique_ptr<ArchiveStream> COstrelDoc::OpenListedArchive(ArchiveStream::Mode mode)
{
    const ArchiveFormat* format = FindFormat(m_nArchiveType);
    auto stream = ArchiveStream::Open(m_strArchive, mode, format ? format->bufferSize : kTarBufferSize);
    if (!stream) {
        ThePlatform().MessageBox(msg::CantOpen(m_strArchive, errno));
        return nullptr;
    }
    // Restart points and the decoded length hold only for the very file that was listed, so they
    // are handed over after this test and not before.
    if (m_listedArchive == stream->Identity()) {
        stream->UseRestartPoints(m_restartPoints);
        if (m_listedEnd)
            stream->KnowDecodedLength(m_listedEnd->at);
        if (mode == ArchiveStream::Mode::Read || AppendAllowed(*stream))
            return stream;
        return nullptr;
    }
    // Let go first, because ListArchive opens the file again for itself. The caller gets nothing
    // even if the new listing succeeds, since its line numbers belong to the old one.
    stream.reset();
    ThePlatform().MessageBox(msg::kArchiveChanged);
    ClearListing();
    ListArchive();
    return nullptr;
}

// Shows the reason itself, so callers just give up on false. Compression is tested first, and an
// archive that is both compressed and of a read-only format gets that message alone.
bool COstrelDoc::AppendAllowed(const ArchiveStream& stream)
{
    const ArchiveFormat* format = FindFormat(m_nArchiveType);
    if (stream.GetCompression() != Compression::None)
        ThePlatform().MessageBox(msg::WithPath(msg::kAppendCompressed, m_strArchive));
    else if (format && !format->Writable())
        ThePlatform().MessageBox(msg::WithPath(msg::kAppendReadOnly, m_strArchive));
    else
        return true;
    return false;
}

// The archive is read again to rebuild the lines. While a New over an existing file awaits its
// Write, ListArchive returns early and the list stays empty.
void COstrelDoc::OnVerbose()
{
    m_bVerbose = m_bVerbose ? 0 : 1;
    ClearListing();
    if (ArchiveOpen())
        ListArchive();
}

}  // namespace ostrel
