#pragma once
// The main window: menu, toolbar and status bar made from the resource
// tables, the listing form in the middle. Commands go to the application;
// the bars and Exit are the window's own.

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <map>
#include <string>
#include <vector>

#include "platform/framework.h"
#include "qt/lock_keys.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;

namespace ostrel {

class QtFormView;

class QtMainFrame : public QMainWindow, public CFrame {
    Q_OBJECT
public:
    // Makes the window of app.View() and attaches it; becomes app's frame.
    explicit QtMainFrame(CWinApp& app, QWidget* parent = nullptr);
    ~QtMainFrame() override;

    void ShowWindow() override;
    void DragAcceptFiles() override;
    void ActivateFrame() override;

    CWinApp& App() const { return m_app; }
    QAction* Action(int id) const;
    QToolBar* ToolBar() const { return m_toolBar; }
    QtFormView* Form() const { return m_form; }
    QString MessageText() const;
    std::vector<QLabel*> Indicators() const { return m_indicators; }

    // The status bar's message pane, repainted at once.
    void SetMessageText(const QString& text);
    // The progress bar with its Cancel button; EndProgress hides both and
    // forgets a Cancel.
    void ShowProgress(int64_t done, int64_t total);
    void EndProgress();
    QPushButton* CancelButton() const { return m_cancel; }
    bool CancelRequested() const { return m_cancelRequested; }
    // Escape during a pass: Cancel, while the button shows.
    void RequestCancel();

    // Runs a command as the menu does, then brings the window up to date.
    void RunCommand(int id);
    // Enabling and check marks of the toolbar, and the lock indicators.
    void UpdateIdle();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; }

private slots:
    void toggleToolBar(bool show);
    void toggleStatusBar(bool show);
    void updateTitle();
    void openDroppedFiles();

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createView();
    QAction* makeAction(int id, const std::string& text);
    void updateAction(QAction* action);
    void updateMenu(QMenu* menu);
    void updateActions();
    void waitUntilPlaced();
    void afterCommand();

    CWinApp& m_app;
    std::map<int, QAction*> m_actions;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_messagePane = nullptr;
    // The pane's idle text as the logic gives it, and as the window shows it.
    QString m_englishIdleMessage;
    QString m_idleMessage;
    QElapsedTimer m_sinceMessagePaint;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancelRequested = false;
    std::vector<QLabel*> m_indicators;
    QtFormView* m_form = nullptr;
    LockKeys m_lockKeys;
    QTimer m_idleTimer;
    std::vector<std::vector<std::string>> m_droppedFiles;
    bool m_closePending = false;
    bool m_shown = false;
};

}  // namespace ostrel
