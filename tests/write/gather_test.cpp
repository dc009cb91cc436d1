// Gathering the files of a directory for a write: pattern order, names
// sorted within a pattern, and only regular files that are not hidden.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/file_services.h"
#include "support/fixtures.h"
#include "write/gather.h"

namespace ostrel {
namespace {

using Names = std::vector<std::string>;
using test::TempDir;
using test::WriteFile;

TEST(Gather, SplitsPatternsAtSpaces)
{
    const std::pair<const char*, Names> cases[] = {
        {"*.*", {"*.*"}},
        {"*.c *.h", {"*.c", "*.h"}},
        {"*.*  *.c", {"*.*", "*.c"}},
        {"*.c \t *.h", {"*.c", "*.h"}},   // tabs after a space are passed over
        {"*.c\t*.h", {"*.c\t*.h"}},       // a tab alone separates nothing
        {" *.c", {"", "*.c"}},            // an empty first pattern
        {"*.c ", {"*.c", ""}},
        {"", {""}},
        {"averyveryverylongpattern*", {"averyveryverylongpattern*"}},  // never cut short
    };
    for (const auto& [text, patterns] : cases)
        EXPECT_EQ(SplitPatterns(text), patterns) << '"' << text << '"';
}

class GatherIn : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ChangeDir(dir.Path())); }
    Names Gathered(const std::string& text)
    {
        GatherFiles(text);
        return g_fileNames;
    }

    TempDir dir;
    CurrentDirSaver back;
};

TEST_F(GatherIn, OrdersByPatternThenName)
{
    for (const char* name : {"b.c", "a.h", "a.c", "Makefile", "C.TXT", "b.txt"})
        WriteFile(dir / name, "x");
    EXPECT_EQ(Gathered("*.c *.h"), (Names{"a.c", "b.c", "a.h"}));
    EXPECT_EQ(Gathered("*.*"), (Names{"C.TXT", "Makefile", "a.c", "a.h", "b.c", "b.txt"}));
    EXPECT_EQ(Gathered("*.txt *.C"), (Names{"C.TXT", "b.txt", "a.c", "b.c"}));
    EXPECT_EQ(Gathered("*.*  *.h"),
              (Names{"C.TXT", "Makefile", "a.c", "a.h", "b.c", "b.txt", "a.h"}));
    EXPECT_EQ(Gathered(" makefile"), (Names{"Makefile"}));
    EXPECT_EQ(Gathered("?.c"), (Names{"a.c", "b.c"}));
}

// Every kind but directories, hidden names too; a "*" matches a leading dot.
TEST_F(GatherIn, TakesEveryKindButDirectories)
{
    WriteFile(dir / "plain", "x");
    WriteFile(dir / ".hidden", "x");
    ASSERT_EQ(::symlink("plain", (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (dir / "dirlink").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    WriteFile(dir / "locked", "x");
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0444), 0);
    EXPECT_EQ(Gathered("*"), (Names{".hidden", "dirlink", "fifo", "link", "locked", "plain"}));
    // Told apart as the search saw them: only the regular files.
    EXPECT_EQ(g_fileIsRegular, (std::vector<bool>{true, false, false, false, true, true}));
    EXPECT_EQ(Gathered("*.*"), Gathered("*"));
    EXPECT_EQ(Gathered(".*"), Names{".hidden"});
    EXPECT_EQ(Gathered("*hidden"), Names{".hidden"});
    EXPECT_EQ(Gathered("sub"), Names{});
}

TEST_F(GatherIn, FindsNothingForAnEmptyText)
{
    WriteFile(dir / "a", "x");
    EXPECT_FALSE(GatherFiles(""));
    EXPECT_FALSE(GatherFiles(" "));
    EXPECT_TRUE(g_fileNames.empty());
}

TEST_F(GatherIn, KeepsEveryMatchingFile)
{
    Names expected;
    for (int i = 0; i < 1500; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d", i);
        WriteFile(dir / name, "");
        expected.push_back(name);
    }
    EXPECT_EQ(Gathered("*.*"), expected);
}

}  // namespace
}  // namespace ostrel
