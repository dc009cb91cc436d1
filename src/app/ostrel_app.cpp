/*
 * Wires the application together: the constructor creates the document and the view and binds
 * command ids to handlers, and InitInstance starts the session. Commands on the archive are bound
 * on the document, the others on the application, and update handlers decide when they are
 * enabled. The view reports opened lines, drags and searches through callbacks set here. Opened
 * and dragged members share one private folder.
 */
#include "app/ostrel_app.h"

#include <filesystem>
#include <memory>

#include "app/archive_details.h"
#include "app/copy_all.h"
#include "resources/resources.h"
#include "resources/write_resources.h"
#include "archive/archive_format.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "extract/browse_dialog.h"
#include "extract/open_member.h"
#include "extract/read_command.h"
#include "extract/selection.h"
#include "extract/test_archive.h"
#include "platform/platform.h"
#include "write/delete.h"
#include "write/log_file.h"
#include "write/write_command.h"
#include "write/write_recovery.h"

namespace ostrel {

CAboutDlg::CAboutDlg() : CDialog(AboutTemplate()) {}

COstrelApp::COstrelApp()
    : CWinApp(LoadString(AFX_IDS_APP_TITLE)), m_recentFiles(kRecentFileCount)
{
    // Must come first, since BindDocumentCommands uses the document and the view installed here.
    SetDocTemplate(std::make_unique<COstrelDoc>(), std::make_unique<COstrelView>());
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_HELP_CONTENTS, [this] { OnHelpContents(); });
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    // The ids of the recent files follow one another from ID_FILE_MRU_FILE1; each handler captures
    // its own index by value.
    for (int i = 0; i < kRecentFileCount; ++i) {
        OnCommand(ID_FILE_MRU_FILE1 + i, [this, i] { OnOpenRecentFile(i); });
        OnUpdate(ID_FILE_MRU_FILE1 + i, [this, i](CCmdUI& ui) { OnUpdateRecentFile(ui, i); });
    }
    BindDocumentCommands();
}

void COstrelApp::BindDocumentCommands()
{
    // The handlers below keep references to the document or to this object, so they may run only
    // while both exist.
    COstrelDoc& doc = *Doc();
    doc.m_recoverUnfinishedWrite = RecoverUnfinishedWrite;
    doc.OnCommand(ID_FILE_DETAILS, [&doc] { OnDetails(doc); });
    doc.OnCommand(ID_ACTIONS_COPYALL, [&doc] { OnCopyAll(doc); });
    doc.OnCommand(ID_ACTIONS_READ, [&doc] { OnRead(doc); });
    doc.OnCommand(ID_ACTIONS_SELECT, [&doc] { OnSelect(doc); });
    doc.OnCommand(ID_ACTIONS_SELECTALL, [&doc] { OnSelectAll(doc); });
    doc.OnCommand(ID_ACTIONS_DESELECTALL, [&doc] { OnDeselectAll(doc); });
    doc.OnCommand(ID_ACTIONS_WRITE, [&doc] { OnWrite(doc, BrowseFrom); });
    doc.OnCommand(ID_ACTIONS_TEST, [&doc] { TestArchive(doc); });
    doc.OnCommand(ID_OPEN_MEMBER, [this, &doc] { OpenMember(doc, m_nOpenLine, m_privateFolder); });
    // The lines are worked out from the selection when the command runs, not when it is bound.
    doc.OnCommand(ID_ACTIONS_DELETE,
                  [&doc] { OnDelete(doc, LinesToRead(*doc.View()->m_listBox, doc.m_bVerbose)); });
    doc.OnCommand(ID_TOOLS_VIEWLOG, OnViewLog);
    doc.OnCommand(ID_TOOLS_REMOVELOG, OnRemoveLog);
    // The archive commands work on the listing.
    for (int id : {ID_ACTIONS_READ, ID_ACTIONS_WRITE, ID_ACTIONS_SELECT, ID_ACTIONS_SELECTALL,
                   ID_ACTIONS_DESELECTALL, ID_FILE_DETAILS, ID_ACTIONS_COPYALL, ID_ACTIONS_TEST, ID_OPEN_MEMBER,
                   ID_ACTIONS_FIND})
        doc.OnUpdate(id, [&doc](CCmdUI& ui) { ui.Enable(doc.ListingShown()); });
    // Only what the program can end again is written afresh.
    doc.OnUpdate(ID_ACTIONS_DELETE, [&doc](CCmdUI& ui) {
        // A type that FindFormat does not know leaves the command disabled. ListingShown is tested
        // before the list box is touched.
        const ArchiveFormat* format = FindFormat(doc.m_nArchiveType);
        ui.Enable(doc.ListingShown() && doc.View()->m_listBox->GetSelCount() > 0 && format &&
                  format->Writable());
    });
    // The handler takes no argument, so the line travels in m_nOpenLine, which must be set before
    // the dispatch.
    View()->m_onOpenLine = [this](int line) {
        m_nOpenLine = line;
        DispatchCommand(ID_OPEN_MEMBER);
    };
    // A drag during another command, or while opening a member is disabled, gives an empty list.
    View()->m_onDragOut = [this, &doc] {
        std::vector<std::string> paths;
        if (!InCommand() && IsEnabled(ID_OPEN_MEMBER))
            RunCommand([&] { paths = ExtractForDrag(doc, m_privateFolder); });
        return paths;
    };
    // Finds nothing once the view or its list box has gone.
    View()->m_onFindLines = [&doc](const std::string& text, int first, int count) {
        COstrelView* view = doc.View();
        if (!view || !view->m_listBox)
            return std::vector<int>();
        return MatchingLines(*view->m_listBox, LineMatcher(text, doc.m_bVerbose), first, count);
    };
}

// The cast is unchecked; it holds because the constructor installs a COstrelDoc.
COstrelDoc* COstrelApp::Doc() const { return static_cast<COstrelDoc*>(Document()); }

COstrelView* COstrelApp::OstrelView() const { return static_cast<COstrelView*>(View()); }

void COstrelApp::InitInstance(const std::string& commandLine)
{
    // Read before anything is opened, as AddToRecentFileList adds to this list and writes it back.
    m_recentFiles.ReadList();
    // A close request during the first listing waits for it, as during any command.
    RunCommand([&] {
        OnFileNew();
        // Without a frame the session still starts; only the showing and the accepting of drops
        // are left out.
        if (Frame()) {
            Frame()->ShowWindow();
            Frame()->DragAcceptFiles();
        }
        if (!commandLine.empty())
            OpenDocumentFile(commandLine);
    });
}

void COstrelApp::OnAppAbout()
{
    CAboutDlg about;
    about.DoModal();
}

void COstrelApp::OnHelpContents() { ThePlatform().WinHelp(0, HelpCommand::Contents); }

void COstrelApp::AddToRecentFileList(const std::string& path)
{
    m_recentFiles.Add(path);
    m_recentFiles.WriteList();
}

// True means that the drop was dealt with, also when the items are turned down or the user says
// no.
bool COstrelApp::AddDroppedItems(const std::vector<std::string>& paths)
{
    // An archive dropped with none open is opened.
    if (!IsEnabled(ID_ACTIONS_WRITE) || paths.empty())
        return false;
    std::string folder;
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        const std::filesystem::path whole = std::filesystem::path(path).lexically_normal();
        // A path that ends in a slash, such as "/srv/docs/", is taken as "/srv/docs", so that the
        // item has a name.
        const std::filesystem::path item = whole.has_filename() ? whole : whole.parent_path();
        // The first item is known by the empty names, not by an empty folder, since a bare
        // relative name has no folder. One item from elsewhere turns down the whole drop.
        if (!names.empty() && item.parent_path().string() != folder) {
            ThePlatform().MessageBox(msg::kAddOneFolder);
            return true;
        }
        folder = item.parent_path().string();
        names.push_back(item.filename().string());
    }
    COstrelDoc& doc = *Doc();
    if (ThePlatform().MessageBox(msg::AddItems(static_cast<int>(names.size()), doc.m_strArchive),
                                 MsgType::YesNo) == IDYES)
        OnAddDropped(doc, folder, names);
    return true;
}

void COstrelApp::OnOpenRecentFile(int index)
{
    if (index >= m_recentFiles.Count())
        return;
    // Held as a copy, because opening may change the list; the removal goes by path, so a shifted
    // index does no harm.
    const std::string path = m_recentFiles.Path(index);
    if (!OpenDocumentFile(path)) {
        m_recentFiles.Remove(path);
        m_recentFiles.WriteList();
    }
}

void COstrelApp::OnUpdateRecentFile(CCmdUI& ui, int index) const
{
    // There is a command for every slot, and those beyond the list's end are hidden as well as
    // disabled. The text is asked for only where an entry exists.
    const bool listed = index < m_recentFiles.Count();
    ui.Enable(listed);
    ui.Show(listed);
    if (listed)
        ui.SetText(m_recentFiles.MenuText(index));
}

}  // namespace ostrel
