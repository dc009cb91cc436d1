// Members leave the real listing window on the offscreen platform: a
// double-click or Enter opens a line, a drag carries the selected members'
// extracted files as URLs.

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

// Packs two files with spaces in their names into a pax archive, opens it in a real main window
// and drives the listing widget itself. The constructor has to set XDG_RUNTIME_DIR and write the
// archive before InitInstance, because the extracted files go below that directory. Tests find a
// row with Line, select or activate it, and read the outcome from the drag's mime data or from the
// paths the scripted platform kept in m_opened.
class DragOut : public ::testing::Test {
protected:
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
        // Matches on the end of the text, as a verbose line carries other columns before the name.
        // The first hit wins; with no hit the test is marked failed and -1 comes back.
        for (int i = 0; i < Listing().GetCount(); ++i) {
            const std::string line = Listing().GetText(i);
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
    // Selection order and archive order agree here, so the report comes first by either.
    EXPECT_EQ(urls[0].fileName(), "Quarterly Report (final).txt");
    EXPECT_EQ(urls[1].fileName(), "second file.txt");
    EXPECT_EQ(ReadFile(urls[0].toLocalFile().toStdString()), "numbers");
    // rfind with position 0 matches only at the start, so the path must begin with the runtime
    // directory and the prefix "ostrel-".
    EXPECT_EQ(urls[0].toLocalFile().toStdString().rfind(runtime.Path() + "/ostrel-", 0), 0u);
}

TEST_F(DragOut, NothingSelectedDragsNothing)
{
    EXPECT_EQ(Listing().DragData(), nullptr);
}

TEST_F(DragOut, DoubleClickAndEnterOpenTheLine)
{
    const int row = Line("second file.txt");
    DoubleClickRow(Listing(), row);
    // The double-click must have opened exactly one file before element 0 may be read.
    ASSERT_EQ(platform.m_opened.size(), 1u);
    EXPECT_EQ(fs::path(platform.m_opened[0]).filename(), "second file.txt");

    Listing().setCurrentIndex(Listing().model()->index(Line("t (final).txt"), 0));
    QTest::keyClick(&Listing(), Qt::Key_Return);
    ASSERT_EQ(platform.m_opened.size(), 2u);
    EXPECT_EQ(fs::path(platform.m_opened[1]).filename(), "Quarterly Report (final).txt");
}

}  // namespace
}  // namespace ostrel::test
