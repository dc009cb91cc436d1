#pragma once
// The scripted platform stands in for the user: it answers message boxes,
// dialogs and file choosers from what the test told it to expect, and fails
// the test on anything it was not told about.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/framework.h"
#include "platform/listbox.h"
#include "platform/platform.h"

namespace ostrel::test {

// A list box in memory, with a capacity so that tests reach "list full". It
// keeps the real one's rules: a sorted list puts each line in its place, and
// a list without extended selection holds one selected line at most.
class FakeListBox : public CListBox {
public:
    explicit FakeListBox(int capacity = 1 << 24, unsigned style = kExtendedSel)
        : m_capacity(capacity), m_style(style)
    {
    }
    int AddString(const std::string& line) override;
    void ResetContent() override;
    int GetCount() const override { return static_cast<int>(m_lines.size()); }
    int GetSelCount() const override;
    std::vector<int> GetSelItems() const override;
    void SetSel(int index, bool select) override;
    std::string GetText(int index) const override;

    void SetCapacity(int capacity) { m_capacity = capacity; }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    int m_capacity;
    unsigned m_style;
    std::vector<std::string> m_lines;
    std::vector<char> m_selected;  // beside each line
};

// A shown dialog as the script sees it: controls by id, buttons to press.
class ScriptedDialog : public DialogHost {
public:
    explicit ScriptedDialog(CDialog& dialog);

    CDialog& Dialog() { return m_dialog; }
    // What a user does.
    void Type(int id, const std::string& text);  // an edit, as typed
    void Check(int id, int check = 1);
    void Press(int id);  // runs the button's handler
    // Selects the line of a notifying list box and tells the dialog.
    void DoubleClick(int listId, int index);
    // What the user sees.
    std::string Text(int id) const { return GetItemText(id); }
    bool Ended() const { return m_result.has_value(); }
    int Result() const { return m_result.value_or(IDCANCEL); }

    std::string GetItemText(int id) const override;
    void SetItemText(int id, const std::string& text) override;
    int IsDlgButtonChecked(int id) const override;
    void CheckDlgButton(int id, int check) override;
    void EnableItem(int id, bool enable) override;
    void GotoItem(int id) override { m_focus = id; }
    CListBox* ListBox(int id) override;
    void EndDialog(int result) override { m_result = result; }

    int Focus() const { return m_focus; }
    bool Enabled(int id) const { return !m_disabled.count(id); }

private:
    CDialog& m_dialog;
    std::map<int, std::string> m_texts;
    std::map<int, int> m_checks;
    std::map<int, FakeListBox> m_listBoxes;
    std::set<int> m_disabled;
    std::optional<int> m_result;
    int m_focus = 0;
};

// The main window's form, in memory.
class ScriptedFormHost : public FormHost {
public:
    FakeListBox m_listBox;
    Rect m_client{0, 0, 640, 400};
    std::vector<std::pair<Rect, bool>> m_moves;  // each move and whether it repainted
    bool m_fixedFont = false;

    CListBox* ListBox(int) override { return &m_listBox; }
    Rect ClientRect() const override { return m_client; }
    void MoveItem(int, const Rect& pixels, bool repaint) override
    {
        m_moves.emplace_back(pixels, repaint);
    }
    void SetFixedFont(int) override { m_fixedFont = true; }
};

class ScriptedPlatform : public Platform {
public:
    using DialogScript = std::function<void(ScriptedDialog&)>;

    ScriptedPlatform();   // installs itself
    ~ScriptedPlatform() override;  // fails the test on expectations left over

    // Expectations, consumed in order.
    void ExpectMessage(const std::string& text, int answer = IDOK);
    // A message that begins with `start`, where the rest (the place a
    // fault was met, say) is not what the test is about.
    void ExpectMessageStartingWith(const std::string& start, int answer = IDOK);
    // A message that may come any number of times, or not at all.
    void AllowMessage(const std::string& text) { m_allowedMessages.insert(text); }
    // Any message that begins so, for a test that then checks the whole text.
    void AllowMessagesStartingWith(const std::string& start) { m_allowedStarts.push_back(start); }
    void ExpectDialog(int templateId, DialogScript script);
    void ExpectNewArchive(std::optional<FileChoice> choice);
    void ExpectOpenArchive(std::optional<std::string> path);

    // What happened.
    std::vector<std::string> m_messages;  // every message box shown
    std::vector<int> m_posted;            // commands posted, not yet run
    std::vector<std::string> m_viewed;    // files given to the text viewer
    std::vector<std::string> m_opened;    // URLs given to the desktop's default application
    std::vector<MsgType> m_messageTypes;  // beside m_messages
    std::vector<std::pair<int, HelpCommand>> m_help;
    std::vector<std::string> m_statusTexts;
    std::map<std::pair<std::string, std::string>, int> m_profile;  // the settings kept
    std::map<std::pair<std::string, std::string>, std::string> m_profileStrings;
    int m_waitDepth = 0;
    int m_waitPairs = 0;

    // The clipboard is the real one of the Qt platform; these make it fail
    // the ways a desktop clipboard can.
    bool m_clipboardAvailable = true;
    bool m_clipboardAccepts = true;
    bool m_clipboardOpen = false;
    // The clipboard's plain text; nothing when it holds none.
    static std::optional<std::string> ClipboardText();
    static void SetClipboard(const std::string& text);

    // Runs the posted commands through the application, as the event loop would.
    void RunPosted(CWinApp& app);

    int MessageBox(const std::string& text, MsgType type) override;
    void BeginWaitCursor() override { ++m_waitDepth; }
    void EndWaitCursor() override;
    void SetMessageText(const std::string& text) override { m_statusTexts.push_back(text); }
    // Told of each progress report of a long pass, so a test can act in its middle.
    std::function<void(int64_t done, int64_t total)> m_onProgress;
    void ShowProgress(int64_t done, int64_t total) override
    {
        if (m_onProgress)
            m_onProgress(done, total);
    }
    void EndProgress() override
    {
        m_cancelPressed = false;
        ++m_progressEnds;
    }
    // The user presses Cancel: typically from m_onProgress, at a chosen point
    // of a pass. Taken back by the pass's EndProgress.
    void PressCancel() { m_cancelPressed = true; }
    bool CancelRequested() override { return m_cancelPressed; }
    int m_progressEnds = 0;
    bool m_cancelPressed = false;
    int DoModal(CDialog& dialog) override;
    std::optional<FileChoice> ChooseNewArchive() override;
    // Told while the new-archive chooser shows, so a test can look at the window behind it.
    std::function<void()> m_whileChoosingNew;
    std::optional<std::string> ChooseArchiveToOpen() override;
    void PostCommand(int id) override { m_posted.push_back(id); }
    // Whether the text viewer starts.
    bool m_viewerStarts = true;
    bool OpenTextViewer(const std::string& path) override
    {
        m_viewed.push_back(path);
        return m_viewerStarts;
    }
    void OpenWithDesktop(const std::string& path) override
    {
        m_opened.push_back("file://" + path);
    }
    void WinHelp(int data, HelpCommand command) override { m_help.emplace_back(data, command); }
    int GetProfileInt(const std::string& section, const std::string& entry,
                      int defaultValue) override;
    void WriteProfileInt(const std::string& section, const std::string& entry,
                         int value) override
    {
        m_profile[{section, entry}] = value;
    }
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue) override;
    void WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& value) override;
    bool OpenClipboard() override;
    bool SetClipboardText(std::string text) override;
    void CloseClipboard() override { m_clipboardOpen = false; }

private:
    struct ExpectedMessage {
        std::string text;
        int answer;
        bool start = false;  // the text begins the message
    };
    struct ExpectedDialog {
        int templateId;
        DialogScript script;
    };
    std::deque<ExpectedMessage> m_expectedMessages;
    std::set<std::string> m_allowedMessages;
    std::vector<std::string> m_allowedStarts;
    std::deque<ExpectedDialog> m_expectedDialogs;
    std::deque<std::optional<FileChoice>> m_newArchive;
    std::deque<std::optional<std::string>> m_openArchive;
};

}  // namespace ostrel::test
