// The program's windows on any screen: first sizes within most of the
// available area and places inside it, and Help usable beside a dialog.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QTest>
#include <gtest/gtest.h>
#include <private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface.h>

#include "platform/dialog.h"
#include "resources/resources.h"
#include "qt/help_window.h"
#include "qt/main_frame.h"
#include "qt/qt_dialog.h"
#include "qt/qt_platform.h"
#include "qt/screen_fit.h"
#include "support/modal.h"
#include "support/one_document_app.h"

namespace ostrel {
namespace {

// Tests the plain rectangle arithmetic, without a window or a change to the screen.
TEST(ScreenFit, SizesAndPlacesWithinTheArea)
{
    // 1280 / 2 = 640 wide, and 1024 / 2 = 512 high less 30 for the panel = 482.
    const QRect area(0, 30, 640, 482);  // 1280 by 1024 at scale 2, below a panel
    // Each side is limited to four fifths of the area on its own: 640 * 0.8 = 512, and 482 * 0.8 =
    // 385.6, cut to 385. A size already below both limits is kept.
    EXPECT_EQ(FitToArea(QSize(720, 480), area), QSize(512, 385));
    EXPECT_EQ(FitToArea(QSize(300, 200), area), QSize(300, 200));
    EXPECT_EQ(FitToArea(QSize(300, 200), QRect()), QSize(300, 200));  // no screen known
    // The area ends at x 640 and y 30 + 482 = 512. A window of 200 by 100 can therefore start no
    // further than 640 - 200 = 440 and 512 - 100 = 412.
    const struct {
        QRect window, want;
    } cases[] = {
        {{100, 100, 200, 100}, {100, 100, 200, 100}},  // inside already
        {{500, 450, 200, 100}, {440, 412, 200, 100}},  // past the right and lower edges
        {{-50, 0, 200, 100}, {0, 30, 200, 100}},       // past the left and upper edges
        {{10, 10, 900, 600}, {0, 30, 900, 600}},       // larger: the corner stays inside
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceInside(c.window, area), c.want) << c.window.x() << "," << c.window.y();
    // The centre of the small rectangle is 620,420, which would put the window at 570,395. Its
    // right edge would then be at 670, so it moves left to 540.
    EXPECT_EQ(CentredOver(QSize(100, 50), QRect(600, 400, 40, 40), area),
              QRect(540, 395, 100, 50));
    // Here nothing needs moving: 100 + (200 - 100) / 2 = 150 and 100 + (200 - 50) / 2 = 175.
    EXPECT_EQ(CentredOver(QSize(100, 50), QRect(100, 100, 200, 200), area),
              QRect(150, 175, 100, 50));
}

// The offscreen screen made small for as long as it lives.
class SmallScreen {
public:
    // Remembers the present geometry before changing it. The new screen starts at 0,0 and reaches
    // the area's lower right corner, so space above the area counts as taken by a panel.
    explicit SmallScreen(const QRect& available)
        : m_screen(QGuiApplication::primaryScreen()),
          m_geometry(m_screen->geometry()),
          m_available(m_screen->availableGeometry())
    {
        Change(QRect(QPoint(), available.bottomRight() + QPoint(1, 1)), available);
    }
    ~SmallScreen() { Change(m_geometry, m_available); }
    // A copy would restore the old screen when it died, while the first object still needed the
    // small one.
    SmallScreen(const SmallScreen&) = delete;
    SmallScreen& operator=(const SmallScreen&) = delete;

private:
    // Flushing handles the change before this returns, so the caller sees the new geometry at
    // once.
    void Change(const QRect& geometry, const QRect& available)
    {
        QWindowSystemInterface::handleScreenGeometryChange(m_screen, geometry, available);
        QWindowSystemInterface::flushWindowSystemEvents();
    }

    // Must stay declared before the two rectangles, whose initializers read from it.
    QScreen* m_screen;
    QRect m_geometry, m_available;
};

using test::OneDocumentApp;

bool Inside(const QRect& window, const QRect& area) { return area.contains(window); }

// Checks width and height separately, as FitToArea limits them separately.
bool WithinMost(const QSize& size, const QRect& area)
{
    return size.width() <= area.width() * kMostOfScreen &&
           size.height() <= area.height() * kMostOfScreen;
}

TEST(FirstSizes, OnASmallScreenTheWindowsTakeMostOfItAndStayInside)
{
    const QRect area(0, 30, 640, 482);
    SmallScreen small(area);
    // Stops here if the small screen did not take effect, since the size checks below would then
    // mean nothing.
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), area);
    OneDocumentApp app;
    QtMainFrame frame(app);
    EXPECT_TRUE(WithinMost(frame.size(), area))
        << frame.size().width() << "x" << frame.size().height();
    frame.move(area.topLeft() + QPoint(200, 150));  // the desktop put it low and to the right
    frame.show();

    QtPlatform platform;
    platform.SetMainFrame(&frame);
    platform.WinHelp(0, HelpCommand::Contents);
    const QRect help = platform.HelpWindow().geometry();
    EXPECT_TRUE(WithinMost(help.size(), area)) << help.width() << "x" << help.height();
    EXPECT_TRUE(Inside(help, area)) << help.x() << "," << help.y();

    // A message of many lines scrolls within the screen.
    std::string text;
    // Eighty lines exceed the 482 pixels of the area at any line height above 6 pixels.
    for (int line = 1; line <= 80; ++line)
        text += "member-" + std::to_string(line) + ": create file fails\n";
    QRect box;
    bool scrolls = false;
    // MessageBox() below blocks until the box closes, so the callback has to be set up first. It
    // stores what it sees in box and scrolls for the checks afterwards.
    test::WhenModalShown([&](QWidget& shown) {
        QTest::qWait(50);  // the box settles its size
        box = shown.frameGeometry();
        // Qt itself gives the text label of a QMessageBox this name.
        auto* label = shown.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        auto* scroll = shown.findChild<QScrollArea*>();
        // The text scrolls when the label is the scroll area's own widget and is taller than the
        // part in view.
        scrolls = label && scroll && scroll->widget() == label &&
                  label->height() > scroll->viewport()->height() && label->width() > 0;
        // Ends the box's modal loop; until then MessageBox() does not return.
        static_cast<QMessageBox&>(shown).button(QMessageBox::Ok)->click();
    });
    platform.MessageBox(text);
    EXPECT_TRUE(WithinMost(box.size(), area)) << box.width() << "x" << box.height();
    EXPECT_GE(box.height(), area.height() / 2) << "the text keeps most of the room";
    EXPECT_TRUE(Inside(box, area)) << box.x() << "," << box.y();
    EXPECT_TRUE(scrolls);
    platform.HelpWindow().close();
}

// Every word of the built-in pages on one line of the help's text, so none
// is broken inside: the text keeps the room the contents leave it.
TEST(FirstSizes, OnA1024By768ScreenAtScale2HelpKeepsItsTextReadable)
{
    const QRect area(0, 0, 512, 384);  // 1024 by 768 at scale 2
    SmallScreen small(area);
    QtHelpWindow help;
    help.OpenOver(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    // Pane 0 holds the contents; the text gets what is left.
    const QList<int> panes = help.Panes()->sizes();
    EXPECT_LE(panes.value(0), help.width() / 2) << "the contents take at most half the window";
    EXPECT_TRUE(help.Panes()->isCollapsible(0));

    QTextBrowser& text = *help.Browser();
    const QFontMetrics metrics(text.document()->defaultFont());
    // The document keeps its margin on both sides, so it is taken off twice.
    const int room = text.viewport()->width() - 2 * static_cast<int>(text.document()->documentMargin());
    QString widest;
    // Finds the widest word over all pages. If that one fits on a line, every other word does too.
    for (const QString& page : help.ListedPages()) {
        help.ShowPage(page);
        const QStringList words =
            text.toPlainText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString& word : words)
            if (metrics.horizontalAdvance(word) > metrics.horizontalAdvance(widest))
                widest = word;
    }
    EXPECT_LE(metrics.horizontalAdvance(widest), room) << widest.toStdString();
    help.resize(help.width() / 2 + 40, help.height());
    // Lets the resize reach the splitter before its sizes are read.
    QCoreApplication::processEvents();
    EXPECT_LE(help.Panes()->sizes().value(0), help.width() / 2) << "also once the window narrows";
}

const DialogTemplate& HelpButtonTemplate()
{
    // Static, so the template outlives the dialogs made from it.
    static const DialogTemplate t = {
        902,
        "With Help",
        120,
        40,
        false,
        {
            {IDOK, ControlKind::DefPushButton, "OK", kNoStyle, {10, 15, 40, 14}},
            {1037, ControlKind::PushButton, "&Help", kNoStyle, {60, 15, 40, 14}},
        },
    };
    return t;
}

class HelpButtonDlg : public CDialog {
public:
    HelpButtonDlg() : CDialog(HelpButtonTemplate())
    {
        // The handler goes through ThePlatform(), so SetPlatform() must have been called before
        // the button is clicked.
        OnButton(1037, [] { ThePlatform().WinHelp(HELP_CONTEXT_SELECT, HelpCommand::Context); });
    }
};

// A click as the window system delivers it, so that a window blocked by a
// modal one does not take it.
void SystemClick(QWidget& widget, const QPoint& at)
{
    QWindow* window = widget.window()->windowHandle();
    // A widget has a window handle only once its window has been created, so the widget must be
    // shown before it is clicked.
    ASSERT_NE(window, nullptr);
    const QPointF local = widget.mapTo(widget.window(), at);
    const QPointF global = widget.mapToGlobal(at);
    // Synchronous delivery handles the click before the call returns, so the caller can check its
    // effect on the next line. The press reports the left button as held, the release reports
    // none.
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

TEST(HelpBesideADialog, TheHelpWindowTakesAClickWhileADialogIsOpen)
{
    OneDocumentApp app;
    QtMainFrame frame(app);
    QtPlatform platform;
    SetPlatform(&platform);
    platform.SetMainFrame(&frame);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    HelpButtonDlg dialog;
    QString pageAfterClick;
    // Both start with the value that fails, so the test cannot pass if the callback never sets
    // them.
    bool frameBlocked = false, helpBlocked = true;
    test::WhenModalShown([&](QWidget& shown) {
        auto& window = static_cast<QtDialog&>(shown);
        // This click opens the help at select.html, so a later change to index.html can only come
        // from the click on the contents.
        static_cast<QPushButton*>(window.Control(1037))->click();
        QtHelpWindow& help = platform.HelpWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&help));
        EXPECT_EQ(help.CurrentPage(), QStringLiteral("select.html"));
        // A click on the contents' first entry, the contents page.
        auto* contents = help.findChild<QListWidget*>();
        ASSERT_NE(contents, nullptr);
        const QRect first = contents->visualItemRect(contents->item(0));
        SystemClick(*contents->viewport(), first.center());
        pageAfterClick = help.CurrentPage();
        // Blocking lasts only while the dialog is open, so both states are read before
        // EndDialog().
        frameBlocked = QGuiApplicationPrivate::instance()->isWindowBlocked(frame.windowHandle());
        helpBlocked = QGuiApplicationPrivate::instance()->isWindowBlocked(help.windowHandle());
        window.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(pageAfterClick, QStringLiteral("index.html"));
    EXPECT_TRUE(frameBlocked) << "the dialog is modal to the main window";
    EXPECT_FALSE(helpBlocked);
    platform.HelpWindow().close();
    // The platform is a local of this test, so the global pointer is cleared before it goes.
    SetPlatform(nullptr);
}

}  // namespace
}  // namespace ostrel
