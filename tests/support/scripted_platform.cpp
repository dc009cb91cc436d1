/*
 * Stands in for the desktop so that application code runs without a user. A test queues its
 * expectations first; each box, dialog or chooser the program then opens takes the front one of
 * its queue and gets the answer at once. Dialogs work on an in-memory set of texts, checks and
 * list boxes, which the test's script drives as a user would. What comes unexpected fails the test
 * when it is shown, and what was expected but never came fails it when the platform is destroyed.
 */
#include "support/scripted_platform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

#include <gtest/gtest.h>

namespace ostrel::test {

int FakeListBox::AddString(const std::string& line)
{
    // A full list refuses the line and stays as it was, which lets a test reach the out-of-space
    // path with a small capacity.
    if (GetCount() >= m_capacity)
        return LB_ERRSPACE;
    auto at = m_lines.end();
    // upper_bound puts a line after those equal to it, so equal lines keep the order they were
    // added in.
    if (m_style & kSorted)
        at = std::upper_bound(m_lines.begin(), m_lines.end(), line, SortsBefore);
    // Taken before the insert, which invalidates the iterator. The selection flags get their entry
    // at the same index, so that each flag stays with its line.
    const auto index = at - m_lines.begin();
    m_lines.insert(at, line);
    m_selected.insert(m_selected.begin() + index, 0);
    return static_cast<int>(index);
}

void FakeListBox::ResetContent()
{
    m_lines.clear();
    m_selected.clear();
}

int FakeListBox::GetSelCount() const
{
    return static_cast<int>(std::count(m_selected.begin(), m_selected.end(), 1));
}

std::vector<int> FakeListBox::GetSelItems() const
{
    std::vector<int> items;
    for (size_t i = 0; i < m_selected.size(); ++i)
        if (m_selected[i])
            items.push_back(static_cast<int>(i));
    return items;
}

void FakeListBox::SetSel(int index, bool select)
{
    // Index -1 means all lines; anything else outside the list is ignored.
    if (index < -1 || index >= GetCount())
        return;
    if (!(m_style & kExtendedSel)) {
        // One line at most: selecting one drops the other, and all lines at
        // once can only be deselected.
        if (select && index < 0)
            return;
        // Deselecting a single line skips this and clears only that line's own flag below.
        if (select || index < 0)
            std::fill(m_selected.begin(), m_selected.end(), 0);
        if (index >= 0)
            m_selected[static_cast<size_t>(index)] = select;
        return;
    }
    if (index < 0)
        std::fill(m_selected.begin(), m_selected.end(), select);
    else
        m_selected[static_cast<size_t>(index)] = select;
}

std::string FakeListBox::GetText(int index) const
{
    return index >= 0 && index < GetCount() ? m_lines[static_cast<size_t>(index)] : std::string();
}

ScriptedDialog::ScriptedDialog(CDialog& dialog) : m_dialog(dialog)
{
    // Only list boxes need an object up front; texts and checks come into being when first set and
    // read as empty or 0 until then.
    for (const auto& control : dialog.Template().controls)
        if (control.kind == ControlKind::ListBox)
            m_listBoxes.emplace(control.id, FakeListBox(1 << 24, control.style));
}

void ScriptedDialog::Type(int id, const std::string& text)
{
    const ControlTemplate* control = m_dialog.Template().Find(id);
    ASSERT_TRUE(control) << "no control " << id;
    EXPECT_FALSE(control->style & kReadOnly) << "control " << id << " is read-only";
    EXPECT_TRUE(Enabled(id)) << "control " << id << " is disabled";
    // Passes through EditText with the control's style, as text set by the dialog does in
    // SetItemText, so both are stored by the same rules.
    m_texts[id] = EditText(control->style, text);
}

void ScriptedDialog::Check(int id, int check)
{
    const ControlTemplate* control = m_dialog.Template().Find(id);
    ASSERT_TRUE(control) << "no control " << id;
    if (control->kind == ControlKind::RadioButton && check) {
        // Checking one radio button clears the others of its group.
        const auto& controls = m_dialog.Template().controls;
        // Find's pointer is turned into an iterator by its distance from the start of the array,
        // so it has to point into this same vector.
        auto first = controls.begin() + (control - controls.data());
        // Goes back to the button that starts the group, or to the first of an unbroken run of
        // radio buttons. With A (group start), B, C (group start), D, checking B goes back to A,
        // clears A and B and stops at C.
        while (first != controls.begin() && !(first->style & kGroupStart) &&
               std::prev(first)->kind == ControlKind::RadioButton)
            --first;
        for (auto it = first; it != controls.end() && it->kind == ControlKind::RadioButton; ++it) {
            if (it != first && (it->style & kGroupStart))
                break;
            m_checks[it->id] = 0;
        }
    }
    // Set after the loop, which clears this button along with its group.
    m_checks[id] = check;
}

void ScriptedDialog::Press(int id)
{
    ASSERT_TRUE(m_dialog.Template().Find(id)) << "no button " << id;
    EXPECT_TRUE(Enabled(id)) << "button " << id << " is disabled";
    m_dialog.OnCommand(id);
}

void ScriptedDialog::DoubleClick(int listId, int index)
{
    const ControlTemplate* control = m_dialog.Template().Find(listId);
    ASSERT_TRUE(control && control->kind == ControlKind::ListBox) << "no list box " << listId;
    ASSERT_TRUE(control->style & kNotify) << "list box " << listId << " tells nobody";
    CListBox* list = ListBox(listId);
    ASSERT_TRUE(index >= 0 && index < list->GetCount()) << "no line " << index;
    // The line is selected before the dialog is told, so its handler finds it through the
    // selection. The notice is a command with the list's own id.
    list->SetSel(index, true);
    m_dialog.OnCommand(listId);
}

std::string ScriptedDialog::GetItemText(int id) const
{
    auto it = m_texts.find(id);
    return it == m_texts.end() ? std::string() : it->second;
}

void ScriptedDialog::SetItemText(int id, const std::string& text)
{
    const ControlTemplate* control = m_dialog.Template().Find(id);
    // An id without a control in the template keeps the text unchanged.
    m_texts[id] = control ? EditText(control->style, text) : text;
}

int ScriptedDialog::IsDlgButtonChecked(int id) const
{
    auto it = m_checks.find(id);
    return it == m_checks.end() ? 0 : it->second;
}

// Touches this one button only; the clearing of a radio group is done in Check.
void ScriptedDialog::CheckDlgButton(int id, int check) { m_checks[id] = check; }

void ScriptedDialog::EnableItem(int id, bool enable)
{
    if (enable)
        m_disabled.erase(id);
    else
        m_disabled.insert(id);
}

CListBox* ScriptedDialog::ListBox(int id)
{
    auto it = m_listBoxes.find(id);
    return it == m_listBoxes.end() ? nullptr : &it->second;
}

ScriptedPlatform::ScriptedPlatform() { SetPlatform(this); }

ScriptedPlatform::~ScriptedPlatform()
{
    // Every expectation still queued is reported here, so a test need not check that its boxes and
    // choosers were really shown.
    for (const auto& m : m_expectedMessages)
        ADD_FAILURE() << "expected message box never shown: \"" << m.text << "\"";
    for (const auto& d : m_expectedDialogs)
        ADD_FAILURE() << "expected dialog " << d.templateId << " never shown";
    if (!m_newArchive.empty())
        ADD_FAILURE() << "expected new-archive chooser never shown";
    if (!m_openArchive.empty())
        ADD_FAILURE() << "expected open chooser never shown";
    EXPECT_EQ(m_waitDepth, 0) << "wait cursor left on";
    EXPECT_FALSE(m_clipboardOpen) << "clipboard left open";
    SetPlatform(nullptr);
}

void ScriptedPlatform::ExpectMessage(const std::string& text, int answer)
{
    m_expectedMessages.push_back({text, answer});
}

void ScriptedPlatform::ExpectMessageStartingWith(const std::string& start, int answer)
{
    // The third field makes MessageBox compare only the beginning of the text.
    m_expectedMessages.push_back({start, answer, true});
}

void ScriptedPlatform::ExpectDialog(int templateId, DialogScript script)
{
    m_expectedDialogs.push_back({templateId, std::move(script)});
}

void ScriptedPlatform::ExpectNewArchive(std::optional<FileChoice> choice)
{
    m_newArchive.push_back(std::move(choice));
}

void ScriptedPlatform::ExpectOpenArchive(std::optional<std::string> path)
{
    m_openArchive.push_back(std::move(path));
}

void ScriptedPlatform::RunPosted(CWinApp& app)
{
    while (!m_posted.empty()) {
        int id = m_posted.front();
        // Removed before it is dispatched, since the handler may post further commands; the loop
        // runs those too, until none is left.
        m_posted.erase(m_posted.begin());
        app.DispatchCommand(id);
    }
}

int ScriptedPlatform::MessageBox(const std::string& text, MsgType type)
{
    m_messages.push_back(text);
    m_messageTypes.push_back(type);
    const bool allowed = m_allowedMessages.count(text) ||
                         std::any_of(m_allowedStarts.begin(), m_allowedStarts.end(),
                                     [&](const std::string& start) { return text.starts_with(start); });
    // An allowed message is answered without using up an expectation, unless the front one has
    // exactly its text. With "Done" allowed and also first in the queue, that entry is taken and
    // its answer returned; with another text first, the answer is IDOK and the queue stays.
    if (allowed && (m_expectedMessages.empty() || m_expectedMessages.front().text != text))
        return IDOK;
    if (m_expectedMessages.empty()) {
        ADD_FAILURE() << "unexpected message box: \"" << text << "\"";
        return IDCANCEL;
    }
    // Copied because the pop destroys the front entry. Order counts: a message that does not match
    // still uses up the entry and gets its answer, after failing the test.
    ExpectedMessage expected = m_expectedMessages.front();
    m_expectedMessages.pop_front();
    if (expected.start)
        EXPECT_TRUE(text.starts_with(expected.text)) << "message box text: " << text;
    else
        EXPECT_EQ(text, expected.text) << "message box text";
    return expected.answer;
}

void ScriptedPlatform::EndWaitCursor()
{
    EXPECT_GT(m_waitDepth, 0) << "wait cursor ended without a begin";
    --m_waitDepth;
    // Counts every end, nested ones included, not just the one that brings the depth back to 0.
    ++m_waitPairs;
}

int ScriptedPlatform::DoModal(CDialog& dialog)
{
    if (m_expectedDialogs.empty()) {
        ADD_FAILURE() << "unexpected dialog " << dialog.Template().id;
        return IDCANCEL;
    }
    // Taken off the queue before the script runs, because the script may open another dialog,
    // which comes back here and must find its own expectation in front.
    ExpectedDialog expected = std::move(m_expectedDialogs.front());
    m_expectedDialogs.pop_front();
    EXPECT_EQ(dialog.Template().id, expected.templateId) << "dialog shown";
    ScriptedDialog shown(dialog);
    // The dialog reaches its controls through shown, a local, so it is attached before
    // OnInitDialog fills them and detached before shown goes away.
    dialog.Attach(&shown);
    dialog.OnInitDialog();
    expected.script(shown);
    dialog.Attach(nullptr);
    EXPECT_TRUE(shown.Ended()) << "the script left dialog " << expected.templateId << " open";
    return shown.Result();
}

namespace {

// The user's next answer to a chooser; a chooser nobody expected fails the test.
template <typename Answer>
Answer NextAnswer(std::deque<Answer>& answers, const char* chooser)
{
    // Answer has to be an optional. A queued empty one comes back just like the answer to an
    // unexpected chooser, but without failing the test.
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected " << chooser;
        return std::nullopt;
    }
    Answer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace

std::optional<FileChoice> ScriptedPlatform::ChooseNewArchive()
{
    // Runs before the answer is taken, so the hook may still queue that answer.
    if (m_whileChoosingNew)
        m_whileChoosingNew();
    return NextAnswer(m_newArchive, "new-archive chooser");
}

std::optional<std::string> ScriptedPlatform::ChooseArchiveToOpen()
{
    return NextAnswer(m_openArchive, "open chooser");
}

int ScriptedPlatform::GetProfileInt(const std::string& section, const std::string& entry,
                                    int defaultValue)
{
    auto it = m_profile.find({section, entry});
    return it == m_profile.end() ? defaultValue : it->second;
}

std::string ScriptedPlatform::GetProfileString(const std::string& section,
                                               const std::string& entry,
                                               const std::string& defaultValue)
{
    auto it = m_profileStrings.find({section, entry});
    return it == m_profileStrings.end() ? defaultValue : it->second;
}

void ScriptedPlatform::WriteProfileString(const std::string& section, const std::string& entry,
                                          const std::string& value)
{
    // Storing an empty value removes the entry, so a later GetProfileString gives the caller's
    // default, not an empty string.
    if (value.empty())
        m_profileStrings.erase({section, entry});
    else
        m_profileStrings[{section, entry}] = value;
}

bool ScriptedPlatform::OpenClipboard()
{
    // Refused before anything is marked open, so a caller that gets false has nothing to close.
    if (!m_clipboardAvailable)
        return false;
    EXPECT_FALSE(m_clipboardOpen) << "clipboard opened twice";
    m_clipboardOpen = true;
    return true;
}

bool ScriptedPlatform::SetClipboardText(std::string text)
{
    EXPECT_TRUE(m_clipboardOpen) << "clipboard written while closed";
    if (!m_clipboardAccepts)
        return false;
    SetClipboard(text);
    return true;
}

std::optional<std::string> ScriptedPlatform::ClipboardText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Content without text gives nullopt.
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text().toStdString();
}

void ScriptedPlatform::SetClipboard(const std::string& text)
{
    // The length is passed along so that a NUL byte inside the text does not cut it short.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace ostrel::test
