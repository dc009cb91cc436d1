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
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "app/ostrel_app.h"
#include "platform/file_services.h"
#include "platform/qt/main_frame.h"
#include "platform/qt/qt_dialog.h"
#include "write/write_dialog.h"
#include "write/write_harness.h"

namespace ostrel::test {
namespace {

TEST(WriteDialog, OkRewritesTheCriteriaOrStaysOpen)
{
    ScriptedPlatform platform;
    CWriteDlg dialog([](std::string&) { return false; });
    platform.ExpectDialog(IDD_WRITE, [&platform](ScriptedDialog& d) {
        d.Type(IDC_WRITE_MTIME, "@123");
        d.Type(IDC_WRITE_SIZE, "<100");
        platform.ExpectMessage("Invalid time specification.\nSee help file for details");
        d.Press(IDOK);
        EXPECT_FALSE(d.Ended());
        EXPECT_EQ(d.Text(IDC_WRITE_MTIME), "@123");  // as typed
        d.Type(IDC_WRITE_MTIME, "ANY");
        d.Press(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strMtime, "");
    EXPECT_EQ(dialog.m_strSize, "-100");
}

TEST(WriteDialog, BrowseTakesTheChosenDirectoryAndHelpShowsItsTopic)
{
    ScriptedPlatform platform;
    std::vector<std::string> asked;
    bool choose = false;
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
    EXPECT_EQ(asked, (std::vector<std::string>{"/typed", "/typed"}));
    EXPECT_EQ(platform.m_help, (std::vector<std::pair<int, HelpCommand>>{{1001, HelpCommand::Context}}));
}

// The scripted platform answers the message boxes; dialogs are real windows.
class RealDialogs : public ScriptedPlatform {
public:
    int DoModal(CDialog& dialog) override { return RunModal(dialog, QApplication::activeWindow()); }
};

// Runs `script` on the modal dialog once it is shown.
void WhenShown(std::function<void(QtDialog&)> script)
{
    QTimer::singleShot(0, [script] {
        auto* window = qobject_cast<QtDialog*>(QApplication::activeModalWidget());
        if (!window) {
            ADD_FAILURE() << "no modal dialog shown";
            return;
        }
        script(*window);
        if (window->isVisible()) {
            ADD_FAILURE() << "the dialog did not end";
            window->done(IDCANCEL);
        }
    });
}

template <typename Widget>
Widget* ControlOf(QtDialog& window, int id)
{
    auto* widget = qobject_cast<Widget*>(window.Control(id));
    EXPECT_NE(widget, nullptr) << "control " << id;
    return widget;
}

// Every control of the template, where the template puts it, in its tab
// order, with the texts it shows.
void ExpectTheTemplatesControls(QtDialog& window)
{
    EXPECT_EQ(window.windowTitle(), "Write Archive");
    EXPECT_EQ(window.size(), QSize(window.Units().X(207), window.Units().Y(186)));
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
    labels.sort();
    groups.sort();
    EXPECT_EQ(labels, (QStringList{"File size (-size)", "Files:", "Modification time (-mtime)",
                                   "Source directory:"}));
    EXPECT_EQ(groups, (QStringList{"Action", "Format"}));
    std::vector<int> ids;
    for (const ControlTemplate& control : WriteTemplate().controls) {
        if (control.id < 0)
            continue;
        ids.push_back(control.id);
        QWidget* widget = window.Control(control.id);
        ASSERT_NE(widget, nullptr) << control.id;
        EXPECT_EQ(widget->geometry(), window.Units().ToPixels(control.rect)) << control.id;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text().toStdString(), control.text) << control.id;
        }
    }
    EXPECT_EQ(ids, (std::vector<int>{IDC_WRITE_DIRECTORY, IDC_WRITE_FILES, IDC_WRITE_MTIME,
                                     IDC_WRITE_SIZE, IDC_WRITE_DESCEND, IDC_WRITE_CPIO,
                                     IDC_WRITE_USTAR, IDC_WRITE_TAR, IDC_WRITE_CREATE,
                                     IDC_WRITE_APPEND, IDC_WRITE_LOG, IDC_WRITE_BROWSE,
                                     IDC_WRITE_HELP, IDOK, IDCANCEL}));
    // Tab goes through the controls in the template's order.
    std::vector<int> chain;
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
    TempDir src, out;
    WriteFile(src / "keep.txt", "kept");
    WriteFile(src / "big.txt", std::string(200, 'b'));
    WriteFile(src / "new.txt", "new");
    for (const char* old : {"keep.txt", "big.txt"})
        SetMtime(src / old, 852480000);
    ASSERT_TRUE(MakeDir(src / "sub"));
    WriteFile(src / "sub/deep.txt", "x");
    StateHome state;
    RealDialogs platform;
    COstrelApp app;
    QtMainFrame frame(app);
    app.InitInstance("");
    const std::string archive = out / "a.tar";
    platform.ExpectNewArchive(FileChoice{archive, "a.tar"});
    ASSERT_TRUE(ChangeDir(src.Path()));
    frame.RunCommand(ID_FILE_NEW);

    WhenShown([&](QtDialog& window) {
        ExpectTheTemplatesControls(window);
        // What the Write command put in.
        EXPECT_EQ(ControlOf<QLineEdit>(window, IDC_WRITE_DIRECTORY)->text().toStdString(), src.Path());
        EXPECT_EQ(ControlOf<QLineEdit>(window, IDC_WRITE_FILES)->text(), "*.*");
        EXPECT_EQ(ControlOf<QLineEdit>(window, IDC_WRITE_MTIME)->text(), "Any");
        EXPECT_EQ(ControlOf<QLineEdit>(window, IDC_WRITE_SIZE)->text(), "Any");
        EXPECT_TRUE(ControlOf<QCheckBox>(window, IDC_WRITE_DESCEND)->isChecked());
        EXPECT_TRUE(ControlOf<QRadioButton>(window, IDC_WRITE_USTAR)->isChecked());
        EXPECT_TRUE(ControlOf<QRadioButton>(window, IDC_WRITE_CREATE)->isChecked());
        EXPECT_TRUE(ControlOf<QCheckBox>(window, IDC_WRITE_LOG)->isChecked());
        // What the user changes.
        ControlOf<QLineEdit>(window, IDC_WRITE_FILES)->setText("*.TXT");
        emit ControlOf<QLineEdit>(window, IDC_WRITE_FILES)->textEdited("*.TXT");
        ControlOf<QLineEdit>(window, IDC_WRITE_MTIME)->setText(">7");
        ControlOf<QLineEdit>(window, IDC_WRITE_SIZE)->setText("<100");
        ControlOf<QCheckBox>(window, IDC_WRITE_DESCEND)->click();
        ControlOf<QRadioButton>(window, IDC_WRITE_CPIO)->click();
        EXPECT_FALSE(ControlOf<QRadioButton>(window, IDC_WRITE_USTAR)->isChecked());
        ControlOf<QCheckBox>(window, IDC_WRITE_LOG)->click();
        EXPECT_EQ(ControlOf<QLineEdit>(window, IDC_WRITE_FILES)->text(), "*.txt");
        ControlOf<QAbstractButton>(window, IDOK)->click();
    });
    platform.RunPosted(app);  // the Write that New queued

    COstrelDoc& doc = *app.Doc();
    EXPECT_EQ(doc.m_strDirectory, src.Path());
    EXPECT_EQ(doc.m_strFilePattern, "*.txt");
    EXPECT_EQ(doc.m_strMtime, "+7");
    EXPECT_EQ(doc.m_strSize, "-100");
    EXPECT_EQ(doc.m_bDescend, 0);
    EXPECT_EQ(doc.m_bAppend, 0);
    EXPECT_EQ(doc.m_bWriteLog, 0);
    EXPECT_EQ(doc.m_nArchiveType, ARCHIVE_CPIO);
    EXPECT_FALSE(PathExists(state.LogPath()));
    EXPECT_EQ(ReadFile(archive).substr(76 + 9, 4), "kept") << "keep.txt alone is written";
}

}  // namespace
}  // namespace ostrel::test
