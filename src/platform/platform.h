#pragma once
// What the program logic may ask of the window system. One backend drives a
// real Qt window, the scripted backend of the tests plays the user.

#include <signal.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel {

class CDialog;

// The buttons of a message box and its kind: Ok reports a fault or a
// warning, Information a result, the two questions ask.
// YesNoDefaultNo: a question whose safe answer is No, which Enter gives.
enum class MsgType { Ok, YesNo, YesNoCancel, Information, YesNoDefaultNo };

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

enum class HelpCommand { Contents, Context };

// A file picked in a file chooser: its full path and its name as shown.
struct FileChoice {
    std::string path;
    std::string title;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Modal, captioned with the application title; returns IDOK, IDYES, IDNO
    // or IDCANCEL.
    virtual int MessageBox(const std::string& text, MsgType type = MsgType::Ok) = 0;

    // Begun and ended in pairs around every long pass.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

    // The status bar's message pane, repainted at once.
    virtual void SetMessageText(const std::string& text) = 0;

    // How far a long pass has come, for a progress bar beside the message
    // pane with a Cancel button; also keeps the window painted and takes
    // Cancel and Escape, the one input a pass takes. Ended by EndProgress.
    virtual void ShowProgress(int64_t done, int64_t total) { (void)done, (void)total; }
    virtual void EndProgress() {}
    // True once the user has pressed Cancel or Escape while the progress
    // shown now runs: the pass stops at its next point that allows it.
    // EndProgress forgets it. Cheap enough to ask as often as wanted.
    virtual bool CancelRequested() { return false; }

    // Runs the dialog modally; IDOK accepts, anything else cancels.
    virtual int DoModal(CDialog& dialog) = 0;

    // Save-style chooser for a new archive: asks before an existing file is
    // replaced. Nothing when the user cancels.
    virtual std::optional<FileChoice> ChooseNewArchive() = 0;
    // Open-style chooser for an existing archive.
    virtual std::optional<std::string> ChooseArchiveToOpen() = 0;

    // Runs the command after the command now running has ended.
    virtual void PostCommand(int id) = 0;

    // Shows a text file in the user's text viewer; not waited for. False
    // when no viewer could be started.
    virtual bool OpenTextViewer(const std::string& path) = 0;
    // Opens a file or folder with the desktop's default application for
    // its type; not waited for. A platform without a desktop opens nothing.
    virtual void OpenWithDesktop(const std::string& path) { (void)path; }

    // The program's help: its contents page, or the topic of a context number.
    virtual void WinHelp(int data, HelpCommand command) = 0;

    // Settings kept between runs, a number under a section and an entry. A
    // platform that keeps none gives the default back.
    virtual int GetProfileInt(const std::string& section, const std::string& entry,
                              int defaultValue)
    {
        (void)section, (void)entry;
        return defaultValue;
    }
    virtual void WriteProfileInt(const std::string& section, const std::string& entry, int value)
    {
        (void)section, (void)entry, (void)value;
    }
    // A text kept the same way, byte for byte; an empty value removes the entry.
    virtual std::string GetProfileString(const std::string& section, const std::string& entry,
                                         const std::string& defaultValue)
    {
        (void)section, (void)entry;
        return defaultValue;
    }
    virtual void WriteProfileString(const std::string& section, const std::string& entry,
                                    const std::string& value)
    {
        (void)section, (void)entry, (void)value;
    }

    // The clipboard, in the steps the copy command takes; setting the text
    // replaces what the clipboard held. The text is UTF-8 and is taken over
    // as it is: a listing's text can be hundreds of megabytes.
    virtual bool OpenClipboard() = 0;
    virtual bool SetClipboardText(std::string text) = 0;
    virtual void CloseClipboard() = 0;
};

// The platform in use. The backend installs itself before any logic runs.
Platform& ThePlatform();
void SetPlatform(Platform* platform);
// The platform installed, or nullptr.
Platform* InstalledPlatform();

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

// Shows the wait cursor for as long as it lives.
class CWaitCursor {
public:
    CWaitCursor() { ThePlatform().BeginWaitCursor(); }
    ~CWaitCursor() { ThePlatform().EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

}  // namespace ostrel
