/*
 * Runs the archive format's own extract function on a folder the caller names, without the Read
 * dialog. Both entry points go through ExtractInto, which builds a LinesInto for the length of one
 * run: construction saves the document's options and the listing's selection and sets its own,
 * ExtractTo does the work, destruction puts the saved state back. The extract function is handed
 * only the stream, so the choice of members travels through the document and its list box.
 */
#include "extract/extract_into.h"

#include "archive/archive_format.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "platform/file_services.h"
#include "platform/listbox.h"
#include "platform/platform.h"
#include "resources/read_resources.h"

namespace ostrel {

namespace {

// The Read options and the selection that an extraction into a folder
// sets for itself, and gives back when it ends.
class LinesInto {
public:
    LinesInto(COstrelDoc& doc, const std::vector<int>* lines) : m_doc(doc), m_saved(doc)
    {
        CListBox& listing = *doc.View()->m_listBox;
        m_selection = listing.GetSelItems();
        // Null lines means every member: the selection is then left alone and m_bSelectedOnly is
        // 0. A selection that already equals the lines is not touched either; otherwise index -1
        // clears the whole list first.
        if (lines && *lines != m_selection) {
            listing.SetSel(-1, false);
            for (int line : *lines)
                listing.SetSel(line, true);
        }
        doc.m_bSelectedOnly = lines ? 1 : 0;
        doc.m_bKeepLongNames = 1;
        doc.m_bRenameInteractively = doc.m_bNoOverwrite = doc.m_bIgnoreOlder = 0;
        doc.m_bRestoreTimes = 1;
    }
    ~LinesInto()
    {
        m_saved.Restore(m_doc);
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
        // Taken before ChangeDir, because the working directory belongs to the whole process and
        // every return below passes this object's destructor.
        CurrentDirSaver saved;
        if (!format)
            return false;
        if (!ChangeDir(folder)) {
            ThePlatform().MessageBox(msg::kCantAccessDirectory);
            return false;
        }
        auto stream = m_doc.OpenListedArchive(ArchiveStream::Mode::Read);
        if (!stream)
            return false;
        m_doc.m_nNextMember = 0;
        CWaitCursor wait;
        (m_doc.*format->extract)(*stream);
        ThePlatform().EndProgress();
        // True says that the extract function was run, not that each member was made, so
        // OpenMember and ExtractForDrag look for the paths themselves.
        return true;
    }

private:
    struct Options {
        explicit Options(const COstrelDoc& doc)
            : selectedOnly(doc.m_bSelectedOnly), rename(doc.m_bRenameInteractively),
              noOverwrite(doc.m_bNoOverwrite), ignoreOlder(doc.m_bIgnoreOlder),
              restoreTimes(doc.m_bRestoreTimes), keepLongNames(doc.m_bKeepLongNames)
        {
        }
        void Restore(COstrelDoc& doc) const
        {
            doc.m_bSelectedOnly = selectedOnly;
            doc.m_bRenameInteractively = rename;
            doc.m_bNoOverwrite = noOverwrite;
            doc.m_bIgnoreOlder = ignoreOlder;
            doc.m_bRestoreTimes = restoreTimes;
            doc.m_bKeepLongNames = keepLongNames;
        }
        BOOL selectedOnly, rename, noOverwrite, ignoreOlder, restoreTimes, keepLongNames;
    };

    COstrelDoc& m_doc;
    // Initialised before the constructor's body runs, so it holds the options as they were before
    // the body overwrites them.
    Options m_saved;
    std::vector<int> m_selection;
};

bool ExtractInto(COstrelDoc& doc, const std::vector<int>* lines, const std::string& folder)
{
    // LinesInto dereferences the view and its list box unchecked, in the constructor and the
    // destructor.
    if (!doc.View() || !doc.View()->m_listBox)
        return false;
    // The temporary lives to the end of this statement, so the options and selection are back
    // before the caller goes on.
    return LinesInto(doc, lines).ExtractTo(folder);
}

}  // namespace

bool ExtractLinesInto(COstrelDoc& doc, const std::vector<int>& lines, const std::string& folder)
{
    return ExtractInto(doc, &lines, folder);
}

bool ExtractAllInto(COstrelDoc& doc, const std::string& folder) { return ExtractInto(doc, nullptr, folder); }

}  // namespace ostrel
