// Member paths as names below the target: the 8.3 table, the same hostile
// names with long names kept, and the directories made for a member.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "archive/ostrel_doc.h"
#include "extract/name_mapping.h"
#include "platform/file_services.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

// Checks how archive member paths become names below the target, and how directories are made for
// them. Each table row pairs one member path with its expected 8.3 and long forms. One test runs
// both forms through MapMemberPath, another inspects the expected strings for ways out of the
// target, and a third tries single components with ShortComponent. The fixture then calls
// MakeMemberDirectories with relative paths inside a temporary current directory and looks at what
// appears on disk.
struct MappingCase {
    std::string member;
    // The stem ends at the first dot and the extension starts at the last one, so my.file.name.txt
    // gives my.txt. A dot that opens the whole path is dropped (.profile gives profile), but after
    // a slash it stays and leaves an empty stem: home/user/.profile ends in .pro.
    std::string shortName;  // 8.3 cut
    // Components "." and ".." are dropped, not resolved against their parent: a/b/../../../x gives
    // a/b/x, not x. Backslashes count as separators here too.
    std::string longName;   // "Keep long names"
};

// Every row of the 8.3 table, and what the same names give with long names.
const MappingCase kMappings[] = {
    {"usr/local/bin/gzip", "usr/local/bin/gzip", "usr/local/bin/gzip"},
    {"./src/main.c", "src/main.c", "src/main.c"},
    {"/etc/passwd", "etc/passwd", "etc/passwd"},
    {"../../etc/passwd", "./etc/passwd", "etc/passwd"},
    {"a/../b", "a/./b", "a/b"},
    {"a//b", "a/b", "a/b"},
    {".profile", "profile", ".profile"},
    {"./.profile", ".pro", ".profile"},
    {"home/user/.profile", "home/user/.pro", "home/user/.profile"},
    {"verylongfilename.txt", "verylong.txt", "verylongfilename.txt"},
    {"abcdefghij", "abcdefgh", "abcdefghij"},
    {"ChangeLog", "ChangeLo", "ChangeLog"},
    {"Makefile.in", "Makefile.in", "Makefile.in"},
    {"archive.tar.gz", "archive.gz", "archive.tar.gz"},
    {"my.file.name.txt", "my.txt", "my.file.name.txt"},
    {"lib/libc.so.6", "lib/libc.6", "lib/libc.so.6"},
    {"a.verylongext", "a.ver", "a.verylongext"},
    {"read me.txt", "readme.txt", "read me.txt"},
    {"READ ME NOW.TXT", "READMENO.TXT", "READ ME NOW.TXT"},
    {"x/y z/file", "x/yz/file", "x/y z/file"},
    {"file.", "file.", "file."},
    {"docs/", "docs/", "docs/"},
    {"./docs/", "docs/", "docs/"},
    {"...", "", "..."},
    {"c:/autoexec.bat", "c/autoexec.bat", "c:/autoexec.bat"},
    {"c:autoexec.bat", "cautoexe.bat", "c:autoexec.bat"},
    {"..\\..\\etc\\passwd", "./etc/passwd", "etc/passwd"},
    {"\\dos\\command.com", "dos/command.com", "dos/command.com"},
    {"dir/../", "dir/./", "dir/"},
    // UTF-8 characters count as one and are never cut.
    {"\u00e9l\u00e8ve-\u00e9t\u00e9s.t\u00e9l\u00e9", "\u00e9l\u00e8ve-\u00e9t.t\u00e9l",
     "\u00e9l\u00e8ve-\u00e9t\u00e9s.t\u00e9l\u00e9"},
    // White space stays in the extension.
    {"a. b c", "a. b ", "a. b c"},
    // More names that try to leave the target.
    {"a/b/../../../x", "a/b/./././x", "a/b/x"},
    {"a/./../b", "a/././b", "a/b"},
    {"/", "", ""},
    {"//..//x", "./x", "x"},
    {"a/.../b", "a/./b", "a/.../b"},
    {"d:\\..\\x", "d/./x", "d:/x"},
    {"tab\there", "tabhere", "tab\there"},
};

TEST(MapMemberPath, GivesTheTableOfEachNameForm)
{
    for (const MappingCase& c : kMappings) {
        std::string path = c.member;
        MapMemberPath(path, false);
        EXPECT_EQ(path, c.shortName) << "8.3: " << c.member;
        path = c.member;
        MapMemberPath(path, true);
        EXPECT_EQ(path, c.longName) << "long: " << c.member;
    }
}

TEST(MapMemberPath, NoMappedNameLeadsOutOfTheTarget)
{
    for (const MappingCase& c : kMappings)
        for (const std::string& mapped : {c.shortName, c.longName}) {
            EXPECT_FALSE(mapped.starts_with("/")) << c.member;
            for (const auto& part : std::filesystem::path(mapped))
                EXPECT_NE(part, "..") << c.member;
        }
    // No drive survives the 8.3 form; on Linux ":" is an ordinary character.
    for (const MappingCase& c : kMappings)
        EXPECT_EQ(c.shortName.find(':'), std::string::npos) << c.member;
}

TEST(MapNameComponent, CutsToEightAndThree)
{
    // White space goes from the stem but counts in the extension: "a b.c d" gives "ab.c d". Bytes
    // that are not valid UTF-8 come through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {".", "."},           {"..", "."},           {"abcdefgh.ijkl", "abcdefgh.ijk"},
        {" \t\n\v\f\rx", "x"}, {"a b.c d", "ab.c d"}, {"\xe9t\xe9.txt", "\xe9t\xe9.txt"},
        {"", ""},
    };
    for (const auto& [component, mapped] : cases)
        EXPECT_EQ(ShortComponent(component), mapped) << component;
}

// Runs in a fresh temporary directory made current, and checks that the
// current directory is where it was after every call.
class MakeMemberDirectories : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ChangeDir(dir.Path())); }
    // Goes back before the members are destroyed, so dir is no longer the current directory when
    // its destructor runs.
    void TearDown() override { ChangeDir(saved); }

    void Make(const std::string& path, int16_t type = ARCHIVE_USTAR)
    {
        doc.m_nArchiveType = type;
        ostrel::MakeMemberDirectories(path);
        EXPECT_EQ(GetCurrentDir(), dir.Path()) << path;
    }
    bool IsDir(const std::string& name) const
    {
        struct stat st {};
        return ::lstat((dir / name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    std::string saved = GetCurrentDir().value();
    TempDir dir;
    COstrelDoc doc;
};

TEST_F(MakeMemberDirectories, MakesEveryMissingDirectory)
{
    Make("usr/local/bin");
    EXPECT_TRUE(IsDir("usr/local/bin"));
    Make("usr/share");  // beside one that exists
    EXPECT_TRUE(IsDir("usr/share"));
    Make("./etc");
    EXPECT_TRUE(IsDir("etc"));
    Make("docs/", ARCHIVE_TAR);
    EXPECT_TRUE(IsDir("docs"));
    Make("notes/", ARCHIVE_CPIO);
    EXPECT_TRUE(IsDir("notes"));
    // This is the shape the 8.3 form gives a/../b; the "." must stay in a, so that b is made
    // inside it.
    Make("a/./b");
    EXPECT_TRUE(IsDir("a/b"));
}

TEST_F(MakeMemberDirectories, AnEmptyPathMakesNothing)
{
    Make("");
    Make("./");
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// The dots are the names' own: the mapping has already made the path safe.
TEST_F(MakeMemberDirectories, DotsBeginningANameStay)
{
    Make(".config/app");
    EXPECT_TRUE(IsDir(".config/app"));
    Make("...");
    EXPECT_TRUE(IsDir("..."));
    Make("..x/.y.");
    EXPECT_TRUE(IsDir("..x/.y."));
    EXPECT_FALSE(IsDir("config") || IsDir("x"));
}

TEST_F(MakeMemberDirectories, AComponentThatIsAFileMakesNothingBelowIt)
{
    WriteFile(dir / "plain", "x");
    Make("plain/sub");
    EXPECT_FALSE(IsDir("plain/sub"));
    // The file must also keep its bytes, not be replaced by a directory.
    EXPECT_EQ(ReadFile(dir / "plain"), "x");
}

TEST_F(MakeMemberDirectories, ALinkInTheWayIsNotFollowed)
{
    TempDir outside;
    // Were the link followed, sub/deeper would appear in the other temporary directory.
    ASSERT_EQ(::symlink(outside.Path().c_str(), (dir / "link").c_str()), 0);
    Make("link/sub/deeper");
    EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
}

}  // namespace
}  // namespace ostrel::test
