// The recent archives of the File menu: kept in the settings between runs,
// the latest first, four at most; one that has gone leaves the list.

#include <cerrno>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/ostrel_app.h"
#include "archive/ostrel_doc.h"
#include "qt/main_frame.h"
#include "qt/qt_platform.h"
#include "resources/resources.h"
#include "support/fixtures.h"
#include "support/scripted_platform.h"

namespace ostrel::test {
namespace {

using Settings = std::map<std::pair<std::string, std::string>, std::string>;

// One run of the program on the scripted platform, from the settings an
// earlier run left.
struct ProgramRun {
    explicit ProgramRun(const Settings& settings = {})
    {
        platform.m_profileStrings = settings;
        app.View()->Attach(&form);
        app.InitInstance("");
    }
    // The File menu's item as the user sees it: its text, or nothing when
    // it is left out.
    std::optional<std::string> Item(int number)
    {
        CCmdUI ui(ID_FILE_MRU_FILE1 + number - 1);
        app.UpdateCommand(ui);
        if (!ui.m_bVisible)
            return std::nullopt;
        EXPECT_TRUE(ui.m_bEnabled);
        return ui.m_strText.value_or("");
    }

    ScriptedPlatform platform;
    ScriptedFormHost form;
    COstrelApp app;
};

class RecentFiles : public ::testing::Test {
protected:
    std::string MakeTar(const std::string& name)
    {
        WriteFile(dir / "member.txt", name);
        EXPECT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf " + Quote(name) + " member.txt"), 0);
        return dir / name;
    }
    TempDir dir;
};

TEST_F(RecentFiles, TheLastFourOpenedAreKeptAcrossTwoRuns)
{
    Settings kept;
    std::vector<std::string> paths;
    {
        ProgramRun first;
        EXPECT_EQ(first.Item(1), std::nullopt);
        for (const char* name : {"a.tar", "b.tar", "c & d.tar", "e.tar", "f.tar"}) {
            paths.push_back(MakeTar(name));
            ASSERT_TRUE(first.app.OpenDocumentFile(paths.back()));
        }
        kept = first.platform.m_profileStrings;
    }
    EXPECT_EQ(kept.at({kSettingsRecentFiles, "File1"}), paths[4]);
    EXPECT_EQ(kept.at({kSettingsRecentFiles, "File4"}), paths[1]);

    ProgramRun second(kept);
    EXPECT_EQ(second.Item(1), "&1 " + paths[4]);
    EXPECT_EQ(second.Item(2), "&2 " + paths[3]);
    EXPECT_EQ(second.Item(3), "&3 " + dir.Path() + "/c && d.tar");
    EXPECT_EQ(second.Item(4), "&4 " + paths[1]);
    // Opened from the menu, an archive moves to the top.
    EXPECT_TRUE(second.app.DispatchCommand(ID_FILE_MRU_FILE1 + 2));
    EXPECT_EQ(second.app.Doc()->m_strArchive, paths[2]);
    EXPECT_EQ(second.Item(1), "&1 " + dir.Path() + "/c && d.tar");
    EXPECT_EQ(second.Item(2), "&2 " + paths[4]);
    EXPECT_EQ(second.platform.m_profileStrings.at({kSettingsRecentFiles, "File1"}), paths[2]);
}

TEST_F(RecentFiles, OneThatHasGoneIsRemovedWithCantOpen)
{
    Settings kept;
    const std::string kept1 = MakeTar("kept.tar"), gone = MakeTar("gone.tar");
    {
        ProgramRun first;
        ASSERT_TRUE(first.app.OpenDocumentFile(kept1));
        ASSERT_TRUE(first.app.OpenDocumentFile(gone));
        kept = first.platform.m_profileStrings;
    }
    std::filesystem::remove(gone);
    ProgramRun second(kept);
    second.platform.ExpectMessage(msg::CantOpen(gone, ENOENT));
    EXPECT_TRUE(second.app.DispatchCommand(ID_FILE_MRU_FILE1));
    EXPECT_EQ(second.Item(1), "&1 " + kept1);
    EXPECT_EQ(second.Item(2), std::nullopt);
    EXPECT_FALSE(second.platform.m_profileStrings.count({kSettingsRecentFiles, "File2"}));
    EXPECT_EQ(second.platform.m_profileStrings.at({kSettingsRecentFiles, "File1"}), kept1);
}

// The real File menu shows the archives by their paths and leaves out the
// items that stand for none.
TEST_F(RecentFiles, FileMenuShowsThemInTheRealWindow)
{
    const std::string a = MakeTar("a.tar"), b = MakeTar("b.tar");
    ScriptedPlatform platform;
    COstrelApp app;
    QtMainFrame frame(app);
    app.InitInstance("");
    ASSERT_TRUE(app.OpenDocumentFile(a));
    ASSERT_TRUE(app.OpenDocumentFile(b));
    QMenu* file = frame.menuBar()->actions().first()->menu();
    emit file->aboutToShow();
    EXPECT_EQ(frame.Action(ID_FILE_MRU_FILE1)->text().toStdString(), "&1 " + b);
    EXPECT_EQ(frame.Action(ID_FILE_MRU_FILE1 + 1)->text().toStdString(), "&2 " + a);
    EXPECT_TRUE(frame.Action(ID_FILE_MRU_FILE1 + 1)->isVisible());
    EXPECT_FALSE(frame.Action(ID_FILE_MRU_FILE1 + 2)->isVisible());
    EXPECT_FALSE(frame.Action(ID_FILE_MRU_FILE1 + 3)->isVisible());
    frame.Action(ID_FILE_MRU_FILE1 + 1)->trigger();
    EXPECT_EQ(app.Doc()->m_strArchive, a);
    EXPECT_EQ(frame.windowTitle(), "Ostrel - a.tar");
}

// The settings file holds a path's bytes as they are, UTF-8 or not.
TEST(QtSettings, TextsAreKeptByteForByteBetweenRuns)
{
    const std::string path = "/tmp/caf\xe9/\xc3\xa9t\xc3\xa9.tar";
    QtPlatform().WriteProfileString(kSettingsRecentFiles, "File1", path);
    EXPECT_EQ(QtPlatform().GetProfileString(kSettingsRecentFiles, "File1", ""), path);
    QtPlatform().WriteProfileString(kSettingsRecentFiles, "File1", "");
    EXPECT_EQ(QtPlatform().GetProfileString(kSettingsRecentFiles, "File1", "none"), "none");
}

}  // namespace
}  // namespace ostrel::test
