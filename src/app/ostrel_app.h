#pragma once
// The application object: binds the document, the frame and the view,
// routes the commands on the archive to the layers that handle them, and
// handles the commands that belong to no archive.

#include <string>
#include <vector>

#include "app/recent_files.h"
#include "platform/framework.h"
#include "platform/private_folder.h"

namespace ostrel {

class COstrelDoc;
class COstrelView;

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};

class COstrelApp : public CWinApp {
public:
    COstrelApp();

    COstrelDoc* Doc() const;
    COstrelView* OstrelView() const;

    // Runs once the frame exists and the view is attached to its window.
    // An empty command line opens nothing.
    void InitInstance(const std::string& commandLine);

    const CRecentFileList& RecentFiles() const { return m_recentFiles; }

protected:
    void AddToRecentFileList(const std::string& path) override;
    // While an archive is open, dropped files and folders are added to it
    // once the user agrees.
    bool AddDroppedItems(const std::vector<std::string>& paths) override;

private:
    // Binds the commands on the archive to their handlers, in the layers
    // that read, write and show it, and to their enabling.
    void BindDocumentCommands();
    void OnAppAbout();
    void OnHelpContents();
    // One that no longer opens leaves the list; opening it said why.
    void OnOpenRecentFile(int index);
    void OnUpdateRecentFile(CCmdUI& ui, int index) const;

    CRecentFileList m_recentFiles;
    // Members opened or dragged out are extracted here; it goes at exit.
    PrivateFolder m_privateFolder;
    int m_nOpenLine = -1;
};

}  // namespace ostrel
