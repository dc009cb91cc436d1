/*
 * Runs dialogs built from one in-memory template through real Qt widgets and checks what reaches
 * the dialog object. Tests that need a running dialog hand RunWith a script, which receives the
 * window, types or clicks in it and ends it; the checks that follow read the returned id and the
 * dialog's members. Tests of layout, stacking and label buddies build a QtDialog directly and
 * never enter a modal loop. The template's order of controls matters, because focus, label buddies
 * and radio groups are all checked against it.
 */
#include "qt/qt_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "qt/qt_listbox.h"
#include "support/dialog_script.h"

namespace ostrel {
namespace {

using test::ClickMark;
using test::ControlOf;
using test::RunWith;

enum : int {
    kName = 101,
    kLower = 102,
    kVerbose = 103,
    kFormatTar = 110,
    kFormatCpio = 111,
    kModeCreate = 112,
    kModeAppend = 113,
    kHandler = 120,
    kList = 130,
};

// The static local is built once and outlives the dialogs that refer to it. Rectangles are x, y,
// width and height in dialog units, not pixels. An id of -1 marks a control that no test looks up
// by id. A radio group runs from one kGroupStart button to the next, so tar and cpio form one
// group, Create and Append another.
const DialogTemplate& TestTemplate()
{
    static const DialogTemplate t = {
        900,
        "Test Dialog",
        200,
        120,
        false,
        {
            {-1, ControlKind::Static, "&Name:", kNoStyle, {5, 5, 40, 8}},
            {kName, ControlKind::Edit, "", kBorder, {50, 4, 100, 12}},
            {-1, ControlKind::Static, "Lower:", kNoStyle, {5, 20, 40, 8}},
            {kLower, ControlKind::Edit, "", kBorder | kLowerCase, {50, 19, 100, 12}},
            {kVerbose, ControlKind::CheckBox, "&Verbose", kNoStyle, {5, 35, 60, 10}},
            {-1, ControlKind::GroupBox, "Format", kNoStyle, {5, 48, 80, 40}},
            {kFormatTar, ControlKind::RadioButton, "&tar", kGroupStart, {10, 58, 50, 10}},
            {kFormatCpio, ControlKind::RadioButton, "&cpio", kNoStyle, {10, 70, 50, 10}},
            {kModeCreate, ControlKind::RadioButton, "C&reate", kGroupStart, {95, 58, 50, 10}},
            {kModeAppend, ControlKind::RadioButton, "&Append", kNoStyle, {95, 70, 50, 10}},
            {kList, ControlKind::ListBox, "", kBorder | kSorted, {155, 35, 40, 50}},
            {kHandler, ControlKind::PushButton, "&Fill", kNoStyle, {5, 95, 40, 14}},
            {IDOK, ControlKind::DefPushButton, "OK", kNoStyle, {100, 95, 40, 14}},
            {IDCANCEL, ControlKind::PushButton, "Cancel", kNoStyle, {150, 95, 40, 14}},
        },
    };
    return t;
}

class TestDlg : public CDialog {
public:
    TestDlg() : CDialog(TestTemplate())
    {
        // The handler writes to the widgets through Host() and leaves the members alone, so m_name
        // still holds its old text after a fill until the dialog is accepted.
        OnButton(kHandler, [this] {
            ++m_fills;
            Host().SetItemText(kName, "filled");
            Host().ListBox(kList)->AddString("entry");
        });
    }
    // One function serves both directions: the members fill the widgets when the dialog opens, and
    // accepting it reads the widgets back into them.
    void DoDataExchange(CDataExchange& dx) override
    {
        DDX_Text(dx, kName, m_name);
        DDX_Text(dx, kLower, m_lower);
        DDX_Check(dx, kVerbose, m_verbose);
        // A radio group is named by its first button and its value is a position within the group:
        // 0 is kFormatTar, 1 is kFormatCpio, and -1 means that none is checked.
        DDX_Radio(dx, kFormatTar, m_format);
        DDX_Radio(dx, kModeCreate, m_mode);
    }

    std::string m_name = "initial";
    std::string m_lower;
    int m_verbose = 0;
    int m_format = 0;
    int m_mode = -1;
    int m_fills = 0;
};

TEST(QtDialog, ExchangesDataThroughTheWidgets)
{
    TestDlg dialog;
    // Starting on the second button shows that the value is really carried in, since 0 is the
    // member's default.
    dialog.m_format = 1;
    int result = RunWith(dialog, [](QtDialog& window) {
        auto* name = ControlOf<QLineEdit>(window, kName);
        EXPECT_EQ(name->text(), QStringLiteral("initial"));
        EXPECT_FALSE(ControlOf<QRadioButton>(window, kFormatTar)->isChecked());
        EXPECT_TRUE(ControlOf<QRadioButton>(window, kFormatCpio)->isChecked());
        EXPECT_FALSE(ControlOf<QRadioButton>(window, kModeCreate)->isChecked());
        EXPECT_FALSE(ControlOf<QRadioButton>(window, kModeAppend)->isChecked());

        name->clear();
        // The capitals typed here must survive, while the same kind of typing into kLower is
        // folded as it goes in.
        QTest::keyClicks(name, "Dir/ReadMe");
        QTest::keyClicks(ControlOf<QLineEdit>(window, kLower), "MixED.Tar");
        EXPECT_EQ(ControlOf<QLineEdit>(window, kLower)->text(), QStringLiteral("mixed.tar"));
        ClickMark(ControlOf<QCheckBox>(window, kVerbose));
        // Each group keeps its own button.
        ClickMark(ControlOf<QRadioButton>(window, kModeAppend));
        // This pick comes after the one in the other group, so a single group shared by all four
        // buttons would uncheck Append.
        ClickMark(ControlOf<QRadioButton>(window, kFormatTar));
        EXPECT_TRUE(ControlOf<QRadioButton>(window, kModeAppend)->isChecked());
        QTest::mouseClick(ControlOf<QPushButton>(window, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_name, "Dir/ReadMe");
    EXPECT_EQ(dialog.m_lower, "mixed.tar");
    EXPECT_EQ(dialog.m_verbose, 1);
    EXPECT_EQ(dialog.m_format, 0);
    EXPECT_EQ(dialog.m_mode, 1);
}

// Typing is covered by the exchange test; here the capitals come from the member, a path that
// bypasses the keyboard.
TEST(QtDialog, LowerCaseEditFoldsTextSetByTheProgram)
{
    TestDlg dialog;
    dialog.m_lower = "FILES.C";
    RunWith(dialog, [](QtDialog& window) {
        EXPECT_EQ(ControlOf<QLineEdit>(window, kLower)->text(), QStringLiteral("files.c"));
        window.reject();
    });
}

TEST(QtDialog, HandlerButtonRunsItsHandlerAndKeepsTheDialogOpen)
{
    TestDlg dialog;
    int result = RunWith(dialog, [&dialog](QtDialog& window) {
        QTest::mouseClick(ControlOf<QPushButton>(window, kHandler), Qt::LeftButton);
        EXPECT_EQ(dialog.m_fills, 1);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(ControlOf<QLineEdit>(window, kName)->text(), QStringLiteral("filled"));
        EXPECT_EQ(ControlOf<QtListBox>(window, kList)->GetText(0), "entry");
        QTest::mouseClick(ControlOf<QPushButton>(window, IDCANCEL), Qt::LeftButton);
    });
    // The widget held "filled" when Cancel was pressed, so an unchanged m_name shows that nothing
    // was read back.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.m_name, "initial");  // a cancelled dialog saves nothing
}

TEST(QtDialog, EscapeAndCloseCancel)
{
    for (bool escape : {true, false}) {
        TestDlg dialog;
        int result = RunWith(dialog, [escape](QtDialog& window) {
            // The edit now differs from m_name; without this, the later check for "initial" would
            // pass even if a cancelled dialog saved its data.
            QTest::keyClicks(ControlOf<QLineEdit>(window, kName), "x");
            if (escape)
                QTest::keyClick(&window, Qt::Key_Escape);
            else
                window.close();
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(dialog.m_name, "initial");
    }
}

TEST(QtDialog, EnterPressesTheDefaultButton)
{
    TestDlg dialog;
    int result = RunWith(dialog, [](QtDialog& window) {
        // The key goes to the edit, not to the button, so the dialog itself has to pass it on to
        // OK.
        QTest::keyClick(ControlOf<QLineEdit>(window, kName), Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
}

TEST(QtDialog, FirstEditTakesTheFocus)
{
    TestDlg dialog;
    RunWith(dialog, [](QtDialog& window) {
        EXPECT_EQ(window.focusWidget(), window.Control(kName));
        // The whole text is selected, so the first key typed replaces it.
        EXPECT_EQ(ControlOf<QLineEdit>(window, kName)->selectedText(), QStringLiteral("initial"));
        window.reject();
    });
}

// Ends itself from OnInitDialog, before there is a window for a user to close.
class EndsAtOnce : public CDialog {
public:
    EndsAtOnce() : CDialog(TestTemplate()) {}
    bool OnInitDialog() override
    {
        EndDialog(IDOK);
        return false;
    }
};

TEST(QtDialog, EndedWhileInitialisingNeverShows)
{
    EndsAtOnce dialog;
    // No script is waiting to end this dialog, so a modal loop started in spite of EndDialog would
    // hang the test.
    EXPECT_EQ(RunModal(dialog, nullptr), IDOK);
}

TEST(QtDialog, GeometryFollowsDialogUnits)
{
    TestDlg dialog;
    QtDialog window(dialog, nullptr);
    const DialogUnits units = window.Units();
    const QFontMetrics metrics(DialogFont());
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average letter width, rounded to the nearest pixel: 52 letters 390 pixels wide give 390
    // / 26 = 15, then (15 + 1) / 2 = 8 for an average of 7.5.
    EXPECT_EQ(units.baseX, (letters / 26 + 1) / 2);
    EXPECT_EQ(units.baseY, metrics.height());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Test Dialog"));
    EXPECT_EQ(window.size(), QSize(units.X(200), units.Y(120)));
    // Equal limits mean that the user cannot resize the dialog.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    for (const ControlTemplate& control : TestTemplate().controls)
        if (control.id != -1) {
            EXPECT_EQ(window.Control(control.id)->geometry(), units.ToPixels(control.rect))
                << "control " << control.id;
        }
    // Units scale with the font: 4 horizontal units are one average letter.
    EXPECT_EQ(units.X(40), 10 * units.baseX);
    // Vertically, 8 units are one letter height, so 16 units make two.
    EXPECT_EQ(units.Y(16), 2 * units.baseY);
}

TEST(QtDialog, GroupBoxStaysBehindItsButtons)
{
    TestDlg dialog;
    QtDialog window(dialog, nullptr);
    window.show();
    QWidget* radio = window.Control(kFormatTar);
    QPoint centre = radio->geometry().center();
    // The Format box covers this button's whole rectangle, and childAt returns the topmost visible
    // child. If the box were in front, it would be found here and would take the clicks as well.
    EXPECT_EQ(window.childAt(centre), radio);
}

TEST(QtDialog, CheckingNoneClearsARadioGroup)
{
    TestDlg dialog;
    dialog.m_format = -1;
    RunWith(dialog, [&dialog](QtDialog& window) {
        EXPECT_FALSE(window.IsDlgButtonChecked(kFormatTar));
        EXPECT_FALSE(window.IsDlgButtonChecked(kFormatCpio));
        window.CheckDlgButton(kFormatCpio, 1);
        // Qt refuses to uncheck the checked button of an exclusive group through a plain
        // setChecked(false), so clearing one from the program has to get past that rule.
        window.CheckDlgButton(kFormatCpio, 0);
        EXPECT_FALSE(window.IsDlgButtonChecked(kFormatCpio));
        window.CheckDlgButton(kVerbose, 2);
        // The third state of a check box must come back as 2 and not be folded into a plain
        // "checked".
        EXPECT_EQ(window.IsDlgButtonChecked(kVerbose), 2);
        window.EnableItem(kName, false);
        EXPECT_FALSE(window.Control(kName)->isEnabled());
        // Accepts the dialog through its command path rather than by a click, so the empty group
        // is read back and must give -1, not 0.
        dialog.OnCommand(IDOK);
    });
    EXPECT_EQ(dialog.m_format, -1);
}

TEST(QtDialog, LabelMnemonicFocusesTheNextControl)
{
    TestDlg dialog;
    QtDialog window(dialog, nullptr);
    window.show();
    // The label has no id, so it is found by the centre of its template rectangle, converted to
    // pixels.
    auto* label = qobject_cast<QLabel*>(window.childAt(window.Units().ToPixels({5, 5, 40, 8}).center()));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->buddy(), window.Control(kName));
}

}  // namespace
}  // namespace ostrel
