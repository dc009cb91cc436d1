// What the window adds to or takes from the open archive: files and folders
// dropped on it are added once the user agrees (with none open, a dropped
// archive opens), and the Delete key removes the selected members.

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "app/ostrel_app.h"
#include "archive/ostrel_doc.h"
#include "qt/main_frame.h"
#include "qt/qt_form_view.h"
#include "qt/qt_listbox.h"
#include "resources/resources.h"
#include "resources/write_resources.h"
#include "support/fixtures.h"
#include "support/scripted_platform.h"

namespace ostrel::test {
namespace {

// Feeds drag, drop and key events to the real main frame, lets the scripted platform answer the
// questions, and compares the list box with the archive's bytes and with what GNU tar lists. An
// expected message must be set before the event that raises it, because the answer is needed while
// the event is handled. Drop opens an archive when none is open; otherwise the dropped items are
// offered to the open one.
class WindowEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log of the Append goes here, not into the home folder.
        ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
        app.InitInstance("");
        QCoreApplication::processEvents();
    }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

    std::vector<std::string> Names()
    {
        auto& list = *static_cast<QtListBox*>(frame.Form()->Control(IDC_LISTBOX));
        std::vector<std::string> names;
        for (int i = 0; i < list.GetCount(); ++i) {
            const std::string line = list.GetText(i);
            // Takes what follows the last pair of spaces, so a line ending in "  folder/inside"
            // gives folder/inside. This relies on the listing form that sets two spaces before the
            // name, and on names without two spaces in a row.
            names.push_back(line.substr(line.rfind("  ") + 2));
        }
        return names;
    }
    void Drop(const std::vector<std::string>& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data.setUrls(urls);
        // The enter event comes first, as in a real drag. sendEvent handles an event before it
        // returns, so data may live on the stack.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&frame, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&frame, &drop);
        QCoreApplication::processEvents();
    }
    std::string MakeArchive()
    {
        WriteFile(dir / "old", "old");
        EXPECT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf a.tar old && rm old"), 0);
        return dir / "a.tar";
    }

    TempDir dir, state;
    ScriptedPlatform platform;
    COstrelApp app;
    // Built from app, so it must be declared after it; it is also destroyed first.
    QtMainFrame frame{app};
};

TEST_F(WindowEdit, TheDeleteKeyRemovesTheSelectedMembers)
{
    WriteFile(dir / "b", "b");
    const std::string archive = MakeArchive();
    // -r appends, so the archive holds old and then b, and index 0 below is old.
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -rf a.tar b"), 0);
    Drop({archive});
    auto& list = *static_cast<QtListBox*>(frame.Form()->Control(IDC_LISTBOX));
    frame.UpdateIdle();
    EXPECT_FALSE(frame.Action(ID_ACTIONS_DELETE)->isEnabled()) << "nothing selected";
    list.SetSel(0, true);
    frame.UpdateIdle();
    ASSERT_TRUE(frame.Action(ID_ACTIONS_DELETE)->isEnabled());
    EXPECT_EQ(frame.Action(ID_ACTIONS_DELETE)->text().toStdString(), "&Delete\tDel");
    platform.ExpectMessage(msg::DeleteMembers(1, archive), IDYES);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(Names(), std::vector<std::string>{"b"});
    // tar reads the file anew, which shows that the member left the archive and not just the list.
    EXPECT_EQ(RunIn(dir.Path(), "tar -tf a.tar > listed"), 0);
    EXPECT_EQ(ReadFile(dir / "listed"), "b\n");
}

TEST_F(WindowEdit, ItemsOfOneFolderAreAddedOnYesOnly)
{
    const std::string archive = MakeArchive();
    ::mkdir((dir / "src").c_str(), 0755);
    ::mkdir((dir / "src/folder").c_str(), 0755);
    WriteFile(dir / "src/file", "a file");
    WriteFile(dir / "src/folder/inside", "inside");
    WriteFile(dir / "src/left", "not dropped");
    // An archive dropped with none open opens.
    Drop({archive});
    ASSERT_EQ(app.Doc()->m_strArchive, archive);
    const std::string before = ReadFile(archive);

    // The count is of dropped items: the file and the folder make 2, although a Yes adds three
    // members.
    platform.ExpectMessage(msg::AddItems(2, archive), IDNO);
    Drop({dir / "src/file", dir / "src/folder"});
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(Names(), std::vector<std::string>{"old"});

    platform.ExpectMessage(msg::AddItems(2, archive), IDYES);
    Drop({dir / "src/file", dir / "src/folder"});
    // The folder comes before what it holds, names start below src, and src/left stays out since
    // it was not dropped.
    EXPECT_EQ(Names(), (std::vector<std::string>{"old", "file", "folder/", "folder/inside"}));
    EXPECT_EQ(RunIn(dir.Path(), "tar -tf a.tar > listed"), 0);
    EXPECT_EQ(ReadFile(dir / "listed"), "old\nfile\nfolder/\nfolder/inside\n");
    // With the Write's log.
    EXPECT_NE(ReadFile(state / "ostrel/ostrel.log").find("Added: folder/inside"), std::string::npos);
    EXPECT_EQ(app.Doc()->m_strArchive, archive);
}

TEST_F(WindowEdit, ItemsOfSeveralFoldersAreRefused)
{
    const std::string archive = MakeArchive();
    ::mkdir((dir / "one").c_str(), 0755);
    ::mkdir((dir / "two").c_str(), 0755);
    WriteFile(dir / "one/a", "a");
    WriteFile(dir / "two/b", "b");
    Drop({archive});
    const std::string before = ReadFile(archive);
    // One item lies in one and the other in two, so they share no direct parent folder. The
    // platform expects this message in place of the AddItems question.
    platform.ExpectMessage(msg::kAddOneFolder);
    Drop({dir / "one/a", dir / "two/b"});
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(Names(), std::vector<std::string>{"old"});
}

}  // namespace
}  // namespace ostrel::test
