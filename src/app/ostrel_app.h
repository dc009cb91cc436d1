#pragma once
// The application object: binds the document, the frame and the view, and
// handles the commands that belong to no archive.

#include <signal.h>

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

// SIGTERM, SIGINT and SIGHUP while it lives: the first one asks the pass
// that runs to stop as Cancel does and the program to quit; a second one
// ends the program at once. The handler only notes it and writes a byte to
// a pipe that an event loop may watch. One at a time.
class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether one has come since this was made; cheap enough for every
    // poll of Cancel.
    static bool Raised();
    // Readable once one has come.
    int Descriptor() const { return m_pipe[0]; }

private:
    int m_pipe[2] = {-1, -1};
    struct sigaction m_previous[3] {};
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
