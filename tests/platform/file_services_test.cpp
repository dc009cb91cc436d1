/*
 * Checks the file services mostly against a real file system: the tests build files, links, FIFOs
 * and sockets in a temporary directory with raw system calls, call one service, and compare its
 * answer or its effect with what stat, errno or the file contents show. The name matching and the
 * MemberStat conversion need no files and run on plain values. Tests that change the process-wide
 * current directory derive from a fixture that records it before the test and returns to it
 * afterwards. The last test keeps one directory cache through a whole list of paths, so there the
 * order of the cases is part of what is checked.
 */
#include "platform/file_services.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace ostrel {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Keeps the permission bits together with set-user-id, set-group-id and sticky, and drops the file
// type: 0100644 gives 0644. A failed stat is recorded without ending the test, and the zeroed
// struct then gives 0.
uint32_t Permissions(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Tests that move the current directory put it back for the next test.
class CurrentDirTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test changes directory without
    // a place to return to.
    void SetUp() override { ASSERT_NE(::getcwd(m_saved, sizeof m_saved), nullptr); }
    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // directory by the time dir goes away.
    void TearDown() override { ASSERT_EQ(::chdir(m_saved), 0); }

    // The system reports the current directory with links resolved, while the temporary directory
    // may be named through a link, so expected paths must be resolved the same way before
    // comparing. With a null buffer realpath allocates the result, which is freed here; a path
    // that can't be resolved gives an empty string.
    static std::string RealPath(const std::string& path)
    {
        char* real = ::realpath(path.c_str(), nullptr);
        std::string result = real ? real : "";
        std::free(real);
        return result;
    }

    TempDir dir;

private:
    // Holds nothing useful until SetUp has run, so a derived fixture that overrides SetUp must
    // call this one first.
    char m_saved[PATH_MAX];
};

// ---- pattern matching ----

TEST(MatchDosPattern, Cases)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        // *.* is every name, with a dot or without
        {"*.*", "readme", true}, {"*.*", "a.b", true},
        {"*.*", ".profile", true}, {"*.*", "archive.tar.gz", true},
        {"*", "Makefile", true}, {"*", ".hidden", true},
        // case does not matter, for ASCII letters
        {"*.c", "main.c", true}, {"*.c", "MAIN.C", true},
        {"*.C", "main.c", true}, {"readme", "README", true},
        {"ReadMe.TXT", "rEADmE.txt", true},
        // the whole name must match
        {"*.c", "main.cc", false}, {"*.c", "main.c~", false},
        {"*.c", "c", false}, {"*.c", ".c", true},
        {"*.txt", "notes.txt.bak", false}, {"readme", "readme.txt", false},
        {"readme.txt", "readme", false},
        // ? is exactly one character
        {"a?c", "abc", true}, {"A?C", "axc", true},
        {"a?c", "ac", false}, {"a?c", "abbc", false},
        {"???", "ab", false}, {"?", "\xc3\xa9", true},
        {"??", "\xc3\xa9", false}, {"caf?", "caf\xc3\xa9", true},
        {"*?", "\xc3\xa9", true}, {"*??", "\xc3\xa9", false},
        // a star must give back what a later part needs
        {"*ab", "aab", true}, {"a*b*c", "abbbc", true},
        {"*a*b", "xaxxb", true}, {"*a*b", "xaxxbx", false},
        {"*.tar.gz", "x.tar.tar.gz", true}, {"**", "x", true},
        // bytes above ASCII are compared as they are
        {"\xc3\xa9*", "\xc3\xa9t\xc3\xa9", true},
        {"\xc3\xa9*", "\xc3\x89t\xc3\xa9", false},
        {"", "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchDosPattern(c.pattern, c.name), c.matches)
            << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
}

// ---- directory search ----

// Everything a directory can hold that a search must tell apart.
class FindFilesTest : public CurrentDirTest {
protected:
    // The base SetUp comes first because it records the directory that TearDown returns to. The
    // entries are made by their full paths, so the current directory is still the original one
    // when a test starts.
    void SetUp() override
    {
        CurrentDirTest::SetUp();
        WriteFile(dir / "A.TXT", "aaaa");
        WriteFile(dir / "b.txt", "b");
        WriteFile(dir / "readme", "");
        WriteFile(dir / ".hidden", "");
        ASSERT_EQ(::mkdir((dir / "Sub").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((dir / ".git").c_str(), 0755), 0);
        // The links and the FIFO carry names such as link.txt and pipe.txt on purpose: they fit
        // "*.txt", so a search that took them for files would return more than the two names
        // expected.
        ASSERT_EQ(::symlink("b.txt", (dir / "link.txt").c_str()), 0);
        ASSERT_EQ(::symlink("Sub", (dir / "linkdir").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
        ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
        MakeSocket(dir / "sock");
    }

    static void MakeSocket(const std::string& path)
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        // copy writes no terminating zero. The zeroed address supplies it, which is why the length
        // check above demands a path strictly shorter than the field.
        path.copy(address.sun_path, path.size());
        // bind is what creates the entry in the directory, and the entry stays after the
        // descriptor is closed, so no socket has to be kept open during the test.
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }

    // Keeps the order of the entries, so comparing the result also checks how the search sorts.
    static std::vector<std::string> Names(const std::vector<DirEntry>& entries)
    {
        std::vector<std::string> names;
        for (const DirEntry& e : entries)
            names.push_back(e.name);
        return names;
    }
};

TEST_F(FindFilesTest, AttributesChooseKindsAndHiddenNames)
{
    struct Case {
        const char* pattern;
        unsigned attributes;
        std::vector<std::string> names;
    };
    // The expected lists are in byte order, not alphabetical order: "." (0x2e) comes before "A"
    // (0x41), "S" (0x53) and "b" (0x62), hence ".hidden", "A.TXT", "Sub", "b.txt". Links, the FIFO
    // and the socket appear in no list. "s*" with kFindFiles fits both "sock" and "Sub" by name,
    // yet finds nothing because neither is a regular file. Attributes of 0 select no kind at all.
    const Case cases[] = {
        {"*.*", kFindFiles, {"A.TXT", "b.txt", "readme"}},
        {"*.*", kFindFiles | kFindHidden, {".hidden", "A.TXT", "b.txt", "readme"}},
        {"*.*", kFindDirectories, {"Sub"}},
        {"*.*", kFindDirectories | kFindHidden, {".git", "Sub"}},
        {"*.*", kFindFiles | kFindDirectories, {"A.TXT", "Sub", "b.txt", "readme"}},
        {"*.txt", kFindFiles, {"A.TXT", "b.txt"}},
        {"*.TXT", kFindFiles | kFindDirectories | kFindHidden, {"A.TXT", "b.txt"}},
        {"s*", kFindFiles, {}},
        {"s*", kFindDirectories, {"Sub"}},
        {"*", 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(FindFiles(dir.Path(), c.pattern, c.attributes)), c.names)
            << c.pattern << " attributes " << c.attributes;
}

TEST_F(FindFilesTest, EntriesCarryKindSizeAndTime)
{
    test::SetMtime(dir / "A.TXT", 883731907);
    auto found = FindFiles(dir.Path(), "*", kFindFiles | kFindDirectories);
    // Fatal, because the lines below index into the result. The four are A.TXT, Sub, b.txt and
    // readme.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].name, "A.TXT");
    EXPECT_FALSE(found[0].isDirectory);
    EXPECT_EQ(found[0].size, 4);
    EXPECT_EQ(found[0].mtime, 883731907);
    EXPECT_EQ(found[1].name, "Sub");
    EXPECT_TRUE(found[1].isDirectory);
}

TEST_F(FindFilesTest, EmptyDirectoryMeansTheCurrentOne)
{
    ASSERT_TRUE(ChangeDir(dir / "Sub"));
    // A relative name, so the file lands in Sub. The outer directory holds no name ending in .c,
    // so finding inner.c proves the search looked in the current directory.
    WriteFile("inner.c", "x");
    EXPECT_EQ(Names(FindFiles("", "*.c", kFindFiles)), std::vector<std::string>{"inner.c"});
    EXPECT_EQ(Names(FindFiles(".", "*.c", kFindFiles)), std::vector<std::string>{"inner.c"});
}

TEST_F(FindFilesTest, UnreadableDirectoryFindsNothing)
{
    // A directory that does not exist and a path that names a file both give an empty list, the
    // same answer as a search without matches.
    EXPECT_TRUE(FindFiles(dir / "missing", "*.*", kFindFiles | kFindDirectories).empty());
    EXPECT_TRUE(FindFiles(dir / "A.TXT", "*.*", kFindFiles | kFindDirectories).empty());
}

// ---- current directory ----

TEST_F(CurrentDirTest, ChangeMakeAndGet)
{
    ASSERT_TRUE(ChangeDir(dir.Path()));
    EXPECT_EQ(GetCurrentDir(), RealPath(dir.Path()));
    EXPECT_TRUE(MakeDir("new"));
    EXPECT_FALSE(MakeDir("new"));  // already there
    EXPECT_TRUE(ChangeDir("new"));
    EXPECT_EQ(GetCurrentDir(), RealPath(dir / "new"));
    // Failed changes must leave the process where it was, which the comparison two lines further
    // down confirms.
    EXPECT_FALSE(ChangeDir("missing"));
    EXPECT_FALSE(ChangeDir(""));
    EXPECT_EQ(GetCurrentDir(), RealPath(dir / "new"));
    WriteFile("file", "");
    EXPECT_FALSE(ChangeDir("file"));
}

TEST_F(CurrentDirTest, SaverReturnsEvenWhenTheDirectoryWasRenamed)
{
    ASSERT_TRUE(MakeDir(dir / "a"));
    ASSERT_TRUE(MakeDir(dir / "other"));
    ASSERT_TRUE(ChangeDir(dir / "a"));
    {
        // The inner block exists for the saver's destructor, which has to run before the final
        // check.
        CurrentDirSaver saver;
        ASSERT_TRUE(saver.Valid());
        ASSERT_TRUE(ChangeDir(dir / "other"));
        // After the rename the path ending in "a" leads nowhere. Returning to the directory under
        // its new name "b" therefore needs a hold on the directory itself; a remembered path would
        // fail here.
        ASSERT_EQ(::rename((dir / "a").c_str(), (dir / "b").c_str()), 0);
    }
    EXPECT_EQ(GetCurrentDir(), RealPath(dir / "b"));
}

TEST_F(CurrentDirTest, GetCurrentDirOfARemovedDirectoryIsNothing)
{
    ASSERT_TRUE(MakeDir(dir / "gone"));
    ASSERT_TRUE(ChangeDir(dir / "gone"));
    // An empty directory can be removed while a process stands in it. The process then has a
    // current directory without a path, and the result is nullopt rather than an empty string.
    ASSERT_EQ(::rmdir((dir / "gone").c_str()), 0);
    EXPECT_EQ(GetCurrentDir(), std::nullopt);
}

// ---- existence, delete, status ----

TEST(FileServices, ExistsAsAnything)
{
    TempDir dir;
    WriteFile(dir / "file", "");
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    EXPECT_TRUE(PathExists(dir / "file"));
    EXPECT_TRUE(PathExists(dir.Path()));
    // The link itself is an entry, so it counts as existing although its target does not. The last
    // case asks for a name below a regular file, which fails for another reason than a missing
    // name but gives the same answer.
    EXPECT_TRUE(PathExists(dir / "dangling"));
    EXPECT_FALSE(PathExists(dir / "missing"));
    EXPECT_FALSE(PathExists(dir / "file/below"));
}

TEST(FileServices, RemoveFileRemovesFilesOnly)
{
    TempDir dir;
    WriteFile(dir / "file", "");
    ASSERT_TRUE(MakeDir(dir / "sub"));
    EXPECT_TRUE(RemoveFile(dir / "file"));
    EXPECT_FALSE(PathExists(dir / "file"));
    // The second removal fails because the name is already gone; success means that this call
    // removed something.
    EXPECT_FALSE(RemoveFile(dir / "file"));
    EXPECT_FALSE(RemoveFile(dir / "sub"));
    EXPECT_TRUE(PathExists(dir / "sub"));
}

TEST(FileServices, StatFollowsLinksAndLStatDoesNot)
{
    TempDir dir;
    WriteFile(dir / "file", "12345");
    ASSERT_EQ(::chmod((dir / "file").c_str(), 0640), 0);
    // The second hard link raises the link count to 2, so the nlink check can't be met by a fixed
    // 1.
    ASSERT_EQ(::link((dir / "file").c_str(), (dir / "hard").c_str()), 0);
    ASSERT_EQ(::symlink("file", (dir / "link").c_str()), 0);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "file").c_str(), &st), 0);

    auto followed = StatPath(dir / "link");
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->kind, FileKind::Regular);
    // The mode holds the file type as well as the permissions: 0100000 for a regular file plus
    // 0640.
    EXPECT_EQ(followed->mode, 0100640u);
    EXPECT_EQ(followed->size, 5);
    EXPECT_EQ(followed->nlink, 2u);
    EXPECT_EQ(followed->dev, st.st_dev);
    EXPECT_EQ(followed->ino, st.st_ino);
    EXPECT_EQ(followed->uid, ::geteuid());
    EXPECT_EQ(followed->mtime, st.st_mtim.tv_sec);

    auto link = LStatPath(dir / "link");
    ASSERT_TRUE(link);
    // There is no kind of its own for a symbolic link, so it comes out as Other. The mode still
    // tells: masked with 0170000, the type bits are 0120000.
    EXPECT_EQ(link->kind, FileKind::Other);
    EXPECT_EQ(link->mode & 0170000, 0120000u);
    EXPECT_NE(link->ino, st.st_ino);

    EXPECT_EQ(StatPath(dir.Path())->kind, FileKind::Directory);
    EXPECT_FALSE(StatPath(dir / "missing"));
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    EXPECT_FALSE(StatPath(dir / "dangling"));
    EXPECT_TRUE(LStatPath(dir / "dangling"));
}

TEST(FileServices, MemberStatKeepsValuesAndNeverTurnsNegative)
{
    FileStatus status;
    status.mode = 0100644;
    // One above the 32-bit range in its high half, so the conversion keeps the low 32 bits and
    // gives 3.
    status.dev = 0x1'0000'0003;
    status.ino = 77;
    // 2 to the 40th has low 32 bits of zero. Cutting it like the device number would report no
    // links, so the count is held at INT32_MAX instead.
    status.nlink = 1ull << 40;
    status.uid = 4294967294u;  // the 32-bit "nobody" of some systems
    status.gid = 100;
    status.size = 5'000'000'000;
    status.atime = 1;
    status.mtime = 4'102'444'800;  // after 2038
    status.ctime = 3;
    MemberStat st = ToMemberStat(status);
    EXPECT_EQ(st.mode, 0100644u);
    EXPECT_EQ(st.dev, 3u);
    EXPECT_EQ(st.ino, 77u);
    EXPECT_EQ(st.nlink, INT32_MAX);
    EXPECT_EQ(st.uid, 4294967294u);
    EXPECT_EQ(st.gid, 100);
    EXPECT_EQ(st.size, 5'000'000'000);
    EXPECT_EQ(st.atime, 1);
    EXPECT_EQ(st.mtime, 4'102'444'800);
    EXPECT_EQ(st.ctime, 3);
}

TEST(FileServices, FileTimesRoundTrip)
{
    TempDir dir;
    WriteFile(dir / "file", "");
    // The pairs with two different values catch access and modification time being swapped. 0 must
    // be stored as a real time, and 4'102'444'800 lies beyond the signed 32-bit limit of
    // 2'147'483'647. Asking for the status doesn't read the contents, so the access time stays as
    // set.
    const int64_t times[][2] = {{883731907, 883731907}, {0, 1}, {100, 4'102'444'800}};
    for (const auto& t : times) {
        ASSERT_TRUE(SetFileTimes(dir / "file", t[0], t[1]));
        auto status = StatPath(dir / "file");
        ASSERT_TRUE(status);
        EXPECT_EQ(status->atime, t[0]);
        EXPECT_EQ(status->mtime, t[1]);
    }
    EXPECT_FALSE(SetFileTimes(dir / "missing", 0, 0));
}

// ---- read-only attribute ----

TEST(FileServices, ReadOnlyIsTheOwnerWriteBit)
{
    TempDir dir;
    const std::string file = dir / "file";
    WriteFile(file, "");
    struct Case {
        uint32_t mode;
        bool readOnly;
    };
    // 0200 can't be read but its owner may write it, so it is not read-only. 0466 is writable for
    // group and others, yet read-only, because the owner's bit is the one that counts.
    for (Case c : {Case{0644, false}, Case{0200, false}, Case{0444, true}, Case{0466, true},
                   Case{0000, true}}) {
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        EXPECT_EQ(IsReadOnly(file), c.readOnly) << std::oct << c.mode;
    }
    EXPECT_FALSE(IsReadOnly(dir / "missing"));
}

TEST(FileServices, SetReadOnlyClearsAllWriteBitsAndGivesTheOwnerBack)
{
    TempDir dir;
    const std::string file = dir / "file";
    WriteFile(file, "");
    struct Case {
        uint32_t before;
        bool readOnly;
        uint32_t after;
    };
    // Setting removes 0222 and leaves the rest: 0754 becomes 0554, and 04755 keeps its set-user-id
    // bit as 04555. Clearing adds back just 0200, so 0666 set and then cleared would end as 0644,
    // not 0666.
    for (Case c : {Case{0666, true, 0444}, Case{0754, true, 0554}, Case{04755, true, 04555},
                   Case{0444, false, 0644}, Case{0555, false, 0755}, Case{0644, false, 0644}}) {
        ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
        EXPECT_TRUE(SetReadOnly(file, c.readOnly));
        EXPECT_EQ(Permissions(file), c.after) << std::oct << c.before;
    }
    EXPECT_FALSE(SetReadOnly(dir / "missing", true));
}

// Writes through the descriptor and closes it.
void WriteAndClose(int fd, const std::string& bytes)
{
    // Ends this helper on a failed open, so write and close are not called with a negative
    // descriptor; the calling test goes on.
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(::close(fd), 0);
}

TEST(FileServices, OpenForWriteRefusesAReadOnlyFileEvenForRoot)
{
    TempDir dir;
    const std::string file = dir / "file";
    WriteFile(file, "keep");
    ASSERT_TRUE(SetReadOnly(file, true));
    errno = 0;
    // The system lets root write a file whose write bits are off. Run as root, this holds just
    // when the service itself looks at the attribute and reports EACCES.
    EXPECT_EQ(OpenForWrite(file), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(ReadFile(file), "keep");
}

TEST(FileServices, OpenForWriteCreatesAndTruncates)
{
    TempDir dir;
    WriteFile(dir / "old", "old contents");
    // "old" starts with twelve bytes, so a single "x" afterwards shows that the rest was cut off.
    // "new" does not exist before the call.
    for (const char* name : {"old", "new"}) {
        WriteAndClose(OpenForWrite(dir / name), "x");
        EXPECT_EQ(ReadFile(dir / name), "x");
    }
    EXPECT_EQ(OpenForWrite(dir / "missing/file"), -1);
}

// What is no regular file of its own is refused at once and left as it was.
TEST(FileServices, OpenForWriteRefusesLinksFifosDevicesAndDirectories)
{
    TempDir dir;
    WriteFile(dir / "target", "keep");
    ASSERT_EQ(::symlink("target", (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    // A reader on the other end, so that opening the FIFO itself succeeds.
    ASSERT_EQ(::mkfifo((dir / "read-fifo").c_str(), 0644), 0);
    // Without O_NONBLOCK this open would wait for a writer and the test would hang.
    const int reader = ::open((dir / "read-fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::mkdir((dir / "sub").c_str(), 0755);
    // The error shows which step refused. ELOOP is what open gives for a link it is told not to
    // follow, ENXIO what a non-blocking open for writing gives on a FIFO without a reader, and
    // EISDIR what a directory gives. The FIFO with a reader and /dev/null can be opened, so their
    // EINVAL has to come from a look at the file type.
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {dir / "link", ELOOP},    {dir / "dangling", ELOOP}, {dir / "fifo", ENXIO},
        {dir / "read-fifo", EINVAL}, {"/dev/null", EINVAL},  {dir / "sub", EISDIR},
    };
    for (const auto& c : cases) {
        errno = 0;
        EXPECT_EQ(OpenForWrite(c.path), -1) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
    ::close(reader);
    EXPECT_EQ(ReadFile(dir / "target"), "keep");
    EXPECT_FALSE(PathExists(dir / "nowhere")) << "a dangling link creates nothing";
}

// The directory cache reaches each path from where it stands, past the
// levels it keeps open too, makes what is missing, and goes through no link.
TEST(DirCacheTest, ReachesEveryPathAndGoesThroughNoLink)
{
    TempDir dir;
    TempDir outside;
    ASSERT_EQ(::symlink(outside.Path().c_str(), (dir / "link").c_str()), 0);
    WriteFile(dir / "file", "");
    // 300 levels of "d/", 600 characters in all.
    std::string deep;
    for (int level = 0; level < 300; ++level)
        deep += "d/";
    DirCache cache(DirHandle::Root().Walk(dir.Path()));
    // Each reach leaves a mark in the directory it gives.
    const auto mark = [&](const std::string& path, bool make) {
        // Reach gives null for a path it refuses, and then no file is created. Replace is needed
        // because the deepest directory is reached twice and already holds a mark the second time.
        const DirHandle* at = cache.Reach(path, make);
        return at && NewFile::Create(*at, "mark", 0644, NewFile::Existing::Replace).has_value();
    };
    // All cases share one cache, so their order matters. It goes down 300 levels, away to a hidden
    // directory, then to level 299 and level 20, and down to 300 again; the later visits pass make
    // as false because the directories must already be there. A single dot and a doubled slash are
    // skipped, while "..", a link or a file on the way is refused even with make set.
    const struct {
        std::string path;
        bool make;
        bool reached;
        std::string marked;  // where the mark lands, below the top
    } cases[] = {
        {deep, true, true, deep},
        {"./.hidden//sub/", true, true, ".hidden/sub/"},
        {deep.substr(0, 2 * 299), false, true, deep.substr(0, 2 * 299)},
        {deep.substr(0, 2 * 20), false, true, deep.substr(0, 2 * 20)},
        {deep, false, true, deep},
        {"", false, true, ""},
        {"missing", false, false, ""},
        {"link/sub", true, false, ""},
        {"file/sub", true, false, ""},
        {"d/../escape", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        // Cleared so that a refusal has to set errno itself; a value left by an earlier case can't
        // stand in for it.
        errno = 0;
        ASSERT_EQ(mark(c.path, c.make), c.reached);
        // The slash operator binds before the plus, so "mark" is appended to the joined path. That
        // is why the marked paths end in a slash.
        if (c.reached)
            EXPECT_TRUE(PathExists(dir / c.marked + "mark"));
        else
            EXPECT_NE(errno, 0);
    }
    // Nothing was made through the link, and the line after it checks that the refused paths left
    // nothing at the top either.
    EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
    EXPECT_FALSE(PathExists(dir / "escape") || PathExists(dir / "sub"));
}

}  // namespace
}  // namespace ostrel
