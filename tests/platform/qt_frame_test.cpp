/*
 * Drives the main window as a user would, by triggering actions, opening menus and sending drop
 * events, and checks what reaches the application, document and view. Menus, toolbar and prompts
 * are compared with the resource tables. Enabled and checked states must follow the application's
 * update handlers. As with all widgets, a QApplication has to exist before the fixture builds the
 * frame.
 */
#include "platform/qt/main_frame.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>

#include "resources/resources.h"
#include "platform/qt/qt_form_view.h"
#include "platform/qt/qt_listbox.h"

namespace ostrel {
namespace {

// Notes each path and then lets the base class open it, so a test sees both the order of the calls
// and the document's resulting path.
class TestDoc : public CDocument {
public:
    BOOL OnOpenDocument(const std::string& path) override
    {
        m_opened.push_back(path);
        return CDocument::OnOpenDocument(path);
    }
    std::vector<std::string> m_opened;
};

class TestView : public CFormView {
public:
    TestView() : CFormView(ListingFormTemplate()) {}
    // Each entry holds the kind of size change, the width and the height, and the last entry is
    // the current state.
    void OnSize(int kind, int cx, int cy) override { m_sizes.push_back({kind, cx, cy}); }
    std::vector<std::array<int, 3>> m_sizes;
};

// Handles only Read and Verbose, so other commands can serve as examples of what nobody handles.
// Read is enabled by m_archiveOpen, and Verbose shows its state as a check mark.
class TestApp : public CWinApp {
public:
    TestApp() : CWinApp(kAppTitle)
    {
        SetDocTemplate(std::make_unique<TestDoc>(), std::make_unique<TestView>());
        OnCommand(ID_ACTIONS_READ, [this] {
            ++m_reads;
            if (m_onRead)
                m_onRead();
        });
        OnUpdate(ID_ACTIONS_READ, [this](CCmdUI& ui) { ui.Enable(m_archiveOpen); });
        OnCommand(ID_VIEW_VERBOSE, [this] { m_verbose = !m_verbose; });
        OnUpdate(ID_VIEW_VERBOSE, [this](CCmdUI& ui) {
            ui.Enable();
            ui.SetCheck(m_verbose);
        });
    }
    TestDoc& Doc() { return static_cast<TestDoc&>(*Document()); }
    TestView& TheView() { return static_cast<TestView&>(*View()); }

    bool m_archiveOpen = false;
    int m_verbose = 0;
    int m_reads = 0;
    // Runs inside the Read command, which lets a test act while a command is in progress. It is
    // empty unless a test sets it, and calling an empty function would throw, hence the test
    // before the call.
    std::function<void()> m_onRead;
};

class QtMainFrameTest : public ::testing::Test {
protected:
    QtMainFrameTest() : frame(app) {}

    // The ids of a list of actions as the resource tables write them: 0 a separator.
    std::vector<int> Ids(const QList<QAction*>& actions)
    {
        std::vector<int> ids;
        for (QAction* action : actions)
            ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
        return ids;
    }
    // Finds the popup that holds this very action, or null when none does. Tests use it to
    // announce the opening of a menu without showing it.
    QMenu* MenuOf(int id)
    {
        for (QAction* top : frame.menuBar()->actions())
            if (top->menu()->actions().contains(frame.Action(id)))
                return top->menu();
        return nullptr;
    }

    // Declared before the frame, which is built on it, so it is constructed first and destroyed
    // last.
    TestApp app;
    QtMainFrame frame;
};

TEST_F(QtMainFrameTest, MenusFollowTheMenuTable)
{
    const QList<QAction*> menus = frame.menuBar()->actions();
    // Fatal, because the loop indexes both lists with one counter.
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(MainMenu().size()));
    for (size_t i = 0; i < MainMenu().size(); ++i) {
        const MenuPopup& popup = MainMenu()[i];
        EXPECT_EQ(menus[i]->text().toStdString(), popup.text);
        std::vector<int> ids;
        for (const MenuItem& item : popup.items) {
            ids.push_back(item.id);
            if (item.id != 0) {
                EXPECT_EQ(frame.Action(item.id)->text().toStdString(), item.text);
            }
        }
        // Compares order and separators as well as the commands themselves.
        EXPECT_EQ(Ids(menus[i]->menu()->actions()), ids) << popup.text;
    }
}

TEST_F(QtMainFrameTest, ActionsCarryTheirKeysAndPrompts)
{
    EXPECT_EQ(frame.Action(ID_FILE_NEW)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(frame.Action(ID_FILE_OPEN)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(frame.Action(ID_HELP_CONTENTS)->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(frame.Action(ID_FILE_OPEN)->iconText(), QStringLiteral("Open Archive"));
    for (const MenuPopup& popup : MainMenu())
        for (const MenuItem& item : popup.items)
            if (item.id != 0) {
                // The prompt shown for a menu item is the string stored under the command's own
                // id.
                EXPECT_EQ(frame.Action(item.id)->statusTip().toStdString(), LoadString(item.id));
            }
    // The resting text while no command is being prompted.
    EXPECT_EQ(frame.MessageText(), QStringLiteral("Ready"));
    ASSERT_EQ(frame.Indicators().size(), 3u);
}

TEST_F(QtMainFrameTest, ToolbarFollowsTheButtonTable)
{
    const std::vector<int> ids = Ids(frame.ToolBar()->actions());
    EXPECT_EQ(ids, ToolbarButtons());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 3);
    const QList<QAction*> buttons = frame.ToolBar()->actions();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (ids[static_cast<size_t>(i)] != 0) {
            // Compares pointers: one action object serves both places, so enabling or checking it
            // changes the button and the menu item together.
            EXPECT_EQ(buttons[i], frame.Action(ids[static_cast<size_t>(i)]));  // shared with the menu
        }
    }
}

TEST_F(QtMainFrameTest, EnablingAndChecksFollowTheUpdateHandlers)
{
    QMenu* actions = MenuOf(ID_ACTIONS_READ);
    ASSERT_NE(actions, nullptr);
    // Sent by hand in place of opening the menu; this is the moment at which the items are brought
    // up to date.
    emit actions->aboutToShow();
    EXPECT_FALSE(frame.Action(ID_ACTIONS_READ)->isEnabled());
    EXPECT_FALSE(frame.Action(ID_ACTIONS_SELECTALL)->isEnabled());  // nobody handles it

    app.m_archiveOpen = true;
    frame.UpdateIdle();  // the toolbar follows while idle
    EXPECT_TRUE(frame.Action(ID_ACTIONS_READ)->isEnabled());
    EXPECT_FALSE(frame.Action(ID_FILE_NEW)->isEnabled());  // this app handles no New

    frame.Action(ID_VIEW_VERBOSE)->trigger();
    EXPECT_EQ(app.m_verbose, 1);
    // The check mark is right straight after the command, without the menu being opened or an idle
    // update.
    EXPECT_TRUE(frame.Action(ID_VIEW_VERBOSE)->isChecked());
    frame.Action(ID_VIEW_VERBOSE)->trigger();
    EXPECT_FALSE(frame.Action(ID_VIEW_VERBOSE)->isChecked());
}

TEST_F(QtMainFrameTest, DisabledCommandDoesNotRun)
{
    app.m_archiveOpen = true;
    frame.Action(ID_ACTIONS_READ)->trigger();
    EXPECT_EQ(app.m_reads, 1);
    // From here the action and the application disagree, as they can between two updates.
    app.m_archiveOpen = false;  // the button has not been updated yet
    // A disabled QAction ignores trigger, so it has to be enabled for the request to get as far as
    // the frame.
    frame.Action(ID_ACTIONS_READ)->setEnabled(true);
    frame.Action(ID_ACTIONS_READ)->trigger();
    EXPECT_EQ(app.m_reads, 1);
    // The refused command also brought the action back in line with the application.
    EXPECT_FALSE(frame.Action(ID_ACTIONS_READ)->isEnabled());
}

TEST_F(QtMainFrameTest, ViewMenuShowsAndHidesTheBars)
{
    // Needed first, because a bar inside a hidden window never reports itself visible.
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
    // Opening the menu updates its items, and that must keep the marks of the hidden bars off.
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

// A close requested inside a command must not take the window away under it. The window is still
// visible when the hook looks, and gone once the command has returned.
TEST_F(QtMainFrameTest, CloseWaitsForTheRunningCommand)
{
    app.m_archiveOpen = true;
    frame.ShowWindow();
    bool visibleDuringCommand = false;
    // The captured locals are still alive when this runs, because trigger calls the handler before
    // it returns.
    app.m_onRead = [&] {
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
    // The web address in the middle is no local file and must be passed over without stopping the
    // file after it.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/first.tar")),
                  QUrl(QStringLiteral("https://example.org/not-a-file.tar")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/second.cpio"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &enter);
    // Qt sends the drop only to a widget that accepted the drag entering it, so this answer
    // matters as much as the drop.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Lets anything the drop left in the event queue run before the opened paths are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(app.Doc().m_opened, (std::vector<std::string>{"/tmp/first.tar", "/tmp/second.cpio"}));
    // Both files were opened one after the other in the same document, so the last one remains.
    EXPECT_EQ(app.Doc().GetPathName(), "/tmp/second.cpio");
}

TEST_F(QtMainFrameTest, TitleFollowsTheDocument)
{
    EXPECT_EQ(frame.windowTitle().toStdString(), kAppTitle);
    app.Doc().SetTitle("backup.tar");
    // Changing the document's title is enough; the test asks for no update of the window.
    EXPECT_EQ(frame.windowTitle().toStdString(), kAppTitle + " - backup.tar");
}

TEST_F(QtMainFrameTest, FormReportsSizesAndTakesTheFixedFont)
{
    QtFormView* form = frame.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(app.TheView().Host(), form);
    ASSERT_NE(form->ListBox(IDC_LISTBOX), nullptr);
    frame.ShowWindow();
    frame.resize(500, 400);
    // Fatal, since back() on an empty list is undefined.
    ASSERT_FALSE(app.TheView().m_sizes.empty());
    const auto last = app.TheView().m_sizes.back();
    EXPECT_EQ(last[0], SIZE_RESTORED);
    // The view is told the size of the form, which is not the 500 by 400 of the window, as menu,
    // toolbar and status bar take their share.
    EXPECT_EQ(last[1], form->width());
    EXPECT_EQ(last[2], form->height());
    EXPECT_EQ(form->ClientRect(), (Rect{0, 0, form->width(), form->height()}));

    form->MoveItem(IDC_LISTBOX, {0, 0, 120, 80}, true);
    EXPECT_EQ(form->Control(IDC_LISTBOX)->geometry(), QRect(0, 0, 120, 80));
    form->SetFixedFont(IDC_LISTBOX);
    EXPECT_EQ(form->Control(IDC_LISTBOX)->font(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont));

    frame.showMaximized();
    // Changes of window state arrive as events, so they have to be processed before the last size
    // is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(app.TheView().m_sizes.back()[0], SIZE_MAXIMIZED);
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
    // 50 of 200 is a quarter, compared with the bar's own maximum so that its scale does not
    // matter.
    EXPECT_EQ(bar->value(), bar->maximum() / 4);
    frame.EndProgress();
    // Ending the progress hides the bar but leaves the object in place, so the pointer can still
    // be used.
    EXPECT_FALSE(bar->isVisible());
}

}  // namespace
}  // namespace ostrel
