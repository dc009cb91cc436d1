// The program's real main window on the offscreen platform: the scripted
// platform only answers the message boxes and dialogs.

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/ostrel_app.h"
#include "resources/resources.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "qt/find_bar.h"
#include "qt/main_frame.h"
#include "qt/qt_dialog.h"
#include "qt/qt_form_view.h"
#include "qt/qt_listbox.h"
#include "qt/qt_platform.h"
#include "support/fixtures.h"
#include "support/modal.h"
#include "support/scripted_platform.h"

namespace ostrel::test {
namespace {

// Runs the application object with a real QtMainFrame and checks titles, command states, listing
// rows, dialogs, the clipboard and the find bar. MainWindow tests tell a scripted platform
// beforehand which boxes and dialogs to expect; DesktopWindow tests install the Qt platform and
// answer real modal windows from a WhenModalShown callback. FindBarWindow builds on the latter
// with helpers that type into the bar. Start passes a command line to InitInstance and lets
// pending events run, after which tests act through commands, opened files, events or keys. The
// ids below are expected greyed without an archive and enabled with one.
constexpr int kArchiveCommands[] = {ID_ACTIONS_READ,      ID_ACTIONS_WRITE,       ID_ACTIONS_SELECT,
                                    ID_ACTIONS_SELECTALL, ID_ACTIONS_DESELECTALL, ID_FILE_DETAILS,
                                    ID_ACTIONS_COPYALL,   ID_ACTIONS_TEST};

class MainWindow : public ::testing::Test {
protected:
    // Separate from the constructor, so a test can first make the archive it names here or resize
    // the frame. An empty command line starts without an archive.
    void Start(const std::string& commandLine = "")
    {
        app.InitInstance(commandLine);
        QCoreApplication::processEvents();
    }
    QtListBox& Listing() { return *static_cast<QtListBox*>(frame.Form()->Control(IDC_LISTBOX)); }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < Listing().GetCount(); ++i)
            lines.push_back(Listing().GetText(i));
        return lines;
    }
    // What the user sees of a command once a menu has been opened.
    bool Enabled(int id)
    {
        // aboutToShow is what a menu emits before it opens. Emitting it by hand on each top-level
        // menu refreshes the actions without a popup, so the state read next is not one from
        // before the last command.
        for (QAction* menu : frame.menuBar()->actions())
            emit menu->menu()->aboutToShow();
        return frame.Action(id)->isEnabled();
    }
    // Writes a, b and c, each holding its own name, and packs the ones listed in members, in that
    // order. The name goes to the shell unquoted, so it must hold no spaces. The result is the
    // full path, ready for Start or OpenDocumentFile.
    std::string MakeTar(const std::string& name, const std::string& members)
    {
        for (const char* member : {"a", "b", "c"})
            WriteFile(dir / member, member);
        EXPECT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf " + name + " " + members), 0);
        return dir / name;
    }

    TempDir dir;
    ScriptedPlatform platform;
    COstrelApp app;
    // Holds on to app, so it is declared after it and destroyed before it.
    QtMainFrame frame{app};
};

TEST_F(MainWindow, StartsWithNoArchive)
{
    Start();
    EXPECT_EQ(frame.windowTitle(), "Ostrel - [No Archive]");
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.acceptDrops());
    EXPECT_EQ(frame.MessageText(), "Ready");
    QStringList menus;
    for (QAction* menu : frame.menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Actions", "&Tools", "&View", "&Help"}));
    for (int id : kArchiveCommands)
        EXPECT_FALSE(Enabled(id)) << id;
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSEARCHIVE, ID_APP_EXIT, ID_VIEW_TOOLBAR,
                   ID_VIEW_STATUS_BAR, ID_VIEW_VERBOSE, ID_HELP_CONTENTS, ID_APP_ABOUT})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(frame.Action(ID_VIEW_VERBOSE)->isChecked());

    // The toolbar's buttons follow the same rule while the program is idle.
    frame.UpdateIdle();
    int buttons = 0;
    for (QAction* action : frame.ToolBar()->actions()) {
        // Separators are actions too, but carry no icon and are not among the nine buttons.
        if (action->isSeparator())
            continue;
        ++buttons;
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    }
    EXPECT_EQ(buttons, 9);
    // Read straight from the action, not through Enabled(), which would refresh it by way of the
    // menus.
    EXPECT_FALSE(frame.Action(ID_FILE_DETAILS)->isEnabled());
}

TEST_F(MainWindow, CommandLineArchiveIsListedAtOnce)
{
    Start(MakeTar("Three.tar", "a b c"));
    EXPECT_EQ(frame.windowTitle(), "Ostrel - Three.tar");
    ASSERT_EQ(Lines().size(), 3u);
    // A verbose line has its columns before the name; the two spaces show that "c" stands apart as
    // the last one.
    EXPECT_TRUE(Lines()[2].ends_with("  c"));
    for (int id : kArchiveCommands)
        EXPECT_TRUE(Enabled(id)) << id;

    // The command is a toggle and starts checked, so running it once leaves bare names.
    frame.RunCommand(ID_VIEW_VERBOSE);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(Enabled(ID_VIEW_VERBOSE));
    // Enabled() on the line before has just refreshed the actions, so the check mark is current.
    EXPECT_FALSE(frame.Action(ID_VIEW_VERBOSE)->isChecked());

    frame.RunCommand(ID_FILE_CLOSEARCHIVE);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(frame.windowTitle(), "Ostrel - [No Archive]");
    EXPECT_FALSE(Enabled(ID_ACTIONS_READ));
}

TEST_F(MainWindow, TwoDroppedArchivesOpenInTurnAndTheLastStays)
{
    Start();
    const std::string first = MakeTar("first.tar", "a");
    const std::string second = MakeTar("second.tar", "b c");
    // The events keep a pointer to the data and do not own it, so it must outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                  QUrl::fromLocalFile(QString::fromStdString(second))});
    // A real drop is preceded by a drag enter, so both are sent in that order. The event loop then
    // runs for whatever the drop has put off.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &drop);
    QCoreApplication::processEvents();
    // The document keeps the full path while the title shows the file name alone.
    EXPECT_EQ(app.Doc()->m_strArchive, second);
    EXPECT_EQ(frame.windowTitle(), "Ostrel - second.tar");
    EXPECT_EQ(Lines().size(), 2u);
}

// Files that are no archive, dropped on the window, are refused at once:
// the window goes on answering and keeps its title.
TEST_F(MainWindow, DroppedFifoDeviceAndFolderAreRefusedAtOnce)
{
    Start();
    const QString title = frame.windowTitle();
    // Opening a FIFO for reading normally blocks until a writer comes, and here none does: a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    ::mkdir((dir / "folder").c_str(), 0755);
    const std::vector<std::string> paths = {dir / "fifo", "/dev/null", dir / "folder"};
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths) {
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
        // The refusals are announced before the drop, in the order of the URLs. The folder is
        // expected to fail with EISDIR, the FIFO and the device with EINVAL.
        platform.ExpectMessage(msg::CantOpen(path, path == dir / "folder" ? EISDIR : EINVAL));
    }
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &drop);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.windowTitle(), title);
    EXPECT_TRUE(app.Doc()->m_strArchive.empty());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(MainWindow, AFullListingKeepsTheLinesThatFit)
{
    Start();
    // One line fewer than the three members of each archive below, so both listings overflow.
    Listing().SetCapacity(2);
    const std::string tar = MakeTar("three.tar", "a b c");
    WriteFile(dir / "three.cpio", "");
    // cpio reads the names to pack from its input; the files a, b and c are there because MakeTar
    // wrote them.
    ASSERT_EQ(RunIn(dir.Path(), "printf 'a\\nb\\nc\\n' | cpio --quiet -o -H odc > three.cpio"), 0);

    platform.ExpectMessage(msg::kListboxFullTar);
    // A full listing still counts as an opened archive: the call succeeds after the message, and
    // the first two lines stay.
    ASSERT_TRUE(app.OpenDocumentFile(tar));
    EXPECT_EQ(Lines().size(), 2u);

    platform.ExpectMessage(msg::kListboxFullCpio);
    ASSERT_TRUE(app.OpenDocumentFile(dir / "three.cpio"));
    EXPECT_EQ(Lines().size(), 2u);

    // Details counts what the listing holds.
    platform.ExpectDialog(IDD_INFO, [](ScriptedDialog& d) {
        // Two, the lines kept, although the cpio archive holds three members.
        EXPECT_EQ(d.Text(IDC_INFO_MEMBERS), "2");
        d.Press(IDOK);
    });
    frame.RunCommand(ID_FILE_DETAILS);
}

TEST_F(MainWindow, CopyAllPutsTheShownListingOnTheClipboard)
{
    Start(MakeTar("two.tar", "a b"));
    // Turns the columns off, so the clipboard is expected to hold bare names, each ended by a
    // newline.
    frame.RunCommand(ID_VIEW_VERBOSE);
    frame.RunCommand(ID_ACTIONS_COPYALL);
    EXPECT_EQ(ScriptedPlatform::ClipboardText(), "a\nb\n");
}

TEST_F(MainWindow, HelpKeyOpensTheContents)
{
    Start();
    EXPECT_EQ(frame.Action(ID_HELP_CONTENTS)->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(frame.Action(ID_FILE_NEW)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(frame.Action(ID_FILE_OPEN)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    frame.Action(ID_HELP_CONTENTS)->trigger();
    ASSERT_EQ(platform.m_help.size(), 1u);
    EXPECT_EQ(platform.m_help[0], std::make_pair(0, HelpCommand::Contents));
}

// The real application in the real window on the Qt platform, as a user
// meets it; only the file system is the test's.
class DesktopWindow : public ::testing::Test {
protected:
    // The platform is declared first and cannot be given the application and frame when it is
    // built, so they are joined here, once all three exist.
    DesktopWindow()
    {
        SetPlatform(&platform);
        platform.SetApp(&app);
        platform.SetMainFrame(&frame);
    }
    // Runs before the members are destroyed, so the global platform pointer is cleared while the
    // platform it names still exists.
    ~DesktopWindow() override { SetPlatform(nullptr); }
    void Start(const std::string& commandLine = "")
    {
        app.InitInstance(commandLine);
        QCoreApplication::processEvents();
    }
    QtListBox& Listing() { return *static_cast<QtListBox*>(frame.Form()->Control(IDC_LISTBOX)); }

    TempDir dir;
    QtPlatform platform;
    COstrelApp app;
    QtMainFrame frame{app};
};

TEST_F(DesktopWindow, TheListingKeepsItsFixedFontAndScrollsSidewaysForALongLine)
{
    // 90 + 1 + 90 + 9 makes 190 characters, of which the first 181 are the folder for mkdir. Split
    // at the first slash, the path fits ustar's prefix and name fields: 90 characters and 99.
    const std::string longName = std::string(90, 'd') + "/" + std::string(90, 'e') + "/long.txt";
    // "short" is named twice, which puts the long line between two short ones and gives three
    // rows.
    ASSERT_EQ(RunIn(dir.Path(), "mkdir -p " + longName.substr(0, 181) + " && touch " + longName +
                                    " short && tar --format=ustar -cf t.tar short " + longName +
                                    " short"),
              0);
    frame.resize(640, 400);
    Start(dir / "t.tar");
    ASSERT_EQ(Listing().GetCount(), 3);
    const QFontMetricsF metrics(Listing().font());
    // Narrow and wide letters take the same room only in a fixed-pitch font.
    EXPECT_EQ(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("MMMM"))
        << "verbose columns line up";
    QCoreApplication::processEvents();
    EXPECT_TRUE(Listing().horizontalScrollBar()->isVisible());
    EXPECT_GT(Listing().horizontalScrollBar()->maximum(), 0);

    // The same window now gets an archive with a short line alone: the width kept for scrolling
    // must shrink again with the new listing, not just grow.
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf s.tar short"), 0);
    ASSERT_TRUE(app.OpenDocumentFile(dir / "s.tar"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(Listing().horizontalScrollBar()->isVisible()) << "the line fits the view";
}

TEST_F(DesktopWindow, AMessageBoxIsCaptionedOstrelFitsItsCaptionAndOpensOverTheWindow)
{
    WriteFile(dir / "notes.txt", std::string(600, 'n'));
    frame.resize(700, 460);
    Start();
    QRect boxGeometry;
    QString caption;
    int captionRoom = 0;
    bool canMinimise = true;
    // Set up before the file is opened, because OpenDocumentFile does not return until the box is
    // answered. The callback copies what it needs into locals, since the box may be gone by the
    // time they are checked.
    WhenModalShown([&](QWidget& shown) {
        auto& box = static_cast<QMessageBox&>(shown);
        boxGeometry = box.geometry();
        caption = box.windowTitle();
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        // The caption and, beside it, the title bar's icon and close button.
        captionRoom = title.horizontalAdvance(caption) + 10 * title.averageCharWidth();
        // The mask covers both buttons, so either one makes this true.
        canMinimise = box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
        // Answers the box and lets OpenDocumentFile return, so everything read from it comes
        // before.
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(app.OpenDocumentFile(dir / "notes.txt"));
    EXPECT_EQ(caption, QStringLiteral("Ostrel"));
    EXPECT_GE(boxGeometry.width(), captionRoom);
    EXPECT_FALSE(canMinimise);
    // The distance is the horizontal and vertical offsets added together: 2 and 2 pass, 3 and 2 do
    // not. The slack leaves room for rounding in centring.
    const QPoint off = boxGeometry.center() - frame.geometry().center();
    EXPECT_LE(off.manhattanLength(), 4) << "box centre " << boxGeometry.center().x() << ","
                                        << boxGeometry.center().y();
}

TEST_F(DesktopWindow, ANameThatIsNotUtf8ShowsItsBytesInTheListingAndOnTheClipboard)
{
    // 0xFF is octal 377 and 0xE9 is octal 351; neither is valid UTF-8 where it stands, so they are
    // expected as backslash and octal digits. 0xC3 0xA9 is a valid pair and must come through
    // unchanged.
    WriteFile(dir / "\xFF.bin", "");
    WriteFile(dir / "caf\xE9", "");
    WriteFile(dir / "caf\xC3\xA9", "");
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf n.tar \"$(printf '\\377.bin')\" "
                                "\"$(printf 'caf\\351')\" \"$(printf 'caf\\303\\251')\""),
              0);
    Start(dir / "n.tar");
    frame.RunCommand(ID_VIEW_VERBOSE);  // names only
    const std::vector<std::string> shown = {"\\377.bin", "caf\\351", "caf\xC3\xA9"};
    std::vector<std::string> rows;
    Listing().Sync();
    // Reads the model, which is what the view draws from, and not GetText.
    for (int i = 0; i < Listing().model()->rowCount(); ++i)
        rows.push_back(Listing().model()->index(i, 0).data().toString().toStdString());
    EXPECT_EQ(rows, shown);
    frame.RunCommand(ID_ACTIONS_COPYALL);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "\\377.bin\ncaf\\351\ncaf\xC3\xA9\n");
}

TEST_F(DesktopWindow, DetailsShowsTheWholePathFromItsStart)
{
    // Two folder names of 60 characters make the path long enough that a field scrolled to its end
    // would hide the start.
    const std::string folder = dir / (std::string(60, 'f') + "/" + std::string(60, 'g'));
    ASSERT_EQ(RunIn(dir.Path(), "mkdir -p " + folder + " && touch a && tar -cf " + folder +
                                    "/t.tar a"),
              0);
    Start(folder + "/t.tar");
    QString text, selected, tip;
    int cursor = -1;
    bool focused = false;
    // RunCommand stays in the dialog until EndDialog, so the callback is in place first and the
    // field's state is copied out while the dialog exists.
    WhenModalShown([&](QWidget& shown) {
        auto& window = static_cast<QtDialog&>(shown);
        auto* name = qobject_cast<QLineEdit*>(window.Control(IDC_INFO_NAME));
        ASSERT_NE(name, nullptr);
        text = name->text();
        selected = name->selectedText();
        tip = name->toolTip();
        cursor = name->cursorPosition();
        focused = window.focusWidget() == name;  // the window itself may not be active yet
        window.EndDialog(IDOK);
    });
    frame.RunCommand(ID_FILE_DETAILS);
    const QString path = QString::fromStdString(folder + "/t.tar");
    EXPECT_EQ(text, path);
    EXPECT_TRUE(focused);
    EXPECT_EQ(selected, path) << "selectable, ready to copy";
    // With the whole text selected, a cursor at 0 means the selection runs backwards from the end,
    // which keeps the start in view.
    EXPECT_EQ(cursor, 0) << "the path shows from its start, not its tail";
    EXPECT_EQ(tip, path);
}

TEST_F(DesktopWindow, CtrlQQuits)
{
    Start();
    frame.activateWindow();
    // Qt delivers shortcuts to the active window, so the key waits for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(frame.isVisible());
}

// The find bar as the user meets it: Ctrl+F, typing, Enter, Escape.
class FindBarWindow : public DesktopWindow {
protected:
    // Packs files by name, without entries for their folders, so the rows are 0 docs/Readme.TXT, 1
    // docs/b.txt, 2 src/main.cpp, 3 src/util.cpp and 4 notes. The find tests rely on these
    // numbers.
    void OpenListing()
    {
        ASSERT_EQ(RunIn(dir.Path(), "mkdir docs src"), 0);
        for (const char* name : {"docs/Readme.TXT", "docs/b.txt", "src/main.cpp", "src/util.cpp", "notes"})
            WriteFile(dir / name, "");
        ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf f.tar docs/Readme.TXT docs/b.txt "
                                    "src/main.cpp src/util.cpp notes"),
                  0);
        frame.resize(640, 400);
        frame.show();
        Start(dir / "f.tar");
        ASSERT_EQ(Listing().GetCount(), 5);
        // Brings the action states up to date with the opened archive; the shortcut of a disabled
        // action does nothing, and Type begins with Ctrl+F.
        frame.UpdateIdle();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    }
    FindBar& Bar() { return *frame.Form()->Find(); }
    // Ctrl+F, then the text typed anew.
    void Type(const QString& text)
    {
        QTest::keyClick(&frame, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(Bar().isVisible());
        // One Backspace clears a longer text only when Ctrl+F has selected it, so this relies on
        // that selection. For an empty text it is the whole edit.
        QTest::keyClick(Bar().Edit(), Qt::Key_Backspace);
        QTest::keyClicks(Bar().Edit(), text);
        // The search finishes through the event loop. Up to 100 rounds are given to it, and the
        // check after the loop fails if that was not enough.
        for (int i = 0; i < 100 && !Bar().Done(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(Bar().Done());
        QCoreApplication::processEvents();
    }
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Bar().Edit(), key, modifiers);
        QCoreApplication::processEvents();
    }
    // The current row, which stepping moves, as opposed to the selected rows, which it leaves
    // alone.
    int Current() { return Listing().currentIndex().row(); }
};

TEST_F(FindBarWindow, TypingSelectsTheLinesTheTextPicksAsSelectDoes)
{
    OpenListing();
    // The rows are those of OpenListing. "*.TXT" also takes b.txt, so wildcards ignore case, and
    // "u*" finds src/util.cpp though the full path starts with "s". No match and no text both
    // select nothing, but only the first says so.
    const struct {
        const char* text;
        std::vector<int> selected;
        const char* place;
    } cases[] = {
        {"readme", {0}, "1 of 1"},            // a piece of the line, whatever its case
        {"*.TXT", {0, 1}, "1 of 2"},          // a wildcard on the name
        {"src/", {2, 3}, "1 of 2"},
        {"u*", {3}, "1 of 1"},                // on the name's last component too
        {"zzz", {}, "No match"},
        {"", {}, ""},
    };
    // All cases use one window, so each search must replace the selection before it: "zzz" has to
    // drop the row "u*" picked.
    for (const auto& c : cases) {
        Type(QString::fromUtf8(c.text));
        EXPECT_EQ(Listing().GetSelItems(), c.selected) << c.text;
        EXPECT_EQ(Bar().Place()->text(), QString::fromUtf8(c.place)) << c.text;
    }
    EXPECT_GE(Listing().geometry().top(), Bar().geometry().bottom())
        << "the bar stands above the listing, not over it";
}

TEST_F(FindBarWindow, EnterAndShiftEnterStepThroughTheMatchesAndEscapeClosesTheBar)
{
    OpenListing();
    // Picks rows 2 and 3 and makes the first current, so the steps below go 3, 2 by wrapping
    // forwards, and 3 by wrapping backwards.
    Type("cpp");
    EXPECT_EQ(Current(), 2);
    Press(Qt::Key_Return);
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(Bar().Place()->text(), QStringLiteral("2 of 2"));
    Press(Qt::Key_Return);
    EXPECT_EQ(Current(), 2) << "past the last match the first comes again";
    Press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Current(), 3) << "Shift+Enter goes back, before the first to the last";
    EXPECT_EQ(Listing().GetSelItems(), (std::vector<int>{2, 3})) << "stepping keeps the selection";

    // Closing the bar gives focus and room back to the listing but leaves its selection, so a
    // found set can still be acted on.
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Bar().isVisible());
    EXPECT_TRUE(Listing().hasFocus());
    EXPECT_EQ(Listing().GetSelItems(), (std::vector<int>{2, 3}));
    EXPECT_EQ(Listing().geometry().top(), 0) << "the listing takes the bar's room back";
}

TEST_F(FindBarWindow, CtrlFDoesNothingWithNoArchive)
{
    frame.show();
    Start();
    // Refreshes the actions while no archive is open, so the key meets the state a user would find
    // when the program is idle.
    frame.UpdateIdle();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(frame.Form()->Find()->isVisible());
}

// Uses no fixture, because the frame has to die while the application lives on; a fixture keeps
// both until the test is over.
TEST(MainWindowGone, TheViewLetsGoOfTheListAndCommandsStillRunSafely)
{
    TempDir dir;
    WriteFile(dir / "a", "a");
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf a.tar a"), 0);
    ScriptedPlatform platform;
    COstrelApp app;
    {
        QtMainFrame frame(app);
        app.InitInstance(dir / "a.tar");
        // Shows that the view held the list at first, so the null seen later comes from the
        // frame's destruction.
        ASSERT_NE(app.OstrelView()->m_listBox, nullptr);
    }
    EXPECT_EQ(app.OstrelView()->m_listBox, nullptr);
    // The commands that work on the listing are greyed and do not run.
    for (int id : {ID_ACTIONS_READ, ID_ACTIONS_WRITE, ID_ACTIONS_SELECT, ID_ACTIONS_SELECTALL,
                   ID_ACTIONS_DESELECTALL, ID_FILE_DETAILS, ID_ACTIONS_COPYALL}) {
        CCmdUI ui(id);
        app.UpdateCommand(ui);
        EXPECT_FALSE(ui.m_bEnabled) << id;
        // Dispatched although greyed: a command reaching the application by another way must still
        // cope with the missing list.
        app.DispatchCommand(id);
    }
    // These two are run with no list as well. Nothing is compared afterwards; the check is that
    // they return without a crash.
    for (int id : {ID_VIEW_VERBOSE, ID_FILE_CLOSEARCHIVE})
        app.DispatchCommand(id);
}

}  // namespace
}  // namespace ostrel::test
