#pragma once
// The platform of the command line's actions on a desktop: a small window
// with the pass's text, a progress bar and Cancel, shown once the action
// has run for a moment; messages in message boxes of their own.

#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QWidget>

#include "platform/windowless_platform.h"

class QLabel;
class QProgressBar;

namespace ostrel {

class QtProgressWindow : public QWidget {
public:
    QtProgressWindow();
    void SetText(const QString& text);
    void SetProgress(int64_t done, int64_t total);
    bool Cancelled() const { return m_cancelled; }
    // Cancel, as the user presses it.
    void Cancel() { m_cancelled = true; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_text;
    QProgressBar* m_bar;
    bool m_cancelled = false;
};

class QtProgressPlatform : public WindowlessPlatform {
public:
    QtProgressPlatform();

    QtProgressWindow& Window() { return m_window; }

    int MessageBox(const std::string& text, MsgType type) override;
    void SetMessageText(const std::string& text) override;
    void ShowProgress(int64_t done, int64_t total) override;
    bool CancelRequested() override;

private:
    // Paints the window and takes Cancel, at most every so often.
    void KeepAlive();
    // Puts the last text given into the window.
    void ShowPendingText();

    QtProgressWindow m_window;
    QElapsedTimer m_running;
    QElapsedTimer m_sinceEvents;
    std::optional<std::string> m_pendingText;
};

}  // namespace ostrel
