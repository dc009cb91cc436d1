#pragma once
// The one document: the archive that is open now, the listing switch and
// the options the Read and Write commands last took from their dialogs.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/member_starts.h"
#include "platform/member_stat.h"
#include "stream/archive_stream.h"
#include "platform/framework.h"

namespace ostrel {

class COstrelView;

class COstrelDoc : public CDocument {
public:
    COstrelDoc();

    std::string m_strArchive;
    int16_t m_nArchiveType = ARCHIVE_USTAR;
    BOOL m_bStartupNew = 1;
    BOOL m_bVerbose = 1;
    std::string m_strDirectory;
    BOOL m_bSelectedOnly = 0;
    BOOL m_bRenameInteractively = 0;
    BOOL m_bNoOverwrite = 0;
    BOOL m_bIgnoreOlder = 0;
    BOOL m_bRestoreTimes = 0;
    BOOL m_bKeepLongNames = 0;  // Read keeps each name component whole
    int32_t m_nNextMember = 0;  // wide enough for any member count
    std::string m_strFilePattern;
    BOOL m_bDescend = 0;
    BOOL m_bAppend = 0;
    std::string m_strSize;
    std::string m_strMtime;
    BOOL m_bWriteLog = 0;
    // Files of the source directory that a Write takes whole, in place of
    // the matches of m_strFilePattern (the command line's --compress).
    std::vector<std::string> m_namedSources;

    // What New found at the chosen path. It stays as it was until the Write
    // that New queued has made the new archive; until then a file that was
    // there is not listed.
    enum class NewArchive { None, MadeEmpty, OverExisting };
    NewArchive m_newArchive = NewArchive::None;
    // No archive opened or written is listed (the command line's actions
    // walk archives whole). New then makes no file either, which it makes
    // for the listing of an empty archive: until the Write renames the new
    // archive into place, nothing but its temporary stands beside the path.
    BOOL m_bNoListing = 0;

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const std::string& path) override;
    bool ChangedOnDisk() const override;
    // Deals with what a Write that was killed left beside the archive at
    // `path`, before it is opened; the application sets it from the layer
    // that writes.
    std::function<void(const std::string& path)> m_recoverUnfinishedWrite;
    void OnCloseArchive();

    virtual void ListArchive();
    // What a Write recorded of the compressed archive it made: the listing
    // that follows reads that, when the file is still as written, rather
    // than decoding the file again.
    void KnowWritten(std::shared_ptr<const WrittenRecord> record) { m_written = std::move(record); }
    void ClearListing();
    // After an Append at the listed end: adds the lines of the members it
    // wrote to those the listing has.
    void ListAppended();

    // Where the members of the listed archive end, when the listing read
    // them all and found them sound: an Append to the same file starts
    // there, after the cpio numbers the members hold.
    struct ArchiveEnd {
        int64_t at = 0;
        int members = 0;
        uint64_t lastCpioNumber = 0;
        // A cpio file of several names: a pass must meet every name to know
        // which of them holds the data.
        bool sharedCpioData = false;
        // A member came with a pax extended header: the archive is pax,
        // whatever its first header said.
        bool paxHeaders = false;
    };
    const std::optional<ArchiveEnd>& ListedEnd() const { return m_listedEnd; }
    // Where the member of listing line `line` begins, its extension records
    // first, when a pass may go there without reading the members before it:
    // the listing read them all and found them sound.
    std::optional<int64_t> MemberStart(int line) const;
    // Where the member of listing line `line` begins and ends, its
    // extension records with it, when the listing read every member and
    // found them sound: the bytes that are the member in the archive.
    std::optional<std::pair<int64_t, int64_t>> MemberExtent(int line) const;
    // The listing of each family: a line for each member from the stream's
    // position on.
    virtual BOOL CpioList(ArchiveStream& stream);
    // count < 0 passes the next whole member; count >= 0 moves forward that
    // many bytes. False when the member could not be passed (message shown).
    virtual BOOL CpioSkipMember(ArchiveStream& stream, int64_t count);
    virtual BOOL TarList(ArchiveStream& stream);
    // count >= 0 moves forward that many 512-byte records.
    virtual BOOL TarSkipMember(ArchiveStream& stream, int64_t count);

    // Opens the archive for a pass that relies on the listing (Details,
    // Read, Write), with the format's buffer. When the file is no longer the
    // one the listing was read from (another file in its place, or the same
    // one grown or changed), it says "The archive has changed since it was
    // listed", lists the archive afresh and gives nothing: the pass must not
    // go on with lines that no longer stand for the members. Nothing either,
    // after "cant open", when the file cannot be opened, and, for writing,
    // after its message, when the archive is compressed or of a format that
    // is only read: Append never writes to those.
    std::unique_ptr<ArchiveStream> OpenListedArchive(ArchiveStream::Mode mode);

    COstrelView* View() const;
    bool ArchiveOpen() const { return !m_strArchive.empty(); }
    // The archive commands work on the listing: none without its list box
    // (the window has gone).
    bool ListingShown() const;

    // The document handles Close Archive and Verbose; the commands that
    // read, write and show the archive are handled in the layers above, and
    // the application routes them here.
    using CCmdTarget::OnCommand;
    using CCmdTarget::OnUpdate;

private:
    void OnVerbose();
    void NoArchive();
    bool AppendAllowed(const ArchiveStream& stream);
    // Lists the members from `at` on, after the lines the listing has.
    void ListFrom(int64_t at);

    // The file the listing was read from; nothing before a listing.
    std::optional<FileIdentity> m_listedArchive;
    std::optional<ArchiveEnd> m_listedEnd;
    MemberStarts m_memberStarts;
    // Where the listing's decoding of a compressed file can be taken up
    // again, for the passes over the same file after it.
    std::shared_ptr<const RestartPoints> m_restartPoints;
    std::shared_ptr<const WrittenRecord> m_written;  // for the next listing only
};

}  // namespace ostrel
