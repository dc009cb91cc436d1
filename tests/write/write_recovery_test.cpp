// A Write that dies midway: an Append's journal beside the archive, the
// question when the archive is next opened, and a killed Create's
// temporary file removed.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "resources/resources.h"
#include "write/archive_file.h"
#include "write/write_harness.h"
#include "write/write_peers.h"

namespace ostrel::test {
namespace {

class Recovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(out / "old", "an old member");
        ASSERT_EQ(RunIn(out.Path(), "tar --format=ustar -cf a.tar old && rm old"), 0);
        before = ReadFile(archive);
    }

    // An Append that is killed after half a member: the journal is
    // written, the archive grows, and the process dies before any undo.
    void KillAnAppend()
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto* undo = new AppendUndo;
            if (!undo->Save(archive, static_cast<int64_t>(before.size()) - 10240 + 512 + 512))
                ::_exit(1);
            const int fd = ::open(archive.c_str(), O_WRONLY);
            const std::string half(700, 'h');
            ::pwrite(fd, half.data(), half.size(), 1024);
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        ASSERT_NE(ReadFile(archive), before);
    }

    std::string Journal() const { return out / ".a.tar.ostrel-journal"; }

    TempDir src, out;
    const std::string archive = out / "a.tar";
    std::string before;
};

TEST_F(Recovery, YesPutsTheArchiveBackAsItWas)
{
    KillAnAppend();
    EXPECT_TRUE(PathExists(Journal()));
    WriteHarness h;
    h.platform.ExpectMessage(msg::WithPath(msg::kUnfinishedAppend, archive), IDYES);
    h.Open(archive);
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_FALSE(PathExists(Journal()));
    EXPECT_EQ(h.Names(), std::vector<std::string>{"old"});
    const Said list = RunCapturing(out.Path(), "tar -tf a.tar");
    EXPECT_EQ(list.out + list.err, "old\n");
}

TEST_F(Recovery, NoKeepsTheArchiveAndForgetsTheJournal)
{
    KillAnAppend();
    const std::string killed = ReadFile(archive);
    WriteHarness h;
    h.platform.ExpectMessage(msg::WithPath(msg::kUnfinishedAppend, archive), IDNO);
    // The half member is there to see.
    h.platform.AllowMessage("Damaged headers in the archive: 1");
    h.Open(archive);
    EXPECT_EQ(ReadFile(archive), killed);
    EXPECT_FALSE(PathExists(Journal()));
    h.app.DispatchCommand(ID_FILE_CLOSEARCHIVE);
    h.Open(archive);  // asks nothing more
}

// Another file put at the path since: its journal is dropped, nothing asked.
TEST_F(Recovery, AJournalOfAnotherFileIsDropped)
{
    KillAnAppend();
    ASSERT_EQ(::unlink(archive.c_str()), 0);
    WriteFile(out / "other", "another member");
    ASSERT_EQ(RunIn(out.Path(), "tar --format=ustar -cf a.tar other"), 0);
    WriteHarness h;
    h.Open(archive);
    EXPECT_FALSE(PathExists(Journal()));
    EXPECT_EQ(h.Names(), std::vector<std::string>{"other"});
}

// While an Append runs its journal stands beside the archive, held, so that
// another Ostrel neither undoes it nor appends at once; it goes when the
// Append is complete.
TEST_F(Recovery, TheJournalStandsWhileTheAppendRuns)
{
    for (int i = 0; i < 40; ++i)
        WriteFile(src / ("f" + std::to_string(10 + i)), "new");
    WriteHarness h;
    h.Open(archive);
    bool seen = false;
    h.platform.m_onProgress = [&](int64_t, int64_t total) {
        if (total != 0 || seen)
            return;
        seen = true;
        EXPECT_EQ(FindUnfinishedAppend(archive), UnfinishedAppend::InUse);
        EXPECT_EQ(ReadFile(Journal()).substr(0, 24), "ostrel append journal 1\n");
        AppendUndo other;
        EXPECT_FALSE(other.Save(archive, 1024));
    };
    h.Write({.directory = src.Path(), .append = true});
    EXPECT_TRUE(seen);
    EXPECT_FALSE(PathExists(Journal()));
    EXPECT_EQ(h.Names().size(), 41u);
}

// A killed Create leaves its temporary file; the next open or write of the
// archive removes it, but not one that a running Write holds.
TEST_F(Recovery, AKilledCreatesTemporaryFileGoes)
{
    const std::string left = out / ".a.tar.ostrel-Ab12Cd";
    const std::string held = out / ".a.tar.ostrel-Zz99Yy";
    const std::string other = out / ".b.tar.ostrel-Ab12Cd";
    for (const std::string& path : {left, held, other})
        WriteFile(path, "half an archive");
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    {
        WriteHarness h;
        h.Open(archive);
    }
    EXPECT_FALSE(PathExists(left));
    EXPECT_TRUE(PathExists(held));
    EXPECT_TRUE(PathExists(other)) << "another archive's";
    WriteFile(left, "half an archive");
    WriteFile(src / "new", "new");
    {
        WriteHarness h;
        h.New(out / "a.tar", {.directory = src.Path()});
    }
    EXPECT_FALSE(PathExists(left));
    EXPECT_TRUE(PathExists(held));
    ::close(holder);
}

}  // namespace
}  // namespace ostrel::test
