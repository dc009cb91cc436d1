// A Write that fails leaves the archive byte for byte as it was, and the
// user sees one clear message: a source file shorter than its size, a full
// disk, and an Append to an archive with no sound end.

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <gtest/gtest.h>

#include "platform/file_services.h"
#include "write/write_harness.h"

namespace ostrel::test {
namespace {

const std::string kShortInput = "I/O error reading input file: big: the file is shorter than its size";

// Growing an empty file by truncate gives it the size without writing its data; reads return
// zeros.
void MakeSparse(const std::string& path, off_t size)
{
    WriteFile(path, "");
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

// Gives each test a source folder and a ustar archive of one member, whose bytes are kept in
// `before` for comparison once the write has failed.
class Failure : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(src / "a", "first file");
        WriteFile(old / "one", std::string(3000, '1'));
        ASSERT_EQ(RunIn(old.Path(), "tar --format=ustar -cf " + Quote(archive) + " one"), 0);
        before = ReadFile(archive);
    }

    TempDir src, old, out;
    // Built from `out`, so it must stay declared after it: members are initialised in declaration
    // order.
    const std::string archive = out / "gnu.tar";
    std::string before;
};

// The file is cut short once the write has taken a first part of it.
TEST_F(Failure, SourceFileShorterThanItsSize)
{
    const std::string big = src / "big";
    MakeSparse(big, 70 << 20);
    for (bool append : {false, true}) {
        SCOPED_TRACE(append);
        // The first round's callback leaves the file at 66 MiB; the second needs it back at 70 MiB
        // to fail the same way.
        ASSERT_EQ(::truncate(big.c_str(), 70 << 20), 0);
        WriteHarness h;
        h.Open(archive);
        h.platform.m_onProgress = [&](int64_t, int64_t) { ::truncate(big.c_str(), 66 << 20); };
        if (!append)
            ExpectReplaceQuestion(h);
        h.platform.ExpectMessage(kShortInput);
        h.Write({.directory = src.Path(), .append = append});
        EXPECT_EQ(ReadFile(archive), before);
        EXPECT_EQ(h.Names(), std::vector<std::string>{"one"});
        EXPECT_EQ(h.Doc().m_strArchive, archive);
    }
}

TEST_F(Failure, NewOverAFileKeepsItWhenTheWriteFails)
{
    const std::string big = src / "big";
    MakeSparse(big, 70 << 20);
    WriteHarness h;
    h.platform.m_onProgress = [&](int64_t, int64_t) { ::truncate(big.c_str(), 1 << 20); };
    h.platform.ExpectMessage(kShortInput);
    h.New(archive, {.directory = src.Path()});
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(h.Doc().GetTitle(), "[No Archive]");
    std::vector<std::string> left;
    for (const DirEntry& entry : FindFiles(out.Path(), "*", kFindFiles | kFindHidden))
        left.push_back(entry.name);
    EXPECT_EQ(left, std::vector<std::string>{"gnu.tar"}) << "nothing left beside it";
}

// Runs `steps` in a child process whose files cannot grow past `limit`
// bytes; the messages it was shown, one a line.
std::string InChildWithFileLimit(rlim_t limit, const std::function<std::vector<std::string>()>& steps)
{
    // The size limit holds for a whole process, and a lowered hard limit cannot be raised again
    // without privilege, so the steps run in a fork and their messages come back through a pipe.
    // Assertions that fail in the child are recorded only there; the parent judges by the returned
    // text.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // By default SIGXFSZ ends the process; with it ignored, a write past the limit fails with
        // EFBIG, "File too large".
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        std::string shown;
        for (const std::string& message : steps())
            shown += message + "\n";
        // The limit does not apply to pipes. The child must end here with _exit, or it would
        // return into its copy of the test run.
        const ssize_t put = ::write(pipeFds[1], shown.data(), shown.size());
        ::_exit(put == static_cast<ssize_t>(shown.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string shown;
    char buffer[4096];
    // End of file comes only once both processes have closed their write ends. Reading before
    // waitpid keeps a child with more text than the pipe holds from blocking.
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child ended badly";
    return shown;
}

TEST_F(Failure, DiskFull)
{
    // At 300 KiB this overruns the 64 KiB limit for both actions, while the old archive, 10240
    // bytes with tar's default blocking, lies well within it.
    WriteFile(src / "large", std::string(300 << 10, 'L'));
    const std::string full = "Error writing " + archive + ": File too large\nThe archive is left as it was.";
    for (bool append : {false, true}) {
        SCOPED_TRACE(append);
        const std::string shown = InChildWithFileLimit(64 << 10, [&] {
            WriteHarness h;
            h.Open(archive);
            if (!append)
                ExpectReplaceQuestion(h);
            h.platform.ExpectMessage(full);
            h.Write({.directory = src.Path(), .append = append});
            return h.platform.m_messages;
        });
        // The child returns all messages it was shown, so Create's text starts with the replace
        // question and Append's holds the error alone.
        const std::string asked = append ? "" : msg::ReplaceMembers(1, archive) + "\n";
        EXPECT_EQ(shown, asked + full + "\n");
        EXPECT_EQ(ReadFile(archive), before);
    }
}

struct Unsound {
    const char* what;
    std::string bytes;
    std::string message;
    std::string listing;  // what the listing says of it
};

TEST_F(Failure, AppendRefusesAnArchiveWithoutASoundEnd)
{
    WriteFile(old / "two", std::string(100, '2'));
    ASSERT_EQ(RunIn(old.Path(), "find one two | cpio -o -H odc > two.cpio"), 0);
    std::string cpio = ReadFile(old / "two.cpio");
    std::string badMagic = cpio;
    // The odc format has no padding, so the second header follows 76 bytes of header, 4 of "one"
    // with its NUL and 3000 of data, at offset 3080.
    badMagic[76 + 4 + 3000] = 'x';  // the second member's magic
    std::string damaged = before;
    damaged[265] ^= 1;  // the first header's owner name: its checksum fails
    // Both cuts fall inside the first member's 3000 data bytes: 2048 less the 512-byte header
    // leaves 1536 of them, and 2000 less 80 bytes of cpio header and name leaves 1920.
    const Unsound cases[] = {
        {"tar cut in a member's data", before.substr(0, 2048), "the archive is cut short",
         "The archive is cut short after member 1"},
        {"cpio cut in a member's data", cpio.substr(0, 2000), "the archive is cut short",
         "The archive is cut short after member 1"},
        {"cpio with a header askew", badMagic, "the archive is corrupt",
         msg::CorruptArchive(out / "unsound", 1)},
        {"tar with a damaged header", damaged, "the archive has a damaged header",
         msg::DamagedHeaders(out / "unsound", 1, "one", 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = out / "unsound";
        WriteFile(path, c.bytes);
        WriteHarness h;
        // Opening already reports the fault, so this message is scripted before Open, and the
        // refusal only for the Write after it.
        h.platform.ExpectMessage(c.listing);
        h.Open(path);
        h.platform.ExpectMessage("Cant append to " + path + " - " + c.message);
        h.Write({.directory = src.Path(), .append = true});
        EXPECT_EQ(ReadFile(path), c.bytes);
    }
}

}  // namespace
}  // namespace ostrel::test
