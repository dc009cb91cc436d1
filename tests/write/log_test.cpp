// The log: where it lies, the record a Write appends, and the View log and
// Remove log commands.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "resources/read_resources.h"
#include "resources/resources.h"
#include "platform/clock.h"
#include "platform/file_services.h"
#include "write/log_file.h"
#include "write/write_harness.h"

namespace ostrel::test {
namespace {

// Sets an environment variable, or unsets it, for as long as it lives.
class Env {
public:
    // `name` is kept as a pointer, not copied, so it must outlive the object; the tests pass
    // string literals.
    Env(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before the change, because setenv may overwrite or move the text
        // that getenv points to.
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // An empty m_old means the variable was not set before, so it is unset again; one that was set
    // to an empty text gets that text back.
    ~Env() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(LogPath, FollowsTheStateFolderOfTheDesktop)
{
    Env home("HOME", "/home/ann");
    {
        // The inner scope puts the runner's own XDG_STATE_HOME back before the next case sets it,
        // while HOME stays set throughout.
        Env state("XDG_STATE_HOME", "/var/state");
        EXPECT_EQ(LogPath(), "/var/state/ostrel/ostrel.log");
    }
    {
        Env state("XDG_STATE_HOME", "relative/state");  // not absolute: ignored
        EXPECT_EQ(LogPath(), "/home/ann/.local/state/ostrel/ostrel.log");
    }
    // Null unsets the variable, so that the fallback under HOME is reached whatever the runner's
    // environment holds.
    Env state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(LogPath(), "/home/ann/.local/state/ostrel/ostrel.log");
}

TEST(LogText, HeadingAndAddedLines)
{
    EXPECT_EQ(LogHeading("/home/ann/backup.tar", "Wed Jan 02 02:03:55 1980"),
              "\nUPDATING ARCHIVE: /home/ann/backup.tar, Wed Jan 02 02:03:55 1980\n\n");
    EXPECT_EQ(LogAddedLine("src/main.c"), "Added: src/main.c\n");
}

class LogOfAWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir((src / "src").c_str(), 0755), 0);
        WriteFile(src / "a.txt", "a");
        WriteFile(src / "src/main.c", "m");
        WriteFile(src / "big", std::string(100, 'b'));
    }
    // The record a Write starting within [from, to] may have written.
    static bool IsHeading(const std::string& text, const std::string& archive, int64_t from,
                          int64_t to)
    {
        // The heading carries whole seconds and the test cannot know in which one the Write began,
        // so each second of the range is tried. A range with `from` past `to` matches nothing.
        for (int64_t t = from; t <= to; ++t)
            if (text == "\nUPDATING ARCHIVE: " + archive + ", " + CtimeText(t) + "\n\n")
                return true;
        return false;
    }

    TempDir src, out;
    WriteHarness h;
};

TEST_F(LogOfAWrite, RecordsTheArchiveTheTimeAndEachMemberAdded)
{
    const std::string archive = out / "backup.tar";
    const int64_t before = Now();
    // With "-50" the two files of 1 byte pass and big, with 100, does not; the directory src has
    // no Added line either.
    h.New(archive, {.directory = src.Path(), .size = "-50", .log = true});
    const int64_t after = Now();
    const std::string log = ReadFile(h.state.LogPath());
    const std::string added = "Added: a.txt\nAdded: src/main.c\n";
    // Stops the test before the subtractions below, which are unsigned and would wrap round on a
    // log that is too short.
    ASSERT_GT(log.size(), added.size());
    EXPECT_TRUE(IsHeading(log.substr(0, log.size() - added.size()), archive, before, after)) << log;
    EXPECT_EQ(log.substr(log.size() - added.size()), added);

    // The next Write appends its record, also when it adds nothing.
    ExpectReplaceQuestion(h);
    h.platform.ExpectMessage("No files written to archive");
    h.Write({.directory = src.Path(), .files = "*.none", .log = true});
    const std::string more = ReadFile(h.state.LogPath());
    EXPECT_EQ(more.substr(0, log.size()), log);
    EXPECT_TRUE(IsHeading(more.substr(log.size()), archive, before, Now())) << more;
}

TEST_F(LogOfAWrite, NamesAreEscapedSoThatNoneForgesALine)
{
    TempDir odd;
    // Written raw, this name would give a second line that reads as the record of a member x. The
    // expected text has the line break as a backslash and an n, the tab likewise as a backslash
    // and a t, and the bytes E9 and FF in octal as 351 and 377.
    WriteFile(odd / "evil\nAdded: x", "e");
    WriteFile(odd / "latin\xE9\xFF", "l");
    const std::string archive = out / "odd\tname.tar";
    h.New(archive, {.directory = odd.Path(), .log = true});
    const std::string log = ReadFile(h.state.LogPath());
    EXPECT_NE(log.find("\nUPDATING ARCHIVE: " + out.Path() + "/odd\\tname.tar, "), std::string::npos)
        << log;
    const std::string added = "Added: evil\\nAdded: x\nAdded: latin\\351\\377\n";
    ASSERT_GE(log.size(), added.size());
    EXPECT_EQ(log.substr(log.size() - added.size()), added) << log;
}

TEST_F(LogOfAWrite, NoLogWhenUnchecked)
{
    h.New(out / "a.tar", {.directory = src.Path()});
    EXPECT_FALSE(PathExists(h.state.LogPath()));
}

TEST_F(LogOfAWrite, WriteGoesOnWhenTheLogCannotBeOpened)
{
    // A regular file with the folder's name keeps the folder from being made, so the log cannot be
    // opened, whoever runs the test.
    WriteFile(h.state.Dir() / "ostrel", "a file where the log's folder would be");
    h.platform.ExpectMessage("Can't open log file - proceeding anyway");
    h.New(out / "a.tar", {.directory = src.Path(), .files = "a.txt", .log = true});
    EXPECT_EQ(h.Names(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(h.Doc().m_bWriteLog, 0);
}

// A log on a full disk: what the stream held back fails when it is closed,
// and what outgrew the stream's buffer fails while the Write runs. Either
// way the user is told once, and the archive is written.
TEST_F(LogOfAWrite, ALogThatDoesNotReachTheDiskIsReportedOnce)
{
    if (!PathExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(MakeDir(h.state.Dir() / "ostrel"));
    // Writes to /dev/full fail with ENOSPC, so the link makes a full disk of the log's path alone;
    // the archive goes to a real folder.
    ASSERT_EQ(::symlink("/dev/full", h.state.LogPath().c_str()), 0);
    TempDir many;
    // The log line for one of these names is 51 to 53 bytes long, so 200 of them make more than
    // 10,000 bytes.
    for (int i = 0; i < 200; ++i)
        WriteFile(many / ("a-name-long-enough-to-fill-the-log-stream-" + std::to_string(i)), "x");
    const struct {
        const char* what;
        std::string directory;
        std::string files;
        size_t members;
    } cases[] = {
        {"failing at close", src.Path(), "a.txt", 1},
        {"failing while written", many.Path(), "*.*", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = out / "a.tar";
        std::filesystem::remove(archive);
        // One message is queued for either case, though the second has 200 lines to lose.
        h.platform.ExpectMessage(h.state.LogPath() + msg::kWriteFileFails + ": " +
                                 std::strerror(ENOSPC));
        h.New(archive, {.directory = c.directory, .files = c.files, .log = true});
        EXPECT_EQ(h.Names().size(), c.members);
    }
}

TEST(LogCommands, ViewAndRemoveTheLogWithOrWithoutAnArchive)
{
    WriteHarness h;
    EXPECT_TRUE(h.Enabled(ID_TOOLS_VIEWLOG));
    EXPECT_TRUE(h.Enabled(ID_TOOLS_REMOVELOG));
    const std::string log = h.state.LogPath();

    h.platform.ExpectMessage("Can't find a log file");
    h.app.DispatchCommand(ID_TOOLS_VIEWLOG);
    h.platform.ExpectMessage("Can't find a log file");
    h.app.DispatchCommand(ID_TOOLS_REMOVELOG);
    EXPECT_TRUE(h.platform.m_viewed.empty());

    // No Write has run here to make the folder, so the test makes it before it puts a log there.
    ASSERT_TRUE(MakeDir(h.state.Dir() / "ostrel"));
    WriteFile(log, "record");
    h.app.DispatchCommand(ID_TOOLS_VIEWLOG);
    EXPECT_EQ(h.platform.m_viewed, std::vector<std::string>{log});
    h.platform.m_viewerStarts = false;  // no viewer is installed
    h.platform.ExpectMessage("Cant start a text viewer for " + log);
    h.app.DispatchCommand(ID_TOOLS_VIEWLOG);

    h.platform.ExpectMessage("Delete file: " + log, IDNO);
    h.app.DispatchCommand(ID_TOOLS_REMOVELOG);
    EXPECT_EQ(ReadFile(log), "record");

    // Two messages come in this order: the question, then, after Yes, the report.
    h.platform.ExpectMessage("Delete file: " + log, IDYES);
    h.platform.ExpectMessage("Log file removed from system");
    h.app.DispatchCommand(ID_TOOLS_REMOVELOG);
    EXPECT_FALSE(PathExists(log));

    // Something that is no file cannot be removed as one.
    ASSERT_TRUE(MakeDir(log));
    // A directory in the log's place does exist, so the question is asked, but the removal fails
    // and leaves it there.
    h.platform.ExpectMessage("Delete file: " + log, IDYES);
    h.platform.ExpectMessage("Unable to remove log file");
    h.app.DispatchCommand(ID_TOOLS_REMOVELOG);
    EXPECT_TRUE(PathExists(log));
}

}  // namespace
}  // namespace ostrel::test
