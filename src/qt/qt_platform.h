#pragma once
// The platform services on Qt: message boxes, the wait cursor, the status
// text of long passes, modal dialogs, file choosers, posted commands, the
// text viewer, help and the clipboard.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "qt/main_frame.h"

class QSettings;

class QFileDialog;
class QWidget;

namespace ostrel {

class CWinApp;
class QtHelpWindow;

// A chooser filter in the "text|pattern|...||" form, as name filters for a
// QFileDialog that hides the patterns. "*.*" matches every name, also one
// without a dot.
QStringList ChooserFilters(const std::string& filter);

class QtPlatform : public Platform {
public:
    QtPlatform();
    ~QtPlatform() override;

    // Also takes the frame's application, for posted commands.
    void SetMainFrame(QtMainFrame* frame);
    void SetApp(CWinApp* app) { m_app = app; }
    // Made on first use and kept.
    QtHelpWindow& HelpWindow();

    int MessageBox(const std::string& text, MsgType type = MsgType::Ok) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void SetMessageText(const std::string& text) override;
    void ShowProgress(int64_t done, int64_t total) override;
    void EndProgress() override;
    bool CancelRequested() override;
    int DoModal(CDialog& dialog) override;
    std::optional<FileChoice> ChooseNewArchive() override;
    std::optional<std::string> ChooseArchiveToOpen() override;
    void PostCommand(int id) override;
    bool OpenTextViewer(const std::string& path) override;
    void OpenWithDesktop(const std::string& path) override;
    void WinHelp(int data, HelpCommand command) override;
    int GetProfileInt(const std::string& section, const std::string& entry,
                      int defaultValue) override;
    void WriteProfileInt(const std::string& section, const std::string& entry,
                         int value) override;
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue) override;
    void WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& value) override;
    bool OpenClipboard() override { return true; }
    bool SetClipboardText(std::string text) override;
    void CloseClipboard() override {}

protected:
    // Runs a file chooser; true when the user chose. Tests play the user here.
    virtual bool ExecFileDialog(QFileDialog& dialog);
    // Where modal windows belong: the top modal dialog, else the main window.
    QWidget* ModalParent() const;

private:
    std::optional<std::string> ChooseFile(const std::string& filter, bool save);
    QString ChooserDirectory() const;
    // The events of a long pass, at most every so often.
    void KeepWindowAlive();
    void RunEventsOfPass();
    // What the user did during a pass, before a modal window of the pass.
    void TakeHeldEvents();
    void ShowMessageText();
    void ShowPendingProgress();

    // One for the platform's life: each QSettings that goes writes its file
    // out and syncs it to the disk, and opening an archive sets several
    // values at once; this one writes them out together when events next
    // run, and when the platform goes.
    QSettings& Settings();

    QPointer<QtMainFrame> m_frame;
    CWinApp* m_app = nullptr;
    std::unique_ptr<QtHelpWindow> m_help;
    QObject m_postTarget;  // posted commands die with the platform
    int m_waitDepth = 0;
    QElapsedTimer m_sinceEvents;
    QString m_lastDirectory;
    std::string m_messageText;  // the last text set, shown or not yet
    bool m_messagePending = false;
    QElapsedTimer m_sinceMessage;
    std::pair<int64_t, int64_t> m_progress;  // the last done and total, shown or not yet
    bool m_progressPending = false;
    QElapsedTimer m_sinceProgress;
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace ostrel
