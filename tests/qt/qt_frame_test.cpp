/*
 * Drives the Qt main frame with a small application whose handlers do no more than count calls,
 * flip flags or run a body supplied by the test. A triggered action goes through the frame to the
 * application's command handler, and the update handlers decide how menu items and toolbar buttons
 * are enabled and ticked. The later fixture installs the Qt platform and puts clicks, keys and
 * close requests into the window system's queue while a command is still running. Progress calls
 * inside that command let the queue be served, which is how the tests see what a user can and
 * can't do during a long pass.
 */
#include "qt/main_frame.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QElapsedTimer>
#include <QThread>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include "resources/resources.h"
#include "qt/qt_form_view.h"
#include "qt/qt_listbox.h"
#include "qt/qt_platform.h"
#include "support/modal.h"

namespace ostrel {
namespace {

// Notes each path before handing it to the base class, so the list shows the order of the attempts
// whatever the base returns.
class TestDoc : public CDocument {
public:
    BOOL OnOpenDocument(const std::string& path) override
    {
        m_opened.push_back(path);
        return CDocument::OnOpenDocument(path);
    }
    std::vector<std::string> m_opened;
};

// Replaces the base class's size handling with a record of kind, width and height, so a test can
// look at the sizes the form reported.
class TestView : public CFormView {
public:
    TestView() : CFormView(ListingFormTemplate()) {}
    void OnSize(int kind, int cx, int cy) override { m_sizes.push_back({kind, cx, cy}); }
    std::vector<std::array<int, 3>> m_sizes;
};

// Supplies just a few commands. The ones without a handler, such as New, serve as examples of
// commands that must stay greyed.
class TestApp : public CWinApp {
public:
    TestApp() : CWinApp(kAppTitle)
    {
        SetDocTemplate(std::make_unique<TestDoc>(), std::make_unique<TestView>());
        // The count rises before the supplied body runs, so a body that closes the window or shows
        // a message is still counted.
        OnCommand(ID_ACTIONS_READ, [this] {
            ++m_reads;
            if (m_onRead)
                m_onRead();
        });
        // The flag is read when the frame asks, not when it changes. Setting m_archiveOpen
        // therefore leaves the buttons as they are until the next update.
        OnUpdate(ID_ACTIONS_READ, [this](CCmdUI& ui) { ui.Enable(m_archiveOpen); });
        OnCommand(ID_VIEW_VERBOSE, [this] { m_verbose = !m_verbose; });
        OnUpdate(ID_VIEW_VERBOSE, [this](CCmdUI& ui) {
            ui.Enable();
            ui.SetCheck(m_verbose);
        });
        OnCommand(ID_HELP_CONTENTS, [this] { ++m_helps; });
    }
    // Start-up as the application runs it: the window is shown inside a
    // command, and a first pass may follow.
    void StartUp(const std::function<void()>& pass)
    {
        RunCommand([&] {
            Frame()->ShowWindow();
            pass();
        });
    }
    // The casts hold because the constructor installs a TestDoc and a TestView as the document
    // template.
    TestDoc& Doc() { return static_cast<TestDoc&>(*Document()); }
    TestView& TheView() { return static_cast<TestView&>(*View()); }

    bool m_archiveOpen = false;
    int m_verbose = 0;
    int m_reads = 0;
    int m_helps = 0;
    std::function<void()> m_onRead;
};

class QtMainFrameTest : public ::testing::Test {
protected:
    // The frame is built on the application, so app has to be declared before frame: members are
    // constructed in that order and destroyed in reverse, and the frame never outlives what it
    // refers to.
    QtMainFrameTest() : frame(app) {}

    // The ids of a list of actions as the resource tables write them: 0 a separator.
    std::vector<int> Ids(const QList<QAction*>& actions)
    {
        std::vector<int> ids;
        for (QAction* action : actions)
            ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
        return ids;
    }
    // Finds a menu by the action it contains rather than by its title, which works because the
    // frame hands out the same action object that sits in the menu. Gives null when no menu holds
    // the action.
    QMenu* MenuOf(int id)
    {
        for (QAction* top : frame.menuBar()->actions())
            if (top->menu()->actions().contains(frame.Action(id)))
                return top->menu();
        return nullptr;
    }

    TestApp app;
    QtMainFrame frame;
};

TEST_F(QtMainFrameTest, MenusHoldTheProgramsCommands)
{
    // Each item as its command number and text; "-" a separator.
    const std::vector<std::pair<QString, QStringList>> want = {
        {"&File",
         {"57600 &New Archive...\tCtrl+N", "57601 &Open Archive...\tCtrl+O", "32781 &Close Archive",
          "-", "32782 &Details...", "-", "57616 Recent Archive &1", "57617 Recent Archive &2",
          "57618 Recent Archive &3", "57619 Recent Archive &4", "-", "57665 E&xit"}},
        {"&Actions",
         {"32776 &Read (Extract)...", "32777 &Write (Add)...", "32788 &Test", "32791 &Delete\tDel", "-",
          "32787 &Select",
          "32790 &Find...\tCtrl+F", "32779 Select &All", "32780 &Deselect All", "32783 &Copy All"}},
        {"&Tools", {"32785 &View log", "32786 &Remove log"}},
        {"&View", {"59392 &Toolbar", "59393 &Status Bar", "-", "32784 &Verbose"}},
        {"&Help", {"32775 &Contents...\tF1", "57664 &About..."}},
    };
    // The whole menu bar is turned into the form of the list above and compared in one go, so a
    // missing item, a changed order, a moved separator or a different text all fail. The key after
    // the tab is part of the item's text.
    std::vector<std::pair<QString, QStringList>> shown;
    for (QAction* menu : frame.menuBar()->actions()) {
        QStringList items;
        for (QAction* item : menu->menu()->actions())
            items << (item->isSeparator() ? QStringLiteral("-")
                                          : QString::number(item->data().toInt()) + " " + item->text());
        shown.emplace_back(menu->text(), items);
    }
    EXPECT_EQ(shown, want);
}

TEST_F(QtMainFrameTest, ActionsCarryTheirKeysAndPrompts)
{
    EXPECT_EQ(frame.Action(ID_FILE_NEW)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(frame.Action(ID_FILE_OPEN)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(frame.Action(ID_HELP_CONTENTS)->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(frame.Action(ID_ACTIONS_FIND)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    // This key works although the menu text for Exit names none.
    EXPECT_EQ(frame.Action(ID_APP_EXIT)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The text without its mnemonic mark, its dots and the key after the tab.
    EXPECT_EQ(frame.Action(ID_FILE_OPEN)->iconText(), QStringLiteral("Open Archive"));
    const std::pair<int, const char*> prompts[] = {
        {57600, "Create a new archive"},
        {57601, "Open an existing archive"},
        {32781, "Close the current archive"},
        {32782, "Display archive information"},
        {57665, "Quit the application"},
        {32776, "Extract files from the active"},
        {32777, "Write files to the active"},
        {32787, "Select files in archive"},
        {32779, "Select all files"},
        {32780, "Deselect all files"},
        {32783, "Copy archive listing to clipboard"},
        {32785, "Display the contents of the log file"},
        {32786, "Delete the archive log file"},
        {59392, "Show or hide the toolbar"},
        {59393, "Show or hide the status bar"},
        {32784, "Toggle long/short listing"},
        {32775, "Display contents page of associated help file"},
        {57664, "Display program information, version number and copyright"},
    };
    for (const auto& [id, prompt] : prompts)
        EXPECT_EQ(frame.Action(id)->statusTip(), QLatin1String(prompt)) << id;
    EXPECT_EQ(frame.MessageText(), QStringLiteral("Ready"));
    ASSERT_EQ(frame.Indicators().size(), 3u);
}

TEST_F(QtMainFrameTest, ToolbarHoldsTheNineButtonsInOrder)
{
    EXPECT_EQ(Ids(frame.ToolBar()->actions()),
              (std::vector<int>{57600, 57601, 32782, 0, 32776, 32777, 32787, 0, 32785, 32786, 0,
                                32775}));
    // Compares the objects, not just their numbers: with one action behind both the button and the
    // menu item, enabling or ticking it once changes both.
    for (QAction* button : frame.ToolBar()->actions())
        if (!button->isSeparator()) {
            EXPECT_EQ(button, frame.Action(button->data().toInt()));  // shared with the menu
        }
}

TEST_F(QtMainFrameTest, EnablingAndChecksFollowTheUpdateHandlers)
{
    QMenu* actions = MenuOf(ID_ACTIONS_READ);
    ASSERT_NE(actions, nullptr);
    // Qt sends this signal just before a menu opens. Sending it by hand gives the update handlers
    // their turn without a menu on the screen.
    emit actions->aboutToShow();
    EXPECT_FALSE(frame.Action(ID_ACTIONS_READ)->isEnabled());
    EXPECT_FALSE(frame.Action(ID_ACTIONS_SELECTALL)->isEnabled());  // nobody handles it

    // Changing the flag alone touches no action; the idle update has to ask the handlers again.
    app.m_archiveOpen = true;
    frame.UpdateIdle();  // the toolbar follows while idle
    EXPECT_TRUE(frame.Action(ID_ACTIONS_READ)->isEnabled());
    EXPECT_FALSE(frame.Action(ID_FILE_NEW)->isEnabled());  // this app handles no New

    // The tick must agree with the application's own state after the command, without waiting for
    // an idle update.
    frame.Action(ID_VIEW_VERBOSE)->trigger();
    EXPECT_EQ(app.m_verbose, 1);
    EXPECT_TRUE(frame.Action(ID_VIEW_VERBOSE)->isChecked());
    frame.Action(ID_VIEW_VERBOSE)->trigger();
    EXPECT_FALSE(frame.Action(ID_VIEW_VERBOSE)->isChecked());
}

TEST_F(QtMainFrameTest, DisabledCommandDoesNotRun)
{
    app.m_archiveOpen = true;
    frame.Action(ID_ACTIONS_READ)->trigger();
    EXPECT_EQ(app.m_reads, 1);
    app.m_archiveOpen = false;  // the button has not been updated yet
    // Qt ignores a trigger on a disabled action. Enabling it by hand copies a button that is out
    // of date, so that the trigger gets as far as the frame, which must ask the update handler
    // before running the command. The count stays at 1, and the refusal greys the button again.
    frame.Action(ID_ACTIONS_READ)->setEnabled(true);
    frame.Action(ID_ACTIONS_READ)->trigger();
    EXPECT_EQ(app.m_reads, 1);
    EXPECT_FALSE(frame.Action(ID_ACTIONS_READ)->isEnabled());
}

TEST_F(QtMainFrameTest, ViewMenuShowsAndHidesTheBars)
{
    // Needed because isVisible is false for the parts of a window that is not shown, whatever
    // their own setting.
    frame.ShowWindow();
    QAction* toolbar = frame.Action(ID_VIEW_TOOLBAR);
    QAction* statusBar = frame.Action(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(toolbar->isChecked());
    EXPECT_TRUE(statusBar->isChecked());
    toolbar->trigger();
    EXPECT_FALSE(frame.ToolBar()->isVisible());
    EXPECT_FALSE(toolbar->isChecked());
    statusBar->trigger();
    EXPECT_FALSE(frame.statusBar()->isVisible());
    // The refresh before a menu opens must keep the ticks of the hidden bars off, not put them
    // back to their starting state.
    emit MenuOf(ID_VIEW_TOOLBAR)->aboutToShow();
    EXPECT_FALSE(toolbar->isChecked());
    EXPECT_FALSE(statusBar->isChecked());
    toolbar->trigger();
    EXPECT_TRUE(frame.ToolBar()->isVisible());
    EXPECT_TRUE(toolbar->isChecked());
}

TEST_F(QtMainFrameTest, ExitClosesTheWindow)
{
    frame.ShowWindow();
    frame.Action(ID_APP_EXIT)->trigger();
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(QtMainFrameTest, CloseWaitsForTheRunningCommand)
{
    app.m_archiveOpen = true;
    frame.ShowWindow();
    bool visibleDuringCommand = false;
    app.m_onRead = [&] {
        // Closing from inside a command is put off: the window is still visible on the next line
        // and goes once the command has returned.
        frame.close();
        visibleDuringCommand = frame.isVisible();
    };
    frame.Action(ID_ACTIONS_READ)->trigger();
    EXPECT_TRUE(visibleDuringCommand);
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(QtMainFrameTest, DroppedFilesOpenInOrder)
{
    frame.DragAcceptFiles();
    EXPECT_TRUE(frame.acceptDrops());
    QMimeData data;
    // The middle address is no local file and is passed over, while the two around it are opened
    // in the order given.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/first.tar")),
                  QUrl(QStringLiteral("https://example.org/not-a-file.tar")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/second.cpio"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Lets work that the drop left in the event queue finish before the document is looked at.
    QCoreApplication::processEvents();
    EXPECT_EQ(app.Doc().m_opened, (std::vector<std::string>{"/tmp/first.tar", "/tmp/second.cpio"}));
    EXPECT_EQ(app.Doc().GetPathName(), "/tmp/second.cpio");
}

TEST_F(QtMainFrameTest, TitleFollowsTheDocument)
{
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Ostrel"));
    app.Doc().SetTitle("backup.tar");
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Ostrel - backup.tar"));
}

TEST_F(QtMainFrameTest, ButtonsAreGreyedAsTheApplicationSaysFromTheFirstPaint)
{
    app.m_archiveOpen = false;
    std::vector<std::pair<int, bool>> shown, said;
    // Events are not processed between showing the window and this body, so the buttons must
    // already be right when the window appears. Keeping the number next to the state makes a
    // mismatch name its button.
    app.StartUp([&] {
        // A first listing runs on; the toolbar is painted meanwhile.
        for (int id : ToolbarButtons())
            if (id != 0) {
                shown.emplace_back(id, frame.Action(id)->isEnabled());
                said.emplace_back(id, app.IsEnabled(id));
            }
    });
    EXPECT_EQ(shown, said);
    EXPECT_FALSE(frame.Action(ID_ACTIONS_READ)->isEnabled());
}

// A long pass on the Qt platform, with a user who clicks and closes the
// window while it runs.
class LongPass : public QtMainFrameTest {
protected:
    LongPass()
    {
        // The handlers in these tests reach the platform through ThePlatform(), so it is
        // installed, and told its frame, before any command runs.
        SetPlatform(&platform);
        platform.SetMainFrame(&frame);
        app.m_archiveOpen = true;
        frame.ShowWindow();
        // The clicks and keys are addressed to the native window, which has to be on the screen to
        // receive them.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    // The destructor body runs before the members are destroyed, so the global platform is reset
    // while the object it points to still exists.
    ~LongPass() override { SetPlatform(nullptr); }

    // A click on a toolbar button as the window system delivers it: queued.
    void Click(int id) { Click(frame.ToolBar()->widgetForAction(frame.Action(id))); }
    // The event goes to the window as a whole and Qt finds the button under the point, so the
    // button's centre is first converted to frame coordinates and then to screen coordinates. The
    // press reports the left button as held and the release reports none. Nothing happens until
    // the queue is processed.
    void Click(QWidget* button)
    {
        const QPointF at = button->mapTo(&frame, button->rect().center());
        const QPointF global = frame.mapToGlobal(at);
        QWindowSystemInterface::handleMouseEvent(frame.windowHandle(), at, global, Qt::LeftButton,
                                                 Qt::LeftButton, QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent(frame.windowHandle(), at, global, Qt::NoButton,
                                                 Qt::LeftButton, QEvent::MouseButtonRelease);
    }
    void RequestClose() { QWindowSystemInterface::handleCloseEvent(frame.windowHandle()); }

    QtPlatform platform;
};

TEST_F(LongPass, AClickAndACloseDuringAPassRunNothingAndTheWindowClosesWhenItEnds)
{
    Click(ID_HELP_CONTENTS);
    QCoreApplication::processEvents();
    ASSERT_EQ(app.m_helps, 1) << "a click between passes runs its command";

    // A pass that ends quietly leaves the user's input for afterwards; one
    // that shows a message drops it before the message, which would take it.
    for (bool endsWithMessage : {false, true}) {
        // Runs the same pass twice, with a click on Help and a close request waiting in the queue
        // both times.
        SCOPED_TRACE(endsWithMessage ? "ends with a message" : "ends quietly");
        // The previous round ended with the window closed, so it has to be shown again.
        frame.ShowWindow();
        const int helpsBefore = app.m_helps;
        // Starts at a count that can't occur, so the checks below fail if the pass did not run.
        int helpsDuringPass = -1;
        bool visibleDuringPass = false;
        app.m_onRead = [&] {
            CWaitCursor wait;
            ThePlatform().ShowProgress(1, 4);
            Click(ID_HELP_CONTENTS);
            RequestClose();
            if (endsWithMessage) {
                // Set up before the message is shown, because MessageBox does not return until
                // somebody presses its button. The cast relies on the modal window being a
                // QMessageBox.
                test::WhenModalShown([](QWidget& box) {
                    static_cast<QMessageBox&>(box).button(QMessageBox::Ok)->click();
                });
                ThePlatform().MessageBox("Corrupt archive - sorry");
            } else {
                // A progress call serves the queue, so this is the moment at which the waiting
                // click and close could wrongly take effect.
                ThePlatform().ShowProgress(2, 4);
            }
            // Taken while the pass is still going on, before EndProgress.
            helpsDuringPass = app.m_helps;
            visibleDuringPass = frame.isVisible();
            ThePlatform().EndProgress();
        };
        frame.RunCommand(ID_ACTIONS_READ);
        QCoreApplication::processEvents();
        EXPECT_EQ(helpsDuringPass, helpsBefore);
        EXPECT_TRUE(visibleDuringPass);
        EXPECT_FALSE(frame.isVisible()) << "the close held back is carried out";
        // The first round starts with 1 help and ends with 2, as the click was kept until the pass
        // was over. The second starts with 2 and stays there, as the message dropped the click.
        // The close request is carried out in both rounds.
        EXPECT_EQ(app.m_helps, helpsBefore + (endsWithMessage ? 0 : 1));
    }
}

TEST_F(LongPass, CancelAndEscapeAskThePassToStopUntilItsProgressEnds)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel button");
        // Each flag starts as the opposite of what is expected, so a pass that never gets that far
        // fails the checks.
        bool askedBefore = true, asked = false, askedAfterEnd = true, shownAfterEnd = true;
        app.m_onRead = [&] {
            CWaitCursor wait;
            ThePlatform().ShowProgress(1, 4);
            askedBefore = ThePlatform().CancelRequested();
            ASSERT_TRUE(frame.CancelButton()->isVisible());
            if (escape)
                QWindowSystemInterface::handleKeyEvent(frame.windowHandle(), QEvent::KeyPress,
                                                       Qt::Key_Escape, Qt::NoModifier);
            else
                Click(frame.CancelButton());
            QElapsedTimer waited;
            waited.start();
            // The request arrives through the event queue, which is served by the progress call,
            // so a single look would be too early. With 20 ms per round and a limit of 3000 ms the
            // loop makes at most about 150 rounds, and a lost click ends in a failed check instead
            // of a hang.
            while (!ThePlatform().CancelRequested() && waited.elapsed() < 3000) {
                QThread::msleep(20);
                ThePlatform().ShowProgress(2, 4);
            }
            asked = ThePlatform().CancelRequested();
            // Ending the progress also forgets the request and hides the button; a request that
            // stayed would stop the next pass at its start.
            ThePlatform().EndProgress();
            askedAfterEnd = ThePlatform().CancelRequested();
            shownAfterEnd = frame.CancelButton()->isVisible();
        };
        frame.RunCommand(ID_ACTIONS_READ);
        EXPECT_FALSE(askedBefore);
        EXPECT_TRUE(asked);
        EXPECT_FALSE(askedAfterEnd);
        EXPECT_FALSE(shownAfterEnd);
    }
    // Escape outside a pass stops nothing to come.
    QWindowSystemInterface::handleKeyEvent(frame.windowHandle(), QEvent::KeyPress, Qt::Key_Escape,
                                           Qt::NoModifier);
    // Delivers the key while no pass is running, where it must leave no request behind.
    QCoreApplication::processEvents();
    EXPECT_FALSE(platform.CancelRequested());
}

TEST_F(QtMainFrameTest, FormReportsSizesAndTakesTheFixedFont)
{
    QtFormView* form = frame.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(app.TheView().Host(), form);
    ASSERT_NE(form->ListBox(IDC_LISTBOX), nullptr);
    frame.ShowWindow();
    frame.resize(500, 400);
    // The resize has to reach the view before back() may be called on the list.
    ASSERT_FALSE(app.TheView().m_sizes.empty());
    const auto last = app.TheView().m_sizes.back();
    EXPECT_EQ(last[0], SIZE_RESTORED);
    EXPECT_EQ(last[1], form->width());
    EXPECT_EQ(last[2], form->height());
    EXPECT_EQ(form->ClientRect(), (Rect{0, 0, form->width(), form->height()}));

    form->MoveItem(IDC_LISTBOX, {0, 0, 120, 80}, true);
    EXPECT_EQ(form->Control(IDC_LISTBOX)->geometry(), QRect(0, 0, 120, 80));
    form->SetFixedFont(IDC_LISTBOX);
    // In a proportional font "i" is narrower than "M", so equal widths for four of each show that
    // the font has a fixed pitch.
    const QFontMetricsF metrics(form->Control(IDC_LISTBOX)->font());
    EXPECT_EQ(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("MMMM"));

    frame.showMaximized();
    // The change of window state may arrive as an event, so the queue is served before the last
    // size is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(app.TheView().m_sizes.back()[0], SIZE_MAXIMIZED);
}

TEST_F(QtMainFrameTest, APassShowsItsTextWhateverTheMouseRestsOn)
{
    app.m_archiveOpen = true;
    frame.ShowWindow();
    // A status tip is shown as a temporary message, which covers the ordinary contents of a status
    // bar. One is put there before the command and another arrives during it, and neither may stay
    // over the text of the pass.
    QStatusTipEvent tip(QStringLiteral("Extract files from the active"));
    QCoreApplication::sendEvent(&frame, &tip);  // the mouse rests on the button it clicks
    ASSERT_EQ(frame.statusBar()->currentMessage(), tip.tip());
    QString tipDuringPass;
    app.m_onRead = [&] {
        frame.SetMessageText(QStringLiteral("Reading a.txt"));
        QStatusTipEvent another(QStringLiteral("Write files to the active"));
        QCoreApplication::sendEvent(&frame, &another);
        // Read inside the command, since tips are welcome again once it is over.
        tipDuringPass = frame.statusBar()->currentMessage();
    };
    frame.RunCommand(ID_ACTIONS_READ);
    EXPECT_EQ(tipDuringPass, QString()) << "the tip hides the pane";
    EXPECT_EQ(frame.MessageText(), QStringLiteral("Reading a.txt"));
}

TEST_F(QtMainFrameTest, MessagePaneShowsTextAndProgress)
{
    frame.ShowWindow();
    frame.SetMessageText(QStringLiteral("Listing member 7"));
    EXPECT_EQ(frame.MessageText(), QStringLiteral("Listing member 7"));
    frame.ShowProgress(50, 200);
    auto* bar = frame.statusBar()->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // 50 of 200 is a quarter. Comparing with the bar's own maximum leaves the frame free to choose
    // the scale: a bar running to 1000 would stand at 250.
    EXPECT_EQ(bar->value(), bar->maximum() / 4);
    frame.EndProgress();
    EXPECT_FALSE(bar->isVisible());
}

// A narrow window, as at scale 2 on a small screen: the text a pass ends
// with is shown whole once the progress bar has gone.
TEST_F(QtMainFrameTest, AStatusTextIsNotCutOnceTheProgressBarHasGone)
{
    frame.ShowWindow();
    frame.resize(420, 300);
    const QString text = QStringLiteral("Finished: 1230 extracted, 30 skipped");
    frame.ShowProgress(50, 200);
    // Set while the progress bar still takes its share of the narrow status bar, so the pane is
    // laid out too small at first. Serving the queue here and again after EndProgress lets both
    // layouts really take place.
    frame.SetMessageText(text);
    QCoreApplication::processEvents();
    frame.EndProgress();
    QCoreApplication::processEvents();
    // Takes the first label in the status bar; the check on its text confirms that it is the
    // message pane and not an indicator.
    auto* pane = frame.statusBar()->findChildren<QLabel*>().first();
    ASSERT_EQ(pane->text(), text);
    // The text is shown whole when the room inside the label is at least as wide as the text drawn
    // in the label's font.
    EXPECT_GE(pane->contentsRect().width(), pane->fontMetrics().horizontalAdvance(text));
}

}  // namespace
}  // namespace ostrel
