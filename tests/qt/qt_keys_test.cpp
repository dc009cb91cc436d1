// The keys of the dialogs and lists: an access key for every control, unique
// in its dialog; Tab into a radio group; Enter in the Browse list; Ctrl+C in
// the listing.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

#include "extract/browse_dialog.h"
#include "platform/file_services.h"
#include "qt/qt_dialog.h"
#include "qt/qt_listbox.h"
#include "resources/read_resources.h"
#include "resources/resources.h"
#include "resources/write_resources.h"
#include "support/dialog_script.h"
#include "support/fixtures.h"
#include "support/scripted_platform.h"

namespace ostrel {
namespace {

using test::ControlOf;
using test::RunWith;

// The letter after the "&" of a text, in lower case; none when it has none.
QChar AccessKey(const QString& text)
{
    // Stops one short of the end, so an "&" in last place names no key. In "Save && &Quit" the
    // first pair is stepped over as a whole and the result is "q"; without the extra step its
    // second "&" would be taken as a mark for the space.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;  // "&&" is an ampersand
    }
    return {};
}

// The map keeps one key for a control, so a clash could vanish in it; the vector keeps repeated
// keys, and the check for uniqueness relies on that.
struct Keys {
    std::map<int, QChar> byControl;  // the key that reaches each control
    std::vector<QChar> all;          // every key of the dialog, labels' included
};

// Works in two passes. A label's key counts for the control that is the label's buddy, since an
// edit or a list has no text to carry one; a button's key comes from its own text. Controls with
// id -1 are not looked up.
Keys KeysOf(QtDialog& window, const DialogTemplate& t)
{
    Keys keys;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        const QChar key = AccessKey(label->text());
        if (key.isNull())
            continue;
        // Recorded before a buddy is sought, so the key of a label that leads to no listed control
        // still counts in the search for clashes.
        keys.all.push_back(key);
        for (const ControlTemplate& c : t.controls)
            if (c.id != -1 && window.Control(c.id) == label->buddy())
                keys.byControl[c.id] = key;
    }
    for (const ControlTemplate& c : t.controls) {
        // The cast gives null for a control that is no button as well as for a null pointer, so
        // both end up without a key and are passed over.
        auto* button = qobject_cast<QAbstractButton*>(c.id != -1 ? window.Control(c.id) : nullptr);
        const QChar key = button ? AccessKey(button->text()) : QChar();
        if (key.isNull())
            continue;
        keys.all.push_back(key);
        keys.byControl[c.id] = key;
    }
    return keys;
}

TEST(AccessKeys, EveryControlOfEveryDialogHasOneUniqueInItsDialog)
{
    const DialogTemplate* templates[] = {&AboutTemplate(),  &InfoTemplate(),   &ReadTemplate(),
                                         &MakeDirTemplate(), &BrowseTemplate(), &RenameTemplate(),
                                         &SelectTemplate(),  &WriteTemplate()};
    for (const DialogTemplate* t : templates) {
        SCOPED_TRACE(t->caption);
        CDialog dialog(*t);
        QtDialog window(dialog, nullptr);
        const Keys keys = KeysOf(window, *t);
        for (const ControlTemplate& c : t->controls) {
            // A read-only edit is exempt in the Browse dialog alone; in the other dialogs it needs
            // a key like any control.
            const bool display = c.kind == ControlKind::Edit && (c.style & kReadOnly);
            if (c.id == -1 || c.kind == ControlKind::Icon || c.kind == ControlKind::GroupBox ||
                (display && t->id == IDD_BROWSE))
                continue;  // Browse's directory shown: its label keys the list to choose from
            EXPECT_TRUE(keys.byControl.count(c.id)) << "control " << c.id << " has no access key";
        }
        // Sorting brings equal keys together, so one look at neighbours finds a clash. AccessKey
        // gives lower case, so "&A" and "&a" clash too.
        std::vector<QChar> sorted = keys.all;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
            << "a key stands twice";
    }
}

TEST(AccessKeys, ALabelsKeyTakesTheUserToItsControl)
{
    const struct {
        const DialogTemplate* t;
        Qt::Key key;
        int control;
    } cases[] = {
        {&ReadTemplate(), Qt::Key_T, IDC_DIRECTORY},
        {&BrowseTemplate(), Qt::Key_D, IDC_DIRS},
        {&RenameTemplate(), Qt::Key_F, IDC_RENAME_FROM},  // labels after their edits
        {&RenameTemplate(), Qt::Key_T, IDC_RENAME_TO},
        {&WriteTemplate(), Qt::Key_I, IDC_WRITE_SIZE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t->caption);
        CDialog dialog(*c.t);
        QtDialog window(dialog, nullptr);
        window.show();
        window.activateWindow();
        // Shortcuts work in the active window, and the focus widget is looked up there, so the key
        // must not be sent earlier.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, c.key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), window.Control(c.control)) << c.control;
    }
}

// kGroupStart on 11 and 13 splits the radio buttons into two groups, 11 with 12 and 13 with 14.
// The check box before them and OK after them are the other stops of the Tab key.
const DialogTemplate& RadioTemplate()
{
    static const DialogTemplate t = {
        903,
        "Radios",
        150,
        80,
        false,
        {
            {10, ControlKind::CheckBox, "&Verbose", kNoStyle, {5, 5, 60, 10}},
            {11, ControlKind::RadioButton, "&tar", kGroupStart, {5, 20, 50, 10}},
            {12, ControlKind::RadioButton, "&cpio", kNoStyle, {5, 30, 50, 10}},
            {13, ControlKind::RadioButton, "C&reate", kGroupStart, {70, 20, 50, 10}},
            {14, ControlKind::RadioButton, "&Append", kNoStyle, {70, 30, 50, 10}},
            {IDOK, ControlKind::DefPushButton, "&OK", kNoStyle, {5, 55, 40, 14}},
        },
    };
    return t;
}

TEST(RadioGroups, TabLandsOnTheCheckedButtonOfEachGroup)
{
    CDialog dialog(RadioTemplate());
    QtDialog window(dialog, nullptr);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.CheckDlgButton(12, 1);  // cpio; nothing checked in the second group
    window.Control(10)->setFocus(Qt::TabFocusReason);
    // From the check box, Tab goes to 12, the checked button of the first group, then to 13, the
    // first button of a group with none checked, then to OK and round to the check box.
    const int want[] = {12, 13, IDOK, 10};
    for (int id : want) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), window.Control(id)) << "expected " << id;
    }
    // Space keeps the choice; an arrow moves it, and Tab then follows it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(window.IsDlgButtonChecked(12), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(window.IsDlgButtonChecked(11), 1);
    // Going back to the check box makes the next Tab enter the group afresh; it must land on 11,
    // which the arrow key checked, and no longer on 12.
    window.Control(10)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.Control(11));
}

TEST(BrowseList, EnterEntersTheHighlightedFolder)
{
    test::TempDir dir;
    CurrentDirSaver saved;
    test::ScriptedPlatform platform;
    for (const char* sub : {"alpha", "beta", "beta/inner"})
        ASSERT_TRUE(MakeDir(dir / sub));
    ASSERT_TRUE(ChangeDir(dir.Path()));
    CBrowseDlg dialog;
    dialog.m_strCurrentDir = dir.Path();
    bool stillOpen = false;
    RunWith(dialog, [&](QtDialog& w) {
        auto* list = ControlOf<QtListBox>(w, IDC_DIRS);
        list->setFocus();
        // Brings the lines into the view's model, so that the row asked for next exists.
        list->Sync();
        // Row 2 comes after [..] and [alpha].
        list->setCurrentIndex(list->model()->index(2, 0));  // [beta], as the arrow keys leave it
        QTest::keyClick(list, Qt::Key_Return);
        // Noted while the dialog runs; once EndDialog below has been called, an open window could
        // no longer be told from one that Enter had closed.
        stillOpen = w.isVisible();
        EXPECT_EQ(w.GetItemText(IDC_CURRENT_DIR), dir / "beta");
        EXPECT_EQ(test::Rows(*list), (std::vector<std::string>{"[..]", "[inner]"}));
        w.EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(stillOpen) << "Enter pressed OK instead";
}

TEST(ListingKeys, CtrlCCopiesTheSelectedLinesWhole)
{
    // A known text, so that a copy that does not happen shows up as "before".
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QtListBox list;
    // Longer than what the list displays, so a copy made from the displayed text would come out
    // shortened. The clipboard must get the stored line.
    const std::string longLine(kShownCharacters + 50, 'x');
    for (const std::string& line : {std::string("a"), std::string("b"), longLine, std::string("d")})
        list.AddString(line);
    list.SetSel(0, true);
    list.SetSel(2, true);
    list.Sync();
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "a\n" + longLine + "\n");
}

}  // namespace
}  // namespace ostrel
