// The Write Archive dialog: its OK step, Browse and Help on the scripted
// platform, and the real window on the offscreen Qt platform with the real
// application.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "app/ostrel_app.h"
#include "platform/file_services.h"
#include "qt/main_frame.h"
#include "qt/qt_dialog.h"
#include "qt/qt_listbox.h"
#include "resources/read_resources.h"
#include "write/write_dialog.h"
#include "support/dialog_script.h"
#include "write/write_harness.h"

namespace ostrel::test {
namespace {

// Drives the dialog in two ways. The first two tests run CWriteDlg on ScriptedPlatform, where a
// script queued with ExpectDialog types and presses in place of a user during DoModal, and the
// dialog's members are read once it returns. The last test uses RealDialogs, starts the
// application and runs New, whose queued Write opens a real window; callbacks given to WhenShown
// check and operate it, and the document and the archive's bytes are compared at the end. Scripts,
// callbacks and expected messages are set up before the step that triggers them.
TEST(WriteDialog, OkRewritesTheCriteriaOrStaysOpen)
{
    ScriptedPlatform platform;
    CWriteDlg dialog([](std::string&) { return false; });
    platform.ExpectDialog(IDD_WRITE, [&platform](ScriptedDialog& d) {
        d.Type(IDC_WRITE_MTIME, "@123");
        d.Type(IDC_WRITE_SIZE, "<100");
        // The message has to be expected before the press, because OK checks the time and reports
        // it within that call.
        platform.ExpectMessage("Invalid time specification.\nSee help file for details");
        d.Press(IDOK);
        EXPECT_FALSE(d.Ended());
        EXPECT_EQ(d.Text(IDC_WRITE_MTIME), "@123");  // as typed
        // Only the time is corrected: the size typed before the refused OK is still in its field
        // for the second press.
        d.Type(IDC_WRITE_MTIME, "ANY");
        d.Press(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // "ANY" in capitals counts as no criterion, which is stored as an empty string.
    EXPECT_EQ(dialog.m_strMtime, "");
    // A leading < is stored as a minus sign, so "<100" ends as "-100".
    EXPECT_EQ(dialog.m_strSize, "-100");
}

TEST(WriteDialog, BrowseTakesTheChosenDirectoryAndHelpShowsItsTopic)
{
    ScriptedPlatform platform;
    std::vector<std::string> asked;
    bool choose = false;
    // The callback gets the directory by reference. Returning true makes the dialog take the
    // changed text, and returning false leaves the fields alone. Capturing by reference lets the
    // script flip `choose` between two presses.
    CWriteDlg dialog([&](std::string& directory) {
        asked.push_back(directory);
        if (choose)
            directory = "/chosen";
        return choose;
    });
    dialog.m_strMtime = "Any";
    platform.ExpectDialog(IDD_WRITE, [&](ScriptedDialog& d) {
        d.Type(IDC_WRITE_DIRECTORY, "/typed");
        d.Type(IDC_WRITE_SIZE, "+5");
        d.Press(IDC_WRITE_BROWSE);  // cancelled: nothing changes
        EXPECT_EQ(d.Text(IDC_WRITE_DIRECTORY), "/typed");
        choose = true;
        d.Press(IDC_WRITE_BROWSE);
        EXPECT_EQ(d.Text(IDC_WRITE_DIRECTORY), "/chosen");
        EXPECT_EQ(d.Text(IDC_WRITE_SIZE), "+5") << "the other fields stay as typed";
        d.Press(IDC_WRITE_HELP);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Both calls get the text typed in the field, although it was never stored by an OK; the
    // second also shows that the cancelled call left it alone.
    EXPECT_EQ(asked, (std::vector<std::string>{"/typed", "/typed"}));
    EXPECT_EQ(platform.m_help, (std::vector<std::pair<int, HelpCommand>>{{1001, HelpCommand::Context}}));
}

// The scripted platform answers the message boxes; dialogs are real windows.
class RealDialogs : public ScriptedPlatform {
public:
    // The active window is looked up at each call, so a dialog opened from another window is given
    // that one; with none active the pointer is null.
    int DoModal(CDialog& dialog) override { return RunModal(dialog, QApplication::activeWindow()); }
};

// Every control of the template, where the template puts it, in its tab
// order, with the texts it shows.
void ExpectTheTemplatesControls(QtDialog& window)
{
    EXPECT_EQ(window.windowTitle(), "Write Archive");
    // The template measures in dialog units, so 207 by 196 is converted to pixels before it is
    // compared with the window.
    EXPECT_EQ(window.size(), QSize(window.Units().X(207), window.Units().Y(196)));
    QStringList labels, groups;
    for (const auto* label : window.findChildren<QLabel*>())
        labels << label->text();
    for (const auto* group : window.findChildren<QGroupBox*>())
        groups << group->title();
    // Each text shows whole in the desktop font.
    for (const auto* label : window.findChildren<QLabel*>())
        EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
    for (const auto* button : window.findChildren<QAbstractButton*>())
        EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
    // Sorting makes the comparison independent of the order in which the widgets were created. The
    // ampersand sorts before letters, which is why "&Files:" comes first and "File s&ize (-size)"
    // last.
    labels.sort();
    groups.sort();
    EXPECT_EQ(labels, (QStringList{"&Files:", "&Modification time (-mtime)", "&Source directory:",
                                   "File s&ize (-size)"}));
    EXPECT_EQ(groups, (QStringList{"Action", "Compression", "Format"}));
    std::vector<int> ids;
    for (const ControlTemplate& control : WriteTemplate().controls) {
        // Controls with a negative id cannot be looked up by id, so they stay out of both the
        // geometry check and the tab order.
        if (control.id < 0)
            continue;
        ids.push_back(control.id);
        QWidget* widget = window.Control(control.id);
        // The widget is dereferenced next, so a missing one must end this function. ASSERT returns
        // from the helper only; the test that called it goes on.
        ASSERT_NE(widget, nullptr) << control.id;
        EXPECT_EQ(widget->geometry(), window.Units().ToPixels(control.rect)) << control.id;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text().toStdString(), control.text) << control.id;
        }
    }
    EXPECT_EQ(ids, (std::vector<int>{IDC_WRITE_DIRECTORY, IDC_WRITE_FILES, IDC_WRITE_MTIME,
                                     IDC_WRITE_SIZE, IDC_WRITE_DESCEND, IDC_WRITE_CPIO,
                                     IDC_WRITE_USTAR, IDC_WRITE_TAR, IDC_WRITE_PAX, IDC_WRITE_CREATE,
                                     IDC_WRITE_APPEND, IDC_WRITE_NONE, IDC_WRITE_GZIP,
                                     IDC_WRITE_BZIP2, IDC_WRITE_XZ, IDC_WRITE_ZSTD, IDC_WRITE_LOG,
                                     IDC_WRITE_BROWSE,
                                     IDC_WRITE_HELP, IDOK, IDCANCEL}));
    // Tab goes through the controls in the template's order.
    std::vector<int> chain;
    // Qt links the focus chain into a ring, so the walk ends when it is back at the first field.
    // Widgets in the ring that carry none of the collected ids add nothing to `chain`.
    QWidget* first = window.Control(IDC_WRITE_DIRECTORY);
    QWidget* at = first;
    do {
        for (int id : ids)
            if (window.Control(id) == at)
                chain.push_back(id);
        at = at->nextInFocusChain();
    } while (at && at != first);
    EXPECT_EQ(chain, ids);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(window.Control(IDOK))->property("default").toBool());
}

TEST(WriteDialog, RealWindowShowsTheDefaultsAndTakesWhatIsTyped)
{
    CurrentDirSaver back;
    TempDir top, out;
    const std::string src = top / "src";
    ASSERT_TRUE(MakeDir(src));
    ASSERT_TRUE(MakeDir(src + "/deeper"));
    // Each of the other three files fails just one of the criteria entered later: big.txt has 200
    // bytes and is not below 100, new.txt is not older than 7 days, and deep.txt lies in a
    // subdirectory while descending is switched off. A criterion that stopped working would
    // therefore add its own file to the archive.
    WriteFile(src + "/keep.txt", "kept");
    WriteFile(src + "/big.txt", std::string(200, 'b'));
    WriteFile(src + "/new.txt", "new");
    WriteFile(src + "/deeper/deep.txt", "x");
    // new.txt is left out of this list on purpose: it keeps the time of its creation, so ">7"
    // rejects it.
    for (const char* old : {"/keep.txt", "/big.txt", "/deeper/deep.txt"})
        SetMtime(src + old, 852480000);
    StateHome state;
    RealDialogs platform;
    COstrelApp app;
    QtMainFrame frame(app);
    app.InitInstance("");
    const std::string archive = out / "a.tar";
    platform.ExpectNewArchive(FileChoice{archive, "a.tar"});
    // This must precede the Write, whose dialog opens with the current directory as its source.
    ASSERT_TRUE(ChangeDir(top.Path()));
    frame.RunCommand(ID_FILE_NEW);

    // New only queues the Write, so no window exists yet. The callback is registered here and runs
    // inside RunPosted below, while the modal dialog is open.
    WhenShown([&](QtDialog& window) {
        ExpectTheTemplatesControls(window);
        // What the Write command put in.
        auto* directory = ControlOf<QLineEdit>(window, IDC_WRITE_DIRECTORY);
        EXPECT_EQ(directory->text().toStdString(), top.Path());
        EXPECT_EQ(ControlOf<QLineEdit>(window, IDC_WRITE_FILES)->text(), "*.*");
        EXPECT_EQ(ControlOf<QLineEdit>(window, IDC_WRITE_MTIME)->text(), "Any");
        EXPECT_EQ(ControlOf<QLineEdit>(window, IDC_WRITE_SIZE)->text(), "Any");
        EXPECT_TRUE(ControlOf<QCheckBox>(window, IDC_WRITE_DESCEND)->isChecked());
        EXPECT_TRUE(ControlOf<QRadioButton>(window, IDC_WRITE_USTAR)->isChecked());
        EXPECT_TRUE(ControlOf<QRadioButton>(window, IDC_WRITE_CREATE)->isChecked());
        EXPECT_TRUE(ControlOf<QRadioButton>(window, IDC_WRITE_NONE)->isChecked());
        EXPECT_TRUE(ControlOf<QCheckBox>(window, IDC_WRITE_LOG)->isChecked());

        // Browse: the subdirectories of the source directory, one entered.
        WhenShown([&](QtDialog& browse) {
            auto* list = ControlOf<QtListBox>(browse, IDC_DIRS);
            EXPECT_EQ(Rows(*list), (std::vector<std::string>{"[..]", "[src]"}));
            // Row 0 is the parent entry, so row 1 is [src]; the double click enters it and the
            // path field follows.
            DoubleClickRow(*list, 1);
            EXPECT_EQ(ControlOf<QLineEdit>(browse, IDC_CURRENT_DIR)->text().toStdString(), src);
            QTest::mouseClick(ControlOf<QPushButton>(browse, IDOK), Qt::LeftButton);
        });
        // This click returns only after the nested Browse dialog has closed, so its callback has
        // to be registered first and the new directory can be checked right away.
        QTest::mouseClick(ControlOf<QPushButton>(window, IDC_WRITE_BROWSE), Qt::LeftButton);
        EXPECT_EQ(directory->text().toStdString(), src);

        // What the user changes.
        ControlOf<QLineEdit>(window, IDC_WRITE_FILES)->clear();
        // Real key events are sent here, and the capitals typed arrive in the field as small
        // letters.
        QTest::keyClicks(ControlOf<QLineEdit>(window, IDC_WRITE_FILES), "*.TXT");
        EXPECT_EQ(ControlOf<QLineEdit>(window, IDC_WRITE_FILES)->text(), "*.txt");
        ControlOf<QLineEdit>(window, IDC_WRITE_MTIME)->setText(">7");
        ControlOf<QLineEdit>(window, IDC_WRITE_SIZE)->setText("<100");
        ClickMark(ControlOf<QCheckBox>(window, IDC_WRITE_DESCEND));
        ClickMark(ControlOf<QRadioButton>(window, IDC_WRITE_CPIO));
        // Only the cpio button was clicked; the formats exclude one another, so ustar must have
        // gone off by itself.
        EXPECT_FALSE(ControlOf<QRadioButton>(window, IDC_WRITE_USTAR)->isChecked());
        ClickMark(ControlOf<QCheckBox>(window, IDC_WRITE_LOG));
        QTest::mouseClick(ControlOf<QPushButton>(window, IDOK), Qt::LeftButton);
    });
    platform.RunPosted(app);  // the Write that New queued

    COstrelDoc& doc = *app.Doc();
    EXPECT_EQ(doc.m_strDirectory, src);
    EXPECT_EQ(doc.m_strFilePattern, "*.txt");
    // The document holds the rewritten criteria, not the typed ones: ">7" has become "+7" and
    // "<100" has become "-100".
    EXPECT_EQ(doc.m_strMtime, "+7");
    EXPECT_EQ(doc.m_strSize, "-100");
    EXPECT_EQ(doc.m_bDescend, 0);
    EXPECT_EQ(doc.m_bAppend, 0);
    EXPECT_EQ(doc.m_bWriteLog, 0);
    EXPECT_EQ(doc.m_nArchiveType, ARCHIVE_CPIO);
    EXPECT_FALSE(PathExists(state.LogPath()));
    // keep.txt alone: the only old, small file at the top.
    const std::string bytes = ReadFile(archive);
    // An odc cpio header has 76 bytes and the name follows it directly, with its closing zero: 8 +
    // 1 = 9 bytes.
    EXPECT_EQ(bytes.substr(76, 9), std::string("keep.txt\0", 9));
    // After header and name come the 4 bytes of "kept" and the trailer, a 76-byte header with the
    // 11 bytes of "TRAILER!!!" and its zero, 87 in all. The total is 176, so a second member or
    // any padding would show.
    EXPECT_EQ(bytes.size(), 76u + 9 + 4 + 87);
}

}  // namespace
}  // namespace ostrel::test
