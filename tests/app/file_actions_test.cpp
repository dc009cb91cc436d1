// The command line's actions for file managers, run as the built program
// without a display, on archives that GNU tar and cpio make during the test.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/file_actions.h"
#include "app/file_tree.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

class FileActions : public ::testing::Test {
protected:
    FileActions()
    {
        fs::create_directories(fs::path(src.Path()) / "Top Folder/inner");
        WriteFile(src / "Top Folder/inner/a long name.txt", "alpha");
        WriteFile(src / "b.txt", "bravo");
        fs::create_directory(fs::path(dir.Path()) / "place");
    }

    // Runs ostrel with the arguments in the folder "place", without a
    // display; its exit status. What it wrote on standard error is kept.
    int Ostrel(const std::string& args)
    {
        const std::string errors = dir / "stderr";
        const int status = RunIn(dir / "place", "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                                    Quote(OSTREL_PROGRAM) + " " + args + " 2>" +
                                                    Quote(errors));
        stderrText = ReadFile(errors);
        return status;
    }
    // An archive of the source entries, made by a peer in "place".
    std::string Tar(const std::string& name, const std::string& entries)
    {
        EXPECT_EQ(RunIn(src.Path(), "tar --format=ustar -cf " + Quote(dir / ("place/" + name)) + " " +
                                        entries),
                  0);
        return name;
    }
    std::map<std::string, std::string> Place() { return FileTree(dir / "place"); }

    TempDir dir;
    TempDir src;
    std::string stderrText;
};

TEST_F(FileActions, ExtractHereMakesAFolderNamedAfterTheArchiveUnlessItHoldsOneEntry)
{
    Tar("one.tar", "'Top Folder'");
    Tar("several.tar.gz", "'Top Folder' b.txt");
    // Tar left plain ustar under this name, so it is compressed here. The detour through a second
    // file is needed because redirecting gzip onto its own input would empty it first.
    ASSERT_EQ(RunIn(dir / "place", "gzip -c several.tar.gz > several.tgz.tmp && mv several.tgz.tmp several.tar.gz"), 0);
    Tar("file.tar", "b.txt");
    ASSERT_EQ(Ostrel("--extract-here one.tar several.tar.gz file.tar"), 0) << stderrText;
    // Looking up a missing name with [] adds an empty entry, so an absent file shows up as a
    // mismatch with its expected bytes. A test for absence has to use count instead.
    auto tree = Place();
    EXPECT_EQ(tree["Top Folder/inner/a long name.txt"], "alpha");
    EXPECT_EQ(tree["several/Top Folder/inner/a long name.txt"], "alpha");
    EXPECT_EQ(tree["several/b.txt"], "bravo");
    EXPECT_EQ(tree["b.txt"], "bravo");
    EXPECT_FALSE(tree.count("one/")) << "one top entry lands directly";
    EXPECT_NE(stderrText.find("one.tar: extracted into"), std::string::npos) << stderrText;

    // A second time every name is taken: nothing is written over.
    WriteFile(dir / "place/b.txt", "mine");
    ASSERT_EQ(Ostrel("--extract-here one.tar several.tar.gz file.tar"), 0) << stderrText;
    tree = Place();
    EXPECT_EQ(tree["b.txt"], "mine");
    EXPECT_EQ(tree["b (2).txt"], "bravo");
    // Only the top entry is numbered; the names below it stay as the archive has them.
    EXPECT_EQ(tree["Top Folder (2)/inner/a long name.txt"], "alpha");
    EXPECT_EQ(tree["several (2)/b.txt"], "bravo");
    for (const auto& [name, bytes] : tree)
        EXPECT_NE(name.rfind(".ostrel-", 0), 0u) << "a scratch folder is left: " << name;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "place/several (2)").c_str(), &st), 0);
    // 0055 is read and search permission for group and others. A folder left at 0700 gives 0 here,
    // one at 0755 gives 0055; a single bit of the four is enough to pass.
    EXPECT_NE(st.st_mode & 0055, 0u) << "the new folder is not private";
}

TEST_F(FileActions, ExtractToPutsEachArchiveIntoTheFolderItMakes)
{
    Tar("a.tar", "'Top Folder'");
    ASSERT_EQ(RunIn(src.Path(), "echo b.txt | cpio --quiet -o -H odc > " + Quote(dir / "place/b.cpio")), 0);
    ASSERT_EQ(Ostrel("--extract-to 'new dir/deeper' a.tar b.cpio"), 0) << stderrText;
    EXPECT_EQ(FileTree(dir / "place/new dir/deeper"),
              (std::map<std::string, std::string>{{"Top Folder/", ""},
                                                  {"Top Folder/inner/", ""},
                                                  {"Top Folder/inner/a long name.txt", "alpha"},
                                                  {"b.txt", "bravo"}}));
}

TEST_F(FileActions, ACorruptOrMissingArchiveFailsTheRunAndSaysWhy)
{
    Tar("good.tar", "b.txt");
    WriteFile(dir / "place/bad.tar", std::string(3000, 'x'));
    EXPECT_EQ(Ostrel("--extract-here bad.tar good.tar"), 1);
    EXPECT_NE(stderrText.find("ostrel: Unknown archive type"), std::string::npos) << stderrText;
    EXPECT_EQ(Place()["b.txt"], "bravo") << "the other archives are still done";

    EXPECT_EQ(Ostrel("--extract-to out gone.tar"), 1);
    EXPECT_NE(stderrText.find("cant open"), std::string::npos) << stderrText;

    // A folder that cannot be made: its name and the system's reason.
    WriteFile(dir / "place/plain", "not a folder");
    EXPECT_EQ(Ostrel("--extract-to plain/out good.tar"), 1);
    EXPECT_NE(stderrText.find("ostrel: cant create plain/out\nostrel: plain/out: Not a directory"),
              std::string::npos)
        << stderrText;

    // Cut inside a member's data: what is there is kept, and the run fails.
    const std::string cut = Tar("cut.tar", "'Top Folder' b.txt");
    fs::resize_file(dir / ("place/" + cut), 512 * 4 + 100);
    EXPECT_EQ(Ostrel("--extract-to cut cut.tar"), 1) << stderrText;
}

TEST_F(FileActions, CompressWritesTheFormatItsNameAsksForAndThePeersReadItBack)
{
    ASSERT_EQ(RunIn(src.Path(), "cp -a 'Top Folder' b.txt " + Quote(dir / "place")), 0);
    const std::map<std::string, std::string> want = {
        {"Top Folder/", ""}, {"Top Folder/inner/", ""}, {"Top Folder/inner/a long name.txt", "alpha"},
        {"b.txt", "bravo"}};
    const struct {
        const char* name;
        const char* readBack;  // run in the folder "back", the archive after it
        const char* format;    // what its first bytes must say
    } cases[] = {
        {"a.tar", "tar -xf", "ustar"},
        {"a.tar.gz", "tar -xzf", "gzip"},
        {"a.tar.bz2", "tar -xjf", "bzip2"},
        {"a.tar.xz", "tar -xJf", "xz"},
        {"a.tar.zst", "tar --zstd -xf", "zstd"},
        {"a.cpio", "cpio --quiet -idm <", "odc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Ostrel(std::string("--compress ") + c.name + " 'Top Folder' b.txt"), 0) << stderrText;
        const std::string archive = dir / ("place/" + std::string(c.name));
        const std::string back = dir / ("back-" + std::string(c.name));
        fs::create_directory(back);
        ASSERT_EQ(RunIn(back, std::string(c.readBack) + " " + Quote(archive)), 0);
        EXPECT_EQ(FileTree(back), want);
        const std::string head = ReadFile(archive).substr(0, 512);
        const std::string format = c.format;
        if (format == "ustar")
            EXPECT_EQ(head.substr(257, 6), std::string("ustar\0", 6));
        else if (format == "odc")
            EXPECT_EQ(head.substr(0, 6), "070707");
        else if (format == "gzip")
            EXPECT_EQ(head.substr(0, 2), "\x1f\x8b");
        else if (format == "bzip2")
            EXPECT_EQ(head.substr(0, 3), "BZh");
        else if (format == "xz")
            EXPECT_EQ(head.substr(0, 6), std::string("\xfd" "7zXZ\0", 6));
        else
            EXPECT_EQ(head.substr(0, 4), "\x28\xb5\x2f\xfd");
    }
    // The name is taken now: the next archive gets the first free one.
    ASSERT_EQ(Ostrel("--compress a.tar.gz b.txt"), 0) << stderrText;
    EXPECT_TRUE(fs::exists(dir / "place/a (2).tar.gz"));
}

TEST_F(FileActions, CompressRefusesANameOfNoFormatAndFilesOfTwoFolders)
{
    // The file exists, so the first refusal can only come from the archive's name.
    WriteFile(dir / "place/c.txt", "charlie");
    EXPECT_EQ(Ostrel("--compress a.zip c.txt"), 1);
    EXPECT_NE(stderrText.find("a.zip: the new archive's name must end in"), std::string::npos) << stderrText;
    EXPECT_EQ(Ostrel("--compress a.tar c.txt " + Quote(src / "b.txt")), 1);
    EXPECT_NE(stderrText.find("must all be in one folder"), std::string::npos) << stderrText;
    EXPECT_EQ(Ostrel("--compress a.tar gone.txt"), 1);
    // Two refused runs asked for this name, and neither may leave a file under it.
    EXPECT_FALSE(fs::exists(dir / "place/a.tar"));
}

TEST_F(FileActions, UsageErrorsEndWithStatusTwo)
{
    // Each of these lacks an operand: no archive at all, a folder without archives, or an archive
    // name without files to pack. Status 2 sets them apart from an action that failed, which ends
    // with 1.
    for (const char* args : {"--extract-here", "--extract-to", "--extract-to dir", "--compress",
                             "--compress a.tar"}) {
        EXPECT_EQ(Ostrel(args), 2) << args;
        EXPECT_NE(stderrText.find("usage: ostrel"), std::string::npos) << stderrText;
    }
}

// The built program started in `place` with the arguments, without a
// display; its process id.
pid_t StartOstrel(const std::string& place, const std::vector<std::string>& args)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        std::vector<char*> argv{const_cast<char*>(OSTREL_PROGRAM)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (::chdir(place.c_str()) == 0)
            ::execv(OSTREL_PROGRAM, argv.data());
        ::_exit(127);
    }
    return child;
}

// An interrupt (Ctrl+C in a terminal), a termination or a hang-up stops an
// action as its Cancel does: the hidden folder and the file half written in
// it go, and so does a new archive half written.
TEST_F(FileActions, AnInterruptedActionLeavesNothingBehind)
{
    const std::string place = dir / "place";
    // Zeros written out, not a hole: storing or compressing them takes a while.
    ASSERT_EQ(RunIn(src.Path(), "head -c 256M /dev/zero > big && tar --format=ustar --zstd -cf " +
                                    Quote(place + "/big.tar.zst") + " big && mv big " + Quote(place)),
              0);
    const auto begun = [&](const std::string& prefix, const std::string& inside) {
        for (const auto& entry : fs::directory_iterator(place))
            if (entry.path().filename().string().starts_with(prefix) &&
                (inside.empty() || fs::exists(entry.path() / inside)))
                return true;
        return false;
    };
    const struct {
        int signal;
        std::vector<std::string> args;
        const char* writing;  // what the action writes into, by the start of its name
        const char* inside;   // and what it writes there, for a folder
    } cases[] = {
        {SIGINT, {"--extract-here", "big.tar.zst"}, ".ostrel-", "big"},
        {SIGTERM, {"--extract-here", "big.tar.zst"}, ".ostrel-", "big"},
        {SIGHUP, {"--extract-here", "big.tar.zst"}, ".ostrel-", "big"},
        {SIGTERM, {"--compress", "new.tar.gz", "big"}, ".new.tar.gz", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " " + strsignal(c.signal));
        const pid_t child = StartOstrel(place, c.args);
        ASSERT_GT(child, 0);
        bool started = false;
        for (int tries = 0; tries < 10000 && !(started = begun(c.writing, c.inside)); ++tries)
            ::usleep(1000);
        ::kill(child, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(place))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"big", "big.tar.zst"}));
    }
}

// The window ends the same way, a question open in the middle of a pass
// answered, and removes its private folder; the next start removes what a
// killed run left, and nothing of a run that goes on.
TEST_F(FileActions, ATerminatedWindowQuitsAndItsPrivateFoldersGo)
{
    const std::string runtime = dir / "runtime";
    fs::create_directories(runtime + "/ostrel-killed");
    fs::permissions(runtime, fs::perms::owner_all);
    WriteFile(runtime + "/ostrel-killed/.lock", "");
    WriteFile(runtime + "/ostrel-killed/left.txt", "left");
    fs::create_directories(runtime + "/ostrel-notour");  // no lock: not made by a run
    const std::string cut = Tar("cut.tar", "'Top Folder' b.txt");
    fs::resize_file(dir / ("place/" + cut), 512 * 4 + 100);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (::chdir((dir / "place").c_str()) == 0)
            ::execl(OSTREL_PROGRAM, OSTREL_PROGRAM, "cut.tar", nullptr);
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // The listing ends with "cut short", and the program waits for an
    // answer: it uses no time.
    const auto cpuTime = [&] {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string field;
        int64_t ticks = 0;
        for (int i = 1; i <= 15 && stat >> field; ++i)
            if (i == 14 || i == 15)
                ticks += std::stoll(field);
        return ticks;
    };
    int64_t last = -1;
    for (int tries = 0; tries < 100; ++tries) {
        ::usleep(100000);
        const int64_t now = cpuTime();
        if (now == last && tries >= 5)
            break;
        last = now;
    }
    ::kill(child, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    for (int tries = 0; tries < 2000 && (ended = ::waitpid(child, &status, WNOHANG)) == 0; ++tries)
        ::usleep(10000);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "still running 20 s after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(runtime))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"ostrel-notour"});
}

// A --compress killed while it writes leaves no archive at the name: the
// next run takes the name, and clears the temporary the killed one left.
TEST_F(FileActions, ACompressKilledMidwayLeavesTheNameToTheNextRun)
{
    const std::string place = dir / "place";
    ASSERT_EQ(RunIn(place, "head -c 64M /dev/urandom > noise && echo small > small.txt"), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        if (::chdir(place.c_str()) == 0)
            ::execl(OSTREL_PROGRAM, OSTREL_PROGRAM, "--compress", "a.tar.gz", "noise", nullptr);
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    const auto writing = [&] {
        for (const auto& entry : fs::directory_iterator(place))
            if (entry.path().filename().string().starts_with(".a.tar.gz") && fs::file_size(entry.path()) > 0)
                return true;
        return false;
    };
    bool begun = false;
    for (int tries = 0; tries < 10000 && !(begun = writing()); ++tries)
        ::usleep(1000);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(begun);
    EXPECT_FALSE(fs::exists(place + "/a.tar.gz"));

    ASSERT_EQ(Ostrel("--compress a.tar.gz small.txt"), 0) << stderrText;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(place))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.tar.gz", "noise", "small.txt"}));
}

TEST(FreeName, AddsANumberBeforeAFilesExtension)
{
    TempDir dir;
    WriteFile(dir / "notes.txt", "");
    WriteFile(dir / "notes (2).txt", "");
    WriteFile(dir / ".profile", "");
    fs::create_directory(fs::path(dir.Path()) / "my.folder");
    EXPECT_EQ(FreeName(dir.Path(), "other.txt", false), "other.txt");
    // "notes.txt" and "notes (2).txt" are both taken, so 3 is the first free number.
    EXPECT_EQ(FreeName(dir.Path(), "notes.txt", false), "notes (3).txt");
    // A leading dot starts a hidden name, not an extension, so the number goes at the end.
    EXPECT_EQ(FreeName(dir.Path(), ".profile", false), ".profile (2)");
    // With true the name is a folder's, and its dot does not mark an extension.
    EXPECT_EQ(FreeName(dir.Path(), "my.folder", true), "my.folder (2)");
    // The archive suffix is matched without regard to case, and nothing but that suffix is
    // dropped: "a.b.cpio" keeps its ".b".
    EXPECT_EQ(ArchiveStem("Photos.TAR.GZ"), "Photos");
    EXPECT_EQ(ArchiveStem("a.b.cpio"), "a.b");
    EXPECT_EQ(ArchiveStem("backup"), "backup");
    WriteFile(dir / "a.tar.gz", "");
    EXPECT_EQ(FreeName(dir.Path(), "a.tar.gz", false), "a (2).tar.gz");
}

}  // namespace
}  // namespace ostrel::test

namespace ostrel::test {
namespace {

// What no ustar header holds goes into pax records: nothing a folder holds
// is left out, and GNU tar finds every member equal to its file.
TEST_F(FileActions, CompressLeavesNothingOut)
{
    const std::string name200(200, 'n');
    const std::string path300 = "hard/" + std::string(200, 'p') + "/" + std::string(94, 'q');
    fs::create_directories(fs::path(dir.Path()) / "place" / fs::path(path300).parent_path());
    WriteFile(dir / ("place/hard/" + name200), "two hundred");
    WriteFile(dir / ("place/" + path300), "three hundred");
    ASSERT_EQ(::symlink(std::string(120, 't').c_str(), (dir / "place/hard/link").c_str()), 0);
    std::string want = "hard/\nhard/" + name200 + "\nhard/link\nhard/" + std::string(200, 'p') + "/\n" + path300 + "\n";
    if (::geteuid() == 0) {
        WriteFile(dir / "place/hard/owned", "o");
        ASSERT_EQ(::chown((dir / "place/hard/owned").c_str(), 3000000, 3000000), 0);
        want += "hard/owned\n";
    }
    ASSERT_EQ(Ostrel("--compress hard.tar.gz hard"), 0) << stderrText;
    const std::string listed = dir / "listed";
    ASSERT_EQ(RunIn(dir / "place", "tar -tzf hard.tar.gz | LC_ALL=C sort > " + Quote(listed)), 0);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = want.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(want.substr(at, end - at));
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (const std::string& line : lines)
        sorted += line + "\n";
    EXPECT_EQ(ReadFile(listed), sorted);
    const std::string said = dir / "compare";
    EXPECT_EQ(RunIn(dir / "place", "tar --compare -zf hard.tar.gz > " + Quote(said) + " 2>&1"), 0);
    EXPECT_EQ(ReadFile(said), "");
}

}  // namespace
}  // namespace ostrel::test
