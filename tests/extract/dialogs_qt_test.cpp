// The Read, Make Directory, Browse, Rename and File Selection dialogs as
// real Qt windows on the offscreen platform, and the real listing's
// selection as the Read command takes it.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <functional>

#include "app/ostrel_app.h"
#include "archive/ostrel_doc.h"
#include "extract/browse_dialog.h"
#include "extract/read_command.h"
#include "extract/selection.h"
#include "platform/file_services.h"
#include "qt/main_frame.h"
#include "qt/qt_dialog.h"
#include "qt/qt_form_view.h"
#include "qt/qt_listbox.h"
#include "qt/qt_platform.h"
#include "resources/read_resources.h"
#include "resources/resources.h"
#include "support/dialog_script.h"
#include "support/fixtures.h"
#include "support/scripted_platform.h"

namespace ostrel::test {
namespace {

// Sends a mouse press and release through Qt's event handling instead of calling the button's
// slot, so a disabled button does not answer.
void Press(QtDialog& window, int id)
{
    QTest::mouseClick(ControlOf<QPushButton>(window, id), Qt::LeftButton);
}

// Every control of the template is there, shown, inside the dialog, with
// its text and kind; labels and group boxes have no id and are found by text.
void ExpectControls(QtDialog& window, const DialogTemplate& t)
{
    // An ASSERT that fails in here leaves only this function; the script that called it goes on
    // with its next step.
    EXPECT_EQ(window.windowTitle().toStdString(), t.caption);
    const QRect inside = window.rect();
    for (const ControlTemplate& c : t.controls) {
        SCOPED_TRACE(c.text.empty() ? std::to_string(c.id) : c.text);
        // An id of -1 marks a control without one. A control whose id the window does not know
        // also falls through to the search by text, and fails below if that finds nothing.
        QWidget* widget = c.id != -1 ? window.Control(c.id) : nullptr;
        if (!widget) {
            // Neither loop stops at a match: the last label with the text is taken, and a group
            // box with the same text replaces it.
            for (QLabel* label : window.findChildren<QLabel*>())
                if (label->text().toStdString() == c.text)
                    widget = label;
            for (QGroupBox* box : window.findChildren<QGroupBox*>())
                if (box->title().toStdString() == c.text)
                    widget = box;
        }
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisible());
        // geometry() is relative to the widget's parent, so this and the next check hold for
        // controls that are direct children of the dialog.
        EXPECT_TRUE(inside.contains(widget->geometry())) << "outside the dialog";
        // The template gives its rectangles in dialog units; the window's own Units() turn them
        // into the pixels to compare with.
        EXPECT_EQ(widget->geometry(), window.Units().ToPixels(c.rect));
        switch (c.kind) {
        case ControlKind::Edit: {
            auto* edit = qobject_cast<QLineEdit*>(widget);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->isReadOnly(), (c.style & kReadOnly) != 0);
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = qobject_cast<QPushButton*>(widget);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text().toStdString(), c.text);
            // Held both ways: a plain push button that became the default fails as well as a
            // default one that did not.
            EXPECT_EQ(button->isDefault(), c.kind == ControlKind::DefPushButton);
            break;
        }
        case ControlKind::CheckBox:
            EXPECT_NE(qobject_cast<QCheckBox*>(widget), nullptr);
            break;
        case ControlKind::RadioButton:
            EXPECT_NE(qobject_cast<QRadioButton*>(widget), nullptr);
            break;
        case ControlKind::ListBox:
            EXPECT_NE(qobject_cast<QtListBox*>(widget), nullptr);
            break;
        // Kinds without a case get only the checks before the switch.
        default: break;
        }
    }
}

// The members are built before SetUp runs, so `saved` is made while the former directory is still
// current. They are destroyed in reverse order, `saved` before `dir`; keep that order when adding
// members.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ChangeDir(dir.Path())); }
    TempDir dir;
    CurrentDirSaver saved;
    ScriptedPlatform platform;
};

TEST_F(Dialogs, ReadArchiveShowsAndReturnsItsValues)
{
    CReadDlg dialog;
    dialog.m_strDirectory = "/Some/Target Dir";
    dialog.m_bSelectedOnly = 1;
    dialog.m_bNoOverwrite = 1;
    // The dialog starts with values that differ from those wanted at the end, so a control that is
    // not filled in or not read back shows up.
    const int result = RunWith(dialog, [](QtDialog& w) {
        ExpectControls(w, ReadTemplate());
        auto* target = ControlOf<QLineEdit>(w, IDC_DIRECTORY);
        EXPECT_EQ(target->text(), QStringLiteral("/Some/Target Dir"));
        // The focus must be on the directory edit from the start, before the script has touched
        // anything.
        EXPECT_EQ(w.focusWidget(), target);
        EXPECT_TRUE(ControlOf<QRadioButton>(w, IDC_SELECTED_ONLY)->isChecked());
        EXPECT_FALSE(ControlOf<QRadioButton>(w, IDC_ALL_FILES)->isChecked());
        EXPECT_TRUE(ControlOf<QCheckBox>(w, IDC_NO_OVERWRITE)->isChecked());
        target->clear();
        QTest::keyClicks(target, "/Other/Place");  // the case stays as typed
        ClickMark(ControlOf<QRadioButton>(w, IDC_ALL_FILES));
        // One click turns each box over. No Overwrite was set to 1 above and ends at 0; the other
        // four start unmarked and end at 1.
        for (int id : {IDC_RENAME_INTERACTIVELY, IDC_NO_OVERWRITE, IDC_IGNORE_OLDER,
                       IDC_RESTORE_TIMES, IDC_KEEP_LONG_NAMES})
            ClickMark(ControlOf<QCheckBox>(w, id));
        Press(w, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_strDirectory, "/Other/Place");
    EXPECT_EQ(dialog.m_bSelectedOnly, 0);
    EXPECT_EQ(dialog.m_bRenameInteractively, 1);
    EXPECT_EQ(dialog.m_bNoOverwrite, 0);
    EXPECT_EQ(dialog.m_bIgnoreOlder, 1);
    EXPECT_EQ(dialog.m_bRestoreTimes, 1);
    EXPECT_EQ(dialog.m_bKeepLongNames, 1);
}

TEST_F(Dialogs, ReadArchiveHelpAndCancel)
{
    CReadDlg dialog;
    dialog.m_strDirectory = "kept";
    const int result = RunWith(dialog, [](QtDialog& w) {
        // An edit made before Cancel must not reach the dialog's member, which still holds "kept"
        // afterwards.
        ControlOf<QLineEdit>(w, IDC_DIRECTORY)->setText("changed");
        // Help leaves the dialog open: the Cancel pressed next is what gives the result. The one
        // entry in m_help shows that the request was made once, with the context of this dialog.
        Press(w, IDC_READ_HELP);
        Press(w, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.m_strDirectory, "kept");
    EXPECT_EQ(platform.m_help, (std::vector<std::pair<int, HelpCommand>>{
                                   {HELP_CONTEXT_READ, HelpCommand::Context}}));
}

TEST_F(Dialogs, MakeDirectoryReturnsTheNameAsTyped)
{
    CMakeDirDlg dialog;
    RunWith(dialog, [](QtDialog& w) {
        ExpectControls(w, MakeDirTemplate());
        QTest::keyClicks(ControlOf<QLineEdit>(w, IDC_DIR_NAME), "New Dir");
        // No OK is pressed here: Return in the edit has to set off the default button, and that
        // ends the dialog.
        QTest::keyClick(ControlOf<QLineEdit>(w, IDC_DIR_NAME), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.m_strDirName, "New Dir");
}

TEST_F(Dialogs, RenameOpensWithTheToFieldFocused)
{
    CRenameDlg dialog;
    dialog.m_strFrom = "Src/Main.c";
    RunWith(dialog, [](QtDialog& w) {
        ExpectControls(w, RenameTemplate());
        EXPECT_EQ(ControlOf<QLineEdit>(w, IDC_RENAME_FROM)->text(), QStringLiteral("Src/Main.c"));
        auto* to = ControlOf<QLineEdit>(w, IDC_RENAME_TO);
        EXPECT_EQ(w.focusWidget(), to);
        // Typed without a click into the field first, which is how the dialog is used when it
        // opens with the focus there.
        QTest::keyClicks(to, "Other Name.TXT");
        Press(w, IDC_RENAME_HELP);
        // Sent after Help was pressed, so the name typed before it must still be there when the
        // dialog ends.
        QTest::keyClick(to, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.m_strTo, "Other Name.TXT");
    EXPECT_EQ(platform.m_help.size(), 1u);
}

TEST_F(Dialogs, FileSelectionKeepsThePatternAsTyped)
{
    CSelectDlg dialog;
    RunWith(dialog, [](QtDialog& w) {
        ExpectControls(w, SelectTemplate());
        // Capitals and the blank inside the pattern must come back unchanged.
        QTest::keyClicks(ControlOf<QLineEdit>(w, IDC_PATTERN), "*.C Name");
        Press(w, IDC_SELECT_HELP);
        Press(w, IDOK);
    });
    EXPECT_EQ(dialog.m_strPattern, "*.C Name");
    EXPECT_EQ(platform.m_help, (std::vector<std::pair<int, HelpCommand>>{
                                   {HELP_CONTEXT_SELECT, HelpCommand::Context}}));
}

TEST_F(Dialogs, BrowseListsSubdirectoriesAndEntersThemByDoubleClick)
{
    // "beta" stands before "beta/inner", since a directory needs its parent first. The hidden
    // directory, and the plain file made below, are there to be left out of the rows.
    for (const char* sub : {"beta", "Alpha", "beta/inner", ".hidden"})
        ASSERT_TRUE(MakeDir(dir / sub));
    WriteFile(dir / "file", "");
    CBrowseDlg dialog;
    dialog.m_strCurrentDir = dir.Path();
    RunWith(dialog, [&](QtDialog& w) {
        ExpectControls(w, BrowseTemplate());
        auto* list = ControlOf<QtListBox>(w, IDC_DIRS);
        auto* current = ControlOf<QLineEdit>(w, IDC_CURRENT_DIR);
        EXPECT_EQ(current->text().toStdString(), dir.Path());
        EXPECT_EQ(Rows(*list), (std::vector<std::string>{"[..]", "[Alpha]", "[beta]"}));
        // Rows count from 0 with [..] first, so 2 is [beta]. Entering it fills the list anew, and
        // from then on row numbers mean the new rows: 0 leads back up, and 1 is [Alpha] again.
        DoubleClickRow(*list, 2);
        EXPECT_EQ(current->text().toStdString(), dir / "beta");
        EXPECT_EQ(Rows(*list), (std::vector<std::string>{"[..]", "[inner]"}));
        DoubleClickRow(*list, 0);
        EXPECT_EQ(current->text().toStdString(), dir.Path());
        DoubleClickRow(*list, 1);
        Press(w, IDOK);
    });
    EXPECT_EQ(dialog.m_strCurrentDir, dir / "Alpha");
    // The process itself is in the chosen directory once the dialog has returned, not only the
    // dialog's member. The fixture's `saved` is there for such changes.
    EXPECT_EQ(GetCurrentDir(), dir / "Alpha");
}

// A directory named in Latin-1 is a target like any other: the Read and
// Browse edits give its bytes back as they were, also after a Browse.
TEST_F(Dialogs, PathsThatAreNotUtf8PassThroughTheEditsWhole)
{
    // 0xE9 opens a three-byte sequence in UTF-8, and here nothing follows it, so the name cannot
    // be decoded as UTF-8. An edit that simply converted it would lose the byte.
    const std::string latin1 = dir / "caf\xe9";
    ASSERT_TRUE(MakeDir(latin1));
    ASSERT_TRUE(MakeDir(latin1 + "/sub"));
    CReadDlg read;
    read.m_strDirectory = latin1;
    RunWith(read, [&](QtDialog& w) {
        // Typed after it, as the user would: the bytes before stay.
        auto* target = ControlOf<QLineEdit>(w, IDC_DIRECTORY);
        // End puts the cursor behind the text and drops a selection, which the typing would
        // otherwise replace.
        QTest::keyClick(target, Qt::Key_End);
        QTest::keyClicks(target, "/sub");
        Press(w, IDOK);
    });
    EXPECT_EQ(read.m_strDirectory, latin1 + "/sub");
    // Browse is started in the directory itself, so both its current path and the path it builds
    // on entering [sub] hold the byte.
    ASSERT_TRUE(ChangeDir(latin1));
    CBrowseDlg browse;
    browse.m_strCurrentDir = latin1;
    RunWith(browse, [&](QtDialog& w) {
        DoubleClickRow(*ControlOf<QtListBox>(w, IDC_DIRS), 1);  // [sub] after [..]
        Press(w, IDOK);
    });
    EXPECT_EQ(browse.m_strCurrentDir, latin1 + "/sub");
}

// The program's main window with a listing of eight members: what the user
// selects there with the mouse and the keys is what Read extracts.
class ListingSelection : public ::testing::Test {
protected:
    // Leaves the window with the archive open and its rows laid out. The steps build on each
    // other: files, archive, opening, then layout, and last the state of the actions.
    void SetUp() override
    {
        ASSERT_TRUE(MakeDir(dir / "src"));
        ASSERT_TRUE(MakeDir(dir / "out"));
        std::string names;
        for (int i = 0; i < 8; ++i) {
            // Each file holds its own number, so m3 holds "3" and a mix-up between members shows
            // in the contents.
            WriteFile(dir / ("src/m" + std::to_string(i)), std::to_string(i));
            names += " m" + std::to_string(i);
        }
        // The names are given to tar in order, so row i of the listing is the member "m" plus i.
        // The tests count on this when they turn rows into files.
        ASSERT_EQ(RunIn(dir / "src", "tar -cf ../eight.tar" + names), 0);
        app.InitInstance(dir / "eight.tar");
        QCoreApplication::processEvents();
        Listing().Sync();
        // Lays the rows out at once instead of at the next paint; RowCentre needs their rectangles
        // to be valid.
        Listing().doItemsLayout();
        // The actions take their state from the update pass, as on screen.
        frame.UpdateIdle();
    }
    // As the user opening each menu: its items take their state.
    void OpenMenus()
    {
        for (QMenu* menu : frame.menuBar()->findChildren<QMenu*>())
            emit menu->aboutToShow();
    }
    QtListBox& Listing() { return *static_cast<QtListBox*>(frame.Form()->Control(IDC_LISTBOX)); }
    QPoint RowCentre(int row)
    {
        // visualRect answers in the viewport's coordinates, which is why Click sends its event to
        // the viewport and not to the list.
        return Listing().visualRect(Listing().model()->index(row, 0)).center();
    }
    void Click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(Listing().viewport(), Qt::LeftButton, modifiers, RowCentre(row));
    }
    // Runs the Read command through its dialog and gives the files written, name to contents.
    // "Selected only" has to be marked already when the dialog opens, so call this only with a
    // selection in the list.
    std::map<std::string, std::string> ReadSelected()
    {
        const std::string out = dir / "out";
        // The answer must be in place before the action is triggered, since the dialog is asked
        // for while trigger() runs.
        platform.ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_SELECTED_ONLY), 1);
            d.Type(IDC_DIRECTORY, out);
            d.Press(IDOK);
        });
        frame.Action(ID_ACTIONS_READ)->trigger();
        std::map<std::string, std::string> files;
        for (const DirEntry& entry : FindFiles(out, "*", kFindFiles)) {
            files[entry.name] = ReadFile(out + "/" + entry.name);
            // Removed once read, so that a later call in the same test would find only its own
            // files.
            RemoveFile(out + "/" + entry.name);
        }
        return files;
    }

    TempDir dir;
    CurrentDirSaver saved;
    ScriptedPlatform platform;
    // The frame takes a reference to the app, so the app is declared first and outlives it.
    COstrelApp app;
    QtMainFrame frame{app};
};

TEST_F(ListingSelection, MouseClicksChooseWhatReadExtracts)
{
    ASSERT_EQ(Listing().GetCount(), 8);
    // The plain click selects row 1 alone and sets the anchor. Shift extends from there to row 3,
    // and Control adds row 6 without dropping the others.
    Click(1);
    Click(3, Qt::ShiftModifier);
    Click(6, Qt::ControlModifier);
    EXPECT_EQ(Listing().GetSelItems(), (std::vector<int>{1, 2, 3, 6}));
    EXPECT_EQ(ReadSelected(), (std::map<std::string, std::string>{
                                  {"m1", "1"}, {"m2", "2"}, {"m3", "3"}, {"m6", "6"}}));
}

TEST_F(ListingSelection, ShiftAndArrowsExtendTheSelection)
{
    Click(4);
    // One key goes to the viewport and one to the list itself, and both must extend the selection:
    // from 4 to 5, then to 6.
    QTest::keyClick(Listing().viewport(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&Listing(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Listing().GetSelItems(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(ReadSelected(),
              (std::map<std::string, std::string>{{"m4", "4"}, {"m5", "5"}, {"m6", "6"}}));
}

TEST_F(ListingSelection, ToolbarAndMenuCommandsSelectInTheRealList)
{
    QAction* selectAll = frame.Action(ID_ACTIONS_SELECTALL);
    OpenMenus();
    selectAll->trigger();
    EXPECT_EQ(Listing().GetSelCount(), 8);
    // The selection has changed since the menus were last opened, so their items take their state
    // again before the next command.
    OpenMenus();
    frame.Action(ID_ACTIONS_DESELECTALL)->trigger();
    EXPECT_EQ(Listing().GetSelCount(), 0);

    // The toolbar has no menu to open; its buttons depend on the update pass, which is run by hand
    // here.
    frame.UpdateIdle();
    QAction* select = frame.Action(ID_ACTIONS_SELECT);
    EXPECT_TRUE(frame.ToolBar()->actions().contains(select));
    EXPECT_TRUE(select->isEnabled());
    EXPECT_TRUE(frame.ToolBar()->actions().contains(frame.Action(ID_ACTIONS_READ)));
    platform.ExpectDialog(IDD_SELECT, [](ScriptedDialog& d) {
        // The blanks before the pattern must not keep it from matching "m7".
        d.Type(IDC_PATTERN, "  m7");
        d.Press(IDOK);
    });
    select->trigger();
    EXPECT_EQ(Listing().GetSelItems(), (std::vector<int>{7}));
    Listing().Sync();
    // Asks Qt's selection model, from which the view paints, and not only the list's GetSelItems:
    // after Sync the two must agree.
    EXPECT_TRUE(Listing().selectionModel()->isSelected(Listing().model()->index(7, 0)));
    EXPECT_EQ(ReadSelected(), (std::map<std::string, std::string>{{"m7", "7"}}));
}

// The window's own platform, the Read dialog answered: all files into `target`.
class ReadingPlatform : public QtPlatform {
public:
    explicit ReadingPlatform(std::string target) : m_target(std::move(target)) {}
    int DoModal(CDialog& dialog) override
    {
        // A cast to a reference throws std::bad_cast when it fails, so a dialog other than Read
        // ends the test instead of being answered wrongly.
        auto& read = dynamic_cast<CReadDlg&>(dialog);
        read.m_strDirectory = m_target;
        read.m_bSelectedOnly = 0;
        return IDOK;
    }

private:
    std::string m_target;
};

// Status texts of a pass are painted at most every so often; the last one
// is shown when the pass ends.
TEST(ReadInTheWindow, EndsShowingFinished)
{
    TempDir dir;
    CurrentDirSaver saved;
    for (const char* name : {"a", "b", "c"})
        WriteFile(dir / name, name);
    ASSERT_EQ(RunIn(dir.Path(), "mkdir out && tar -cf three.tar a b c"), 0);
    ReadingPlatform platform(dir / "out");
    // Installed before the app is built and taken out after the inner block, so the app and the
    // frame live and die with a platform in place.
    SetPlatform(&platform);
    {
        COstrelApp app;
        QtMainFrame frame(app);
        platform.SetMainFrame(&frame);
        app.InitInstance(dir / "three.tar");
        frame.RunCommand(ID_ACTIONS_READ);
        // Read right after the command, with no event processing between, so the final text must
        // already be set when RunCommand returns.
        EXPECT_EQ(frame.MessageText().toStdString(), msg::FinishedCounts(3, 0));
        EXPECT_EQ(ReadFile(dir / "out/c"), "c");
    }
    // `platform` is a local of this test; the shared pointer must not outlive it.
    SetPlatform(nullptr);
}

// The scripted list box answers as the real one does, so that a dialog
// script that passes on it also holds in the window.
TEST(ScriptedListBox, KeepsTheRealOnesRules)
{
    // Sorted and unsorted, with and without extended selection, because these styles decide where
    // a line goes and what SetSel does.
    const unsigned styles[] = {kBorder | kSorted | kMultiColumn | kNotify, kBorder | kExtendedSel,
                               kSorted | kExtendedSel};
    for (unsigned style : styles) {
        SCOPED_TRACE(style);
        QtListBox real(QtListBox::kDefaultCapacity, style);
        FakeListBox fake(1 << 24, style);
        // Some lines differ only in case, so the index AddString returns also compares how both
        // boxes order such pairs.
        for (const char* line : {"[beta]", "[..]", "[Alpha]", "[alpha]", "[Beta]", "[gamma]"})
            EXPECT_EQ(fake.AddString(line), real.AddString(line)) << line;
        // In a Windows list box, index -1 means every line. By that rule, with extended selection,
        // the steps go from {1, 4} to all six, lose 2, are cleared by the second -1 and end at {0,
        // 3}.
        const std::pair<int, bool> steps[] = {{1, true}, {4, true}, {-1, true}, {2, false},
                                              {5, true}, {-1, false}, {3, true}, {0, true}};
        for (auto [index, select] : steps) {
            real.SetSel(index, select);
            fake.SetSel(index, select);
            EXPECT_EQ(fake.GetSelItems(), real.GetSelItems()) << index << " " << select;
            EXPECT_EQ(fake.GetSelCount(), real.GetSelCount());
        }
        for (int i = 0; i < real.GetCount(); ++i)
            EXPECT_EQ(fake.GetText(i), real.GetText(i)) << i;
    }
}

// The remembered choice lives in the desktop's settings, kept between runs.
TEST(QtSettings, KeepLongNamesIsKeptBetweenRuns)
{
    {
        // This object is gone before the second one reads, so the value cannot come from its
        // memory.
        QtPlatform first;
        first.WriteProfileInt(kSettingsRead, kSettingKeepLongNames, 1);
    }
    QtPlatform second;
    // The default passed differs from the stored value, here and in the check for 0 below, so a
    // lost setting cannot pass for a kept one.
    EXPECT_EQ(second.GetProfileInt(kSettingsRead, kSettingKeepLongNames, 0), 1);
    second.WriteProfileInt(kSettingsRead, kSettingKeepLongNames, 0);
    // Read by a third object while `second` still lives: the write must be visible without waiting
    // for its writer to end. A stored 0 counts as a value and does not give way to the default.
    EXPECT_EQ(QtPlatform().GetProfileInt(kSettingsRead, kSettingKeepLongNames, 1), 0);
    EXPECT_EQ(second.GetProfileInt(kSettingsRead, "Unknown", 7), 7);
}

}  // namespace
}  // namespace ostrel::test
