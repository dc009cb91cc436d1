// Members opened with the desktop's default application and dragged out:
// extracted with their names whole into the run's private folder, which
// goes when the program ends.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "resources/desktop_resources.h"
#include "resources/resources.h"
#include "support/app_harness.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// $XDG_RUNTIME_DIR points into a folder of the test while it runs.
class RuntimeDir {
public:
    RuntimeDir()
    {
        // The value is copied into a string before setenv runs, because the pointer from getenv
        // may no longer be good once the variable is replaced.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            m_old = old;
        ::setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
    }
    ~RuntimeDir()
    {
        if (m_old)
            ::setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    const std::string& Path() const { return m_dir.Path(); }
    // The program's folders in it.
    std::vector<fs::path> Folders() const
    {
        std::vector<fs::path> folders;
        // The iterator does not descend, so the result holds direct children, in no fixed order.
        for (const auto& entry : fs::directory_iterator(m_dir.Path()))
            folders.push_back(entry.path());
        return folders;
    }

private:
    TempDir m_dir;
    // Empty when the variable was not set at all, which the destructor must tell apart from a
    // variable set to an empty string: the first is unset again, the second is set back.
    std::optional<std::string> m_old;
};

class OpenMember : public ::testing::Test {
protected:
    // The mode of run.sh is set before tar runs, so that the archive records it. Failures are
    // reported with EXPECT, since the ASSERT macros return from the function and a constructor
    // does not allow that.
    OpenMember()
    {
        fs::create_directories(source / "docs/Long Folder Name");
        WriteFile(source / "docs/Long Folder Name/A long member name.text", "the text");
        WriteFile(source / "docs/b.txt", "bravo");
        WriteFile(source / "run.sh", "#!/bin/sh\n");
        ::chmod((source / "run.sh").c_str(), 0755);
        WriteFile(source / "app.desktop", "[Desktop Entry]\n");
        EXPECT_EQ(RunIn(source.Path(), "tar --format=ustar -cf a.tar docs run.sh app.desktop"), 0);
        harness = std::make_unique<AppHarness>();
        EXPECT_TRUE(harness->app.OpenDocumentFile(dir / "a.tar"));
    }

    // The listing line of a member, whether the listing shows the name in
    // lower case or as stored.
    int Line(const std::string& name)
    {
        // The cast to unsigned char matters for bytes above 127, such as those of UTF-8: tolower
        // is undefined for negative values other than EOF.
        const auto lower = [](std::string text) {
            for (char& c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return text;
        };
        // Compares the end of each line with the name and returns the first match from the top, so
        // "docs/" finds the directory's line and not that of "docs/b.txt". The length is tested
        // first, because the subtraction would wrap around on a line shorter than the name.
        const auto& lines = harness->Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].size() >= name.size() &&
                lower(lines[i].substr(lines[i].size() - name.size())) == lower(name))
                return static_cast<int>(i);
        ADD_FAILURE() << name << " is not listed";
        return -1;
    }
    // A double-click on the line.
    void Open(const std::string& name) { harness->app.View()->m_onOpenLine(Line(name)); }
    ScriptedPlatform& platform() { return harness->platform; }
    // The file behind an URL that the opener was given.
    static std::string FileOf(const std::string& url)
    {
        EXPECT_EQ(url.rfind("file://", 0), 0u) << url;
        return url.substr(7);
    }

    // Declared before the harness, so the variable is set before the application is made and
    // restored after it is destroyed.
    RuntimeDir runtime;
    TempDir dir;
    // The same folder under a second name: tar runs in the source and leaves a.tar where the tests
    // open it through dir.
    TempDir& source = dir;
    std::unique_ptr<AppHarness> harness;
};

TEST_F(OpenMember, TheFileReachesTheOpenerAndThePrivateFolderGoesAtExit)
{
    Open("docs/Long Folder Name/A long member name.text");
    ASSERT_EQ(platform().m_opened.size(), 1u);
    const std::string file = FileOf(platform().m_opened[0]);
    EXPECT_EQ(ReadFile(file), "the text");
    EXPECT_EQ(fs::path(file).filename(), "A long member name.text");
    EXPECT_EQ(fs::path(file).parent_path().filename(), "Long Folder Name");

    const auto folders = runtime.Folders();
    ASSERT_EQ(folders.size(), 1u);
    // The added slash keeps a sibling whose name merely begins with the folder's name from
    // matching.
    EXPECT_EQ(file.rfind(folders[0].string() + "/", 0), 0u) << file;
    struct stat st {};
    ASSERT_EQ(::stat(folders[0].c_str(), &st), 0);
    // The mask takes in the setuid, setgid and sticky bits too, so these must be clear as well.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The Read options are the user's own still.
    EXPECT_EQ(harness->Doc().m_bSelectedOnly, 0);
    EXPECT_EQ(harness->Doc().m_bKeepLongNames, 0);

    // Opened again, it gets a folder of its own: the first copy may be in use.
    Open("docs/Long Folder Name/A long member name.text");
    ASSERT_EQ(platform().m_opened.size(), 2u);
    EXPECT_NE(platform().m_opened[0], platform().m_opened[1]);

    // Destroying the harness stands for the program's end; runtime lives on, so its folder can
    // still be looked into.
    harness.reset();
    EXPECT_TRUE(runtime.Folders().empty());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(OpenMember, AProgramIsOpenedOnlyWhenTheUserSaysYes)
{
    for (const char* name : {"run.sh", "app.desktop"}) {
        SCOPED_TRACE(name);
        // The list grows with each opening, so it is emptied for the counts below to concern this
        // name alone.
        platform().m_opened.clear();
        const std::string question = std::string(name) + " is a program. Open it anyway?";
        // The answer is set up before Open, because the question is asked during that call.
        platform().ExpectMessage(question, IDNO);
        Open(name);
        EXPECT_TRUE(platform().m_opened.empty());
        EXPECT_EQ(platform().m_messageTypes.back(), MsgType::YesNoDefaultNo);

        platform().ExpectMessage(question, IDYES);
        Open(name);
        ASSERT_EQ(platform().m_opened.size(), 1u);
        EXPECT_EQ(fs::path(FileOf(platform().m_opened[0])).filename(), name);
    }
    // A plain file asks nothing.
    platform().m_opened.clear();
    Open("docs/b.txt");
    EXPECT_EQ(platform().m_opened.size(), 1u);
}

TEST_F(OpenMember, ADirectoryLineOpensTheFolderWithWhatItHolds)
{
    Open("docs/");
    ASSERT_EQ(platform().m_opened.size(), 1u);
    const fs::path folder = FileOf(platform().m_opened[0]);
    // filename() is empty for a path ending in a slash, so this also requires the URL to name the
    // folder without one.
    EXPECT_EQ(folder.filename(), "docs");
    EXPECT_EQ(ReadFile((folder / "b.txt").string()), "bravo");
    EXPECT_EQ(ReadFile((folder / "Long Folder Name/A long member name.text").string()), "the text");
}

// A link member opens only where it leads inside what was extracted, and
// asks nothing, although its mode lets anyone run it.
TEST_F(OpenMember, ALinkLeadingOutOfTheFolderOpensNothing)
{
    WriteFile(dir / "victim", "outside");
    fs::create_directories(source / "links");
    // From inside links, "." is links itself, "../.." climbs one level above the folder that holds
    // links, and the last is an absolute path to a file that the tar command below does not
    // archive.
    const std::pair<std::string, std::string> links[] = {
        {"links/here", "."}, {"links/up", "../.."}, {"links/abs", dir / "victim"}};
    for (const auto& [name, target] : links)
        fs::create_symlink(target, source / name);
    ASSERT_EQ(RunIn(source.Path(), "tar --format=ustar -cf b.tar links"), 0);
    ASSERT_TRUE(harness->app.OpenDocumentFile(dir / "b.tar"));
    for (const auto& [name, target] : links) {
        SCOPED_TRACE(name);
        platform().m_opened.clear();
        const bool inside = name == "links/here";
        if (!inside)
            platform().ExpectMessage(name + " is a link to " + target + " outside the archive");
        Open(name);
        ASSERT_EQ(platform().m_opened.size(), inside ? 1u : 0u);
        if (inside) {
            // The opener gets the path of the link itself, its target text unchanged, not the
            // resolved folder.
            EXPECT_EQ(fs::read_symlink(FileOf(platform().m_opened[0])), ".");
        }
    }
    EXPECT_EQ(ReadFile(dir / "victim"), "outside");
}

TEST_F(OpenMember, DraggingOutGivesTheSelectedMembersFiles)
{
    CListBox& listing = harness->form.m_listBox;
    listing.SetSel(Line("docs/Long Folder Name/A long member name.text"), true);
    listing.SetSel(Line("run.sh"), true);
    // Kept for comparison after the drag, which must leave the user's selection as it was.
    const auto selected = listing.GetSelItems();
    const std::vector<std::string> paths = harness->app.View()->m_onDragOut();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(ReadFile(paths[0]), "the text");
    EXPECT_EQ(fs::path(paths[0]).filename(), "A long member name.text");
    // The paths come in listing order, and docs was given to tar ahead of run.sh.
    EXPECT_EQ(fs::path(paths[1]).filename(), "run.sh");
    EXPECT_EQ(listing.GetSelItems(), selected);
    EXPECT_TRUE(platform().m_opened.empty());
}

}  // namespace
}  // namespace ostrel::test
