/*
 * Extracts into a given folder by borrowing the document's own state: the Read options are
 * overwritten, the current directory is changed and, for chosen lines, the list box selection is
 * replaced. Scoped objects hold these changes, so an early return undoes them as well.
 * ExtractLinesInto hands its lines over as the selection, while ExtractArchiveInto needs no
 * listing and walks the stream once. Both enter the folder before they open the archive.
 */
#include "extract/extract_into.h"

#include <cerrno>

#include "archive/archive_format.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "extract/extract.h"
#include "platform/file_services.h"
#include "platform/listbox.h"
#include "platform/platform.h"
#include "resources/read_resources.h"
#include "resources/resources.h"

namespace ostrel {

namespace {

// The Read options that an extraction into a folder sets for itself, and
// gives back when it ends: names kept whole, times restored, nothing asked.
class FolderOptions {
public:
    FolderOptions(COstrelDoc& doc, bool selectedOnly)
        : m_doc(doc), selectedOnly(doc.m_bSelectedOnly), rename(doc.m_bRenameInteractively),
          noOverwrite(doc.m_bNoOverwrite), ignoreOlder(doc.m_bIgnoreOlder),
          restoreTimes(doc.m_bRestoreTimes), keepLongNames(doc.m_bKeepLongNames)
    {
        // Here the parameter hides the member of the same name: the requested value goes to the
        // document, while the member keeps the saved one for the destructor.
        doc.m_bSelectedOnly = selectedOnly ? 1 : 0;
        doc.m_bKeepLongNames = 1;
        doc.m_bRenameInteractively = doc.m_bNoOverwrite = doc.m_bIgnoreOlder = 0;
        doc.m_bRestoreTimes = 1;
    }
    ~FolderOptions()
    {
        m_doc.m_bSelectedOnly = selectedOnly;
        m_doc.m_bRenameInteractively = rename;
        m_doc.m_bNoOverwrite = noOverwrite;
        m_doc.m_bIgnoreOlder = ignoreOlder;
        m_doc.m_bRestoreTimes = restoreTimes;
        m_doc.m_bKeepLongNames = keepLongNames;
    }
    FolderOptions(const FolderOptions&) = delete;
    FolderOptions& operator=(const FolderOptions&) = delete;

private:
    COstrelDoc& m_doc;
    BOOL selectedOnly, rename, noOverwrite, ignoreOlder, restoreTimes, keepLongNames;
};

// Enters the folder for as long as it lives; false, with the reason shown,
// when it could not.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : m_entered(ChangeDir(folder))
    {
        if (!m_entered)
            ThePlatform().MessageBox(msg::kCantAccessDirectory);
    }
    bool Entered() const { return m_entered; }

private:
    // Must stay declared before m_entered: members are initialized in declaration order, and the
    // saver has to exist before ChangeDir runs.
    CurrentDirSaver m_saved;
    bool m_entered;
};

// The Read options and the selection that an extraction into a folder
// sets for itself, and gives back when it ends.
class LinesInto {
public:
    LinesInto(COstrelDoc& doc, const std::vector<int>& lines) : m_doc(doc), m_options(doc, true)
    {
        CListBox& listing = *doc.View()->m_listBox;
        m_selection = listing.GetSelItems();
        if (lines != m_selection) {
            listing.SetSel(-1, false);
            for (int line : lines)
                listing.SetSel(line, true);
        }
    }
    ~LinesInto()
    {
        CListBox& listing = *m_doc.View()->m_listBox;
        if (listing.GetSelItems() != m_selection) {
            listing.SetSel(-1, false);
            for (int line : m_selection)
                listing.SetSel(line, true);
        }
    }
    LinesInto(const LinesInto&) = delete;
    LinesInto& operator=(const LinesInto&) = delete;

    // False when the archive could not be opened (the reason shown).
    bool ExtractTo(const std::string& folder)
    {
        const ArchiveFormat* format = FindFormat(m_doc.m_nArchiveType);
        if (!format)
            return false;
        const InFolder in(folder);
        if (!in.Entered())
            return false;
        auto stream = m_doc.OpenListedArchive(ArchiveStream::Mode::Read);
        if (!stream)
            return false;
        // The counter belongs to the document and outlives this run, so it starts again with the
        // newly opened stream.
        m_doc.m_nNextMember = 0;
        CWaitCursor wait;
        ExtractionOf(*format)(m_doc, *stream);
        ThePlatform().EndProgress();
        // The family's extraction returns nothing, so true says only that it ran, not that every
        // member was made.
        return true;
    }

private:
    COstrelDoc& m_doc;
    FolderOptions m_options;
    std::vector<int> m_selection;
};

}  // namespace

bool ExtractLinesInto(COstrelDoc& doc, const std::vector<int>& lines, const std::string& folder)
{
    if (!doc.View() || !doc.View()->m_listBox)
        return false;
    // The temporary lives to the end of this statement, so options and selection are restored
    // before the caller gets the result.
    return LinesInto(doc, lines).ExtractTo(folder);
}

std::optional<int64_t> ExtractArchiveInto(COstrelDoc& doc, const std::string& folder)
{
    const ArchiveFormat* format = FindFormat(doc.m_nArchiveType);
    if (!format)
        return std::nullopt;
    // Declared before the folder guard and so destroyed after it. False, because no selection
    // limits this walk.
    const FolderOptions options(doc, false);
    const InFolder in(folder);
    if (!in.Entered())
        return std::nullopt;
    auto stream = ArchiveStream::Open(doc.m_strArchive, ArchiveStream::Mode::Read, format->bufferSize);
    if (!stream) {
        ThePlatform().MessageBox(msg::CantOpen(doc.m_strArchive, errno));
        return std::nullopt;
    }
    CWaitCursor wait;
    const int64_t extracted = ExtractEveryMember(doc, *format, *stream);
    ThePlatform().EndProgress();
    // Zero is a real result, a walk that extracted nothing; nullopt means that the walk never
    // began.
    return extracted;
}

}  // namespace ostrel
