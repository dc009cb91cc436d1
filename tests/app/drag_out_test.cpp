// Members leave the real listing window on the offscreen platform: a
// double-click or Enter opens a line, a drag carries the selected members'
// extracted files as URLs.

#include <QApplication>
#include <QDrag>
#include <QListView>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/ostrel_app.h"
#include "qt/main_frame.h"
#include "qt/qt_form_view.h"
#include "qt/qt_listbox.h"
#include "resources/resources.h"
#include "support/dialog_script.h"
#include "support/fixtures.h"
#include "support/scripted_platform.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// Puts a real frame over a small tar and checks the three ways its members leave: MIME data asked
// for directly, a drag begun with mouse events, and files opened by double-click or Enter. The
// fixture builds the archive with tar, loads it through InitInstance and shows the form, so rows
// have a place the mouse can hit. Tests find their rows by the end of the line through Line().
// Opened paths collect in platform.m_opened, and dragged files are looked for below the folder
// XDG_RUNTIME_DIR names.
class DragOut : public ::testing::Test {
protected:
    // The frame and application are already built when this body runs; the variable is in place
    // before InitInstance loads the archive.
    DragOut()
    {
        ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        fs::create_directories(fs::path(dir.Path()) / "A Folder");
        WriteFile(dir / "A Folder/Quarterly Report (final).txt", "numbers");
        WriteFile(dir / "second file.txt", "two");
        EXPECT_EQ(RunIn(dir.Path(), "tar --format=pax -cf a.tar 'A Folder' 'second file.txt'"), 0);
        app.InitInstance(dir / "a.tar");
        frame.Form()->show();
        QCoreApplication::processEvents();
    }
    ~DragOut() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    QtListBox& Listing() { return *static_cast<QtListBox*>(frame.Form()->Control(IDC_LISTBOX)); }
    int Line(const std::string& tail)
    {
        for (int i = 0; i < Listing().GetCount(); ++i) {
            const std::string line = Listing().GetText(i);
            // The size test comes first because the subtraction would wrap on a line shorter than
            // the tail. "t (final).txt" has 13 characters, so in the 28 of "Quarterly Report
            // (final).txt" the comparison starts at 15, the last letter of "Report".
            if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                return i;
        }
        ADD_FAILURE() << tail;
        return -1;
    }
    TempDir runtime;
    TempDir dir;
    ScriptedPlatform platform;
    COstrelApp app;
    // Built from app, so it must stay declared after it: members are destroyed in reverse, and the
    // frame goes first.
    QtMainFrame frame{app};
};

TEST_F(DragOut, TheMimeDataCarriesTheExtractedFilesWithTheirWholeNames)
{
    Listing().SetSel(Line("t (final).txt"), true);
    Listing().SetSel(Line("second file.txt"), true);
    std::unique_ptr<QMimeData> data(Listing().DragData());
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->hasFormat("text/uri-list"));
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2);
    for (const QUrl& url : urls)
        EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    EXPECT_EQ(urls[0].fileName(), "Quarterly Report (final).txt");
    EXPECT_EQ(urls[1].fileName(), "second file.txt");
    EXPECT_EQ(ReadFile(urls[0].toLocalFile().toStdString()), "numbers");
    // rfind with position 0 tries that one place, so a result of 0 means the path starts with the
    // prefix.
    EXPECT_EQ(urls[0].toLocalFile().toStdString().rfind(runtime.Path() + "/ostrel-", 0), 0u);
}

// A press on a line and a move as the desktop sends them start the drag
// through the view; on the offscreen platform it ends at once, its QDrag
// left to be deleted. A press on a selected line keeps the selection whole.
TEST_F(DragOut, PressAndMoveOnALineStartsTheDrag)
{
    struct Case {
        std::vector<std::string> selected;
        std::string pressed;
        std::vector<std::string> dragged;
    };
    // Pressing one of two selected lines drags both; pressing an unselected line drops the old
    // selection and drags that line alone.
    const Case cases[] = {
        {{"t (final).txt", "second file.txt"}, "second file.txt",
         {"Quarterly Report (final).txt", "second file.txt"}},
        {{"t (final).txt"}, "second file.txt", {"second file.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressed + " of " + std::to_string(c.selected.size()));
        // The cases share one window, so the selection left by the one before is cleared.
        Listing().SetSel(-1, false);
        for (const std::string& line : c.selected)
            Listing().SetSel(Line(line), true);
        Listing().Sync();
        Listing().doItemsLayout();
        const QPoint press = Listing().visualRect(Listing().model()->index(Line(c.pressed), 0)).center();
        ASSERT_TRUE(Listing().viewport()->rect().contains(press));
        QTest::mousePress(Listing().viewport(), Qt::LeftButton, {}, press);
        // Qt's item views turn the first move into dragging and begin the drag on a later one past
        // the start distance. With a distance of 10 the moves land 11 and 22 pixels below the
        // press.
        const QPoint step(0, QApplication::startDragDistance() + 1);
        QTest::mouseMove(Listing().viewport(), press + step);
        QTest::mouseMove(Listing().viewport(), press + 2 * step);
        QTest::mouseRelease(Listing().viewport(), Qt::LeftButton, {}, press + 2 * step);

        const QList<QDrag*> drags = Listing().findChildren<QDrag*>();
        ASSERT_EQ(drags.size(), 1) << "no drag started";
        const QMimeData* data = drags[0]->mimeData();
        ASSERT_TRUE(data && data->hasFormat("text/uri-list"));
        std::vector<std::string> names;
        for (const QUrl& url : data->urls()) {
            EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
            EXPECT_TRUE(fs::is_regular_file(url.toLocalFile().toStdString()));
            names.push_back(url.fileName().toStdString());
        }
        EXPECT_EQ(names, c.dragged);
        EXPECT_EQ(drags[0]->supportedActions(), Qt::CopyAction);
        // A drag left as the listing's child would be counted again in the next case. Its MIME
        // data goes with it.
        delete drags[0];
    }
}

TEST_F(DragOut, NothingSelectedDragsNothing)
{
    EXPECT_EQ(Listing().DragData(), nullptr);
}

TEST_F(DragOut, DoubleClickAndEnterOpenTheLine)
{
    const int row = Line("second file.txt");
    DoubleClickRow(Listing(), row);
    ASSERT_EQ(platform.m_opened.size(), 1u);
    EXPECT_EQ(fs::path(platform.m_opened[0]).filename(), "second file.txt");

    Listing().setCurrentIndex(Listing().model()->index(Line("t (final).txt"), 0));
    QTest::keyClick(&Listing(), Qt::Key_Return);
    // m_opened keeps the double-click's path, so Enter's is the second.
    ASSERT_EQ(platform.m_opened.size(), 2u);
    EXPECT_EQ(fs::path(platform.m_opened[1]).filename(), "Quarterly Report (final).txt");
}

}  // namespace
}  // namespace ostrel::test
