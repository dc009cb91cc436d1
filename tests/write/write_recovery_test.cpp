// A Write that dies midway: an Append's journal beside the archive, the
// question when the archive is next opened, and a killed Create's
// temporary file removed; what each step writes reaches the disk before
// the next.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "resources/resources.h"
#include "write/archive_file.h"
#include "write/fsync_seam.h"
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
    h.platform.AllowMessagesStartingWith("Damaged headers in the archive: 1\n");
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

// Each step of a Write is on the disk before the next is taken: the
// journal and its name before anything is appended, the archive before the
// journal goes, and the journal's going itself, so that a power cut never
// brings back the question of an Append that finished; a new archive's
// bytes before it replaces one that has members, and its name after.
TEST_F(Recovery, EachStepReachesTheDiskBeforeTheNext)
{
    WriteFile(src / "new", std::string(3000, 'n'));
    const std::string folder = std::filesystem::canonical(out.Path());
    const std::string replacement = folder + "/.a.tar.ostrel-";
    auto named = [&](const std::string& path) -> std::string {
        if (path == folder)
            return "folder";
        if (path == folder + "/a.tar")
            return "archive";
        if (path == folder + "/.a.tar.ostrel-journal")
            return "journal";
        if (path.starts_with(replacement) && path.size() == replacement.size() + 6)
            return "replacement";
        return path;
    };
    struct Case {
        const char* what;
        std::function<void(WriteHarness&)> steps;
        std::vector<std::string> synced;
    };
    const Case cases[] = {
        {"Append",
         [&](WriteHarness& h) { h.Write({.directory = src.Path(), .append = true}); },
         {"journal", "folder", "archive", "folder"}},
        {"Append undone",
         [&](WriteHarness& h) {
             TempDir many;
             for (int i = 0; i < 20; ++i)
                 WriteFile(many / ("f" + std::to_string(10 + i)), "new");
             h.platform.m_onProgress = [&](int64_t, int64_t) { h.platform.PressCancel(); };
             h.Write({.directory = many.Path(), .append = true});
         },
         {"journal", "folder", "archive", "folder"}},
        {"Create over members",
         [&](WriteHarness& h) {
             ExpectReplaceQuestion(h);
             h.Write({.directory = src.Path()});
         },
         {"replacement", "folder"}},
        {"Create of a new archive",
         [&](WriteHarness& h) { h.New(out / "b.tar", {.directory = src.Path()}); },
         {"folder"}},
        {"put back",
         [&](WriteHarness& h) {
             h.app.DispatchCommand(ID_FILE_CLOSEARCHIVE);
             KillAnAppend();
             h.platform.ExpectMessage(msg::WithPath(msg::kUnfinishedAppend, archive), IDYES);
             h.Open(archive);
         },
         {"archive", "folder"}},
        {"journal dropped",
         [&](WriteHarness& h) {
             h.app.DispatchCommand(ID_FILE_CLOSEARCHIVE);
             KillAnAppend();
             h.platform.ExpectMessage(msg::WithPath(msg::kUnfinishedAppend, archive), IDNO);
             h.platform.AllowMessagesStartingWith("Damaged headers in the archive: 1\n");
             h.Open(archive);
         },
         {"folder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(archive, before);
        WriteHarness h;
        h.Open(archive);
        std::vector<std::string> synced;
        {
            FsyncSeam seam;
            c.steps(h);
            for (const std::string& path : seam.Synced())
                synced.push_back(named(path));
        }
        EXPECT_EQ(synced, c.synced);
        EXPECT_FALSE(PathExists(Journal()));
    }
}

// Between the question and the putting back another program may change
// the file: it is known again just before it is cut, and left as it is.
TEST_F(Recovery, APutBackOfAnArchiveChangedSinceTheQuestionChangesNothing)
{
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"another file put there",
         [&] {
             WriteFile(out / "other", before);
             ASSERT_EQ(::rename((out / "other").c_str(), archive.c_str()), 0);
         }},
        {"its members rewritten in place",
         [&] {
             const int fd = ::open(archive.c_str(), O_WRONLY);
             ASSERT_EQ(::pwrite(fd, "X", 1, 600), 1);
             ::close(fd);
         }},
        {"cut before its old end", [&] { ASSERT_EQ(::truncate(archive.c_str(), 512), 0); }},
        {"removed", [&] { ASSERT_EQ(::unlink(archive.c_str()), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(archive, before);
        KillAnAppend();
        ASSERT_EQ(FindUnfinishedAppend(archive), UnfinishedAppend::Pending);
        c.change();
        const bool there = PathExists(archive);
        const std::string changed = there ? ReadFile(archive) : "";
        EXPECT_EQ(PutBackUnfinishedAppend(archive), PutBack::Changed);
        EXPECT_EQ(PathExists(archive), there);
        if (there) {
            EXPECT_EQ(ReadFile(archive), changed);
        }
        EXPECT_FALSE(PathExists(Journal()));
    }
}

// An undo cuts only the file it saved: another put at the path meanwhile
// is left as it is.
TEST_F(Recovery, AnUndoLeavesAnotherFileAtThePathAlone)
{
    AppendUndo undo;
    ASSERT_TRUE(undo.Save(archive, static_cast<int64_t>(before.size()) - 1024));
    const std::string other = std::string(before.size() + 700, 'o');
    WriteFile(out / "other", other);
    ASSERT_EQ(::rename((out / "other").c_str(), archive.c_str()), 0);
    EXPECT_FALSE(undo.Restore());
    EXPECT_EQ(ReadFile(archive), other);
}

// The archive removed, or another file put in its place, while an Append
// writes into it: the Append stops at its next member, with one message,
// no journal left and the file now at the path untouched.
TEST_F(Recovery, AnArchiveRemovedMidwayStopsTheAppend)
{
    constexpr int kFiles = 64;
    constexpr size_t kFileSize = 64 << 10;
    for (int i = 0; i < kFiles; ++i)
        WriteFile(src / ("f" + std::to_string(10 + i)), std::string(kFileSize, 'f'));
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced);
        WriteFile(archive, before);
        WriteHarness h;
        h.Open(archive);
        const int appendedTo = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(appendedTo, 0);
        bool removed = false;
        h.platform.m_onProgress = [&](int64_t, int64_t) {
            if (removed)
                return;
            removed = true;
            ASSERT_EQ(::unlink(archive.c_str()), 0);
            if (replaced)
                WriteFile(archive, "another file");
        };
        h.platform.ExpectMessage(archive + ": the archive was removed during the write");
        h.Write({.directory = src.Path(), .append = true});
        EXPECT_EQ(h.platform.m_messages.size(), 1u);
        EXPECT_EQ(Entries(out.Path()), replaced ? std::vector<std::string>{"a.tar"} : std::vector<std::string>{});
        if (replaced) {
            EXPECT_EQ(ReadFile(archive), "another file");
        }
        struct stat st {};
        ASSERT_EQ(::fstat(appendedTo, &st), 0);
        ::close(appendedTo);
        EXPECT_LT(st.st_size, static_cast<off_t>(kFiles / 2 * kFileSize)) << "it went on writing";
        EXPECT_TRUE(h.Lines().empty());
    }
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
