// No member name writes outside the target directory: one archive of
// hostile names, extracted into a target that holds links, a FIFO, a
// read-only file and names in the way; and hostile links.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "read_harness.h"
#include "support/archive_bytes.h"

namespace ostrel::test {
namespace {

struct Hostile {
    std::string member;
    std::string shortName;  // as mapped with the 8.3 cut
    std::string shortWhy;   // empty: made; else why it was not
    std::string longName;   // as mapped with long names kept
    std::string longWhy;
};

const std::string k100(100, 'h');
const std::string k256(256, 'l');
const std::string kLongPath = std::string(100, 'p') + "/" + std::string(155, 'q');
const std::string kPassed = "-";  // no name at all: passed without a word
const std::string kNotDir = "create failed: Not a directory";

// Links, a FIFO and files in the target where members go are replaced, never
// followed or written into; a directory, a read-only file and a file in the
// path stay, and the member is named at the end.
const Hostile kHostile[] = {
    {"../../escape1", "./escape1", "", "escape1", ""},
    {"/abs/escape2", "abs/escape2", "", "abs/escape2", ""},
    {"a/../../escape3", "a/././escape3", "", "a/escape3", ""},
    {"..\\..\\escape4", "./escape4", "", "escape4", ""},
    {"c:\\escape5", "c/escape5", "", "c:/escape5", ""},
    {"c:escape6", "cescape6", "", "c:escape6", ""},
    {"...", "", kPassed, "...", ""},
    {"linkdir/escape7", "linkdir/escape7", kNotDir, "linkdir/escape7", kNotDir},
    {"linkfile", "linkfile", "", "linkfile", ""},
    {"dangling", "dangling", "", "dangling", ""},
    {"adir", "adir", "create failed: Is a directory", "adir", "create failed: Is a directory"},
    {"plain/escape8", "plain/escape8", kNotDir, "plain/escape8", kNotDir},
    {"fifo", "fifo", "", "fifo", ""},
    {"ro", "ro", "create failed: Permission denied", "ro", "create failed: Permission denied"},
    {k100, std::string(8, 'h'), "", k100, ""},
    {k256, std::string(8, 'l'), "", k256, "create failed: File name too long"},  // past NAME_MAX
    {kLongPath, std::string(8, 'p') + "/" + std::string(8, 'q'), "", kLongPath, ""},
};

class Safety : public ReadHarness {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeDir(outside));
        ASSERT_TRUE(MakeDir(outside + "/sub"));
        WriteFile(outside + "/victim", "untouched");
    }

    // Empty files are made another way than files with data.
    static std::string Data(size_t member, bool empty)
    {
        return empty ? "" : "member " + std::to_string(member);
    }

    void OpenHostile(bool empty)
    {
        std::string cpio;
        // A directory member through the link comes first.
        cpio += Member("linkdir/newdir/", "", "040755");
        for (size_t i = 0; i < std::size(kHostile); ++i)
            cpio += Member(kHostile[i].member, Data(i, empty), "100644");
        WriteFile(dir / "hostile.cpio", cpio + kCpioTrailer);
        Open(dir / "hostile.cpio");
        before = Tree(outside);
    }

    static std::string Member(const std::string& name, const std::string& data,
                              const std::string& mode)
    {
        char namesize[8], filesize[16];
        std::snprintf(namesize, sizeof namesize, "%06o", static_cast<unsigned>(name.size() + 1));
        std::snprintf(filesize, sizeof filesize, "%011o", static_cast<unsigned>(data.size()));
        return CpioHeader(namesize, filesize, mode) + name + '\0' + data;
    }

    // What already stands in the target where members would go.
    void PrepareTarget(const std::string& into)
    {
        ASSERT_TRUE(MakeDir(into));
        ASSERT_EQ(::symlink(outside.c_str(), (into + "/linkdir").c_str()), 0);
        ASSERT_EQ(::symlink((outside + "/victim").c_str(), (into + "/linkfile").c_str()), 0);
        ASSERT_EQ(::symlink((outside + "/nothing").c_str(), (into + "/dangling").c_str()), 0);
        ASSERT_TRUE(MakeDir(into + "/adir"));
        WriteFile(into + "/plain", "plain");
        ASSERT_EQ(::mkfifo((into + "/fifo").c_str(), 0644), 0);
        WriteFile(into + "/ro", "read-only");
        ASSERT_EQ(::chmod((into + "/ro").c_str(), 0444), 0);
    }

    void ExtractAll(bool keepLongNames, bool empty = false)
    {
        OpenHostile(empty);
        const std::string into = dir / (keepLongNames ? "long" : "short");
        PrepareTarget(into);
        std::vector<std::string> skipped = {"linkdir/newdir/: " + kNotDir};
        for (const Hostile& h : kHostile) {
            const std::string& why = keepLongNames ? h.longWhy : h.shortWhy;
            if (!why.empty() && why != kPassed)
                skipped.push_back((keepLongNames ? h.longName : h.shortName) + ": " + why);
        }
        platform().ExpectMessage(NotExtracted(skipped));
        Read({.keepLongNames = keepLongNames}, into);
        for (size_t i = 0; i < std::size(kHostile); ++i) {
            const Hostile& h = kHostile[i];
            if ((keepLongNames ? h.longWhy : h.shortWhy).empty()) {
                const std::string made = into + "/" + (keepLongNames ? h.longName : h.shortName);
                // A FIFO left in the way would hold the read below for ever.
                ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(made)))
                    << h.member;
                EXPECT_EQ(ReadFile(made), Data(i, empty)) << h.member;
            }
        }
        EXPECT_EQ(Tree(outside), before);
        EXPECT_EQ(ReadFile(into + "/ro"), "read-only");
        EXPECT_EQ(ReadFile(into + "/plain"), "plain");
        EXPECT_TRUE(std::filesystem::is_symlink(into + "/linkdir"));
        EXPECT_FALSE(PathExists(into + "/newdir"));
    }

    std::string outside = dir / "outside";
    std::map<std::string, std::string> before;
};

TEST_F(Safety, ShortNamesStayInsideTheTarget) { ExtractAll(false); }

TEST_F(Safety, LongNamesStayInsideTheTarget) { ExtractAll(true); }

TEST_F(Safety, EmptyFilesStayInsideTheTarget) { ExtractAll(true, true); }

std::string TarLink(const std::string& name, const std::string& target, char type)
{
    std::string header = TarHeader(name, "0", type);
    header.replace(157, target.size(), target);
    return SealTar(header);
}

std::string TarFile(const std::string& name, const std::string& data)
{
    char size[16];
    std::snprintf(size, sizeof size, "%011o", static_cast<unsigned>(data.size()));
    return SealTar(TarHeader(name, size)) + data + std::string(511 - (data.size() + 511) % 512, '\0');
}

// Links that members make, and hard links that the target holds, lead no
// later member out of the target.
TEST_F(Safety, HostileLinksLeadNothingOutOfTheTarget)
{
    const std::string into = dir / "links";
    ASSERT_TRUE(MakeDir(into));
    WriteFile(outside + "/shared", "outside");
    ASSERT_EQ(::link((outside + "/shared").c_str(), (into + "/shared").c_str()), 0);
    const std::string throughRoot = "a" + outside + "/fromroot";
    const std::string tar = TarLink("a", "/", '2') + TarFile(throughRoot, "evil") +
                            TarLink("b", outside, '2') + TarFile("b/victim", "evil") +
                            SealTar(TarHeader("b/sub/", "0", '5')) +
                            TarLink("h", "../../outside/victim", '1') +
                            TarLink("h2", outside + "/victim", '1') +
                            TarFile("shared", "inside") + kTarEnd;
    WriteFile(dir / "links.tar", tar);
    Open(dir / "links.tar");
    before = Tree(outside);
    platform().ExpectMessage(NotExtracted({throughRoot + ": " + kNotDir, "b/victim: " + kNotDir,
                                           "b/sub/: " + kNotDir, "h: link target missing",
                                           "h2: link target missing"}));
    Read({.keepLongNames = true}, into);
    EXPECT_EQ(Tree(outside), before);
    EXPECT_FALSE(PathExists(into + "/sub"));  // nor made where the walk stood
    EXPECT_EQ(ReadFile(outside + "/shared"), "outside");
    EXPECT_EQ(ReadFile(into + "/shared"), "inside");
    EXPECT_EQ(std::filesystem::read_symlink(into + "/a"), "/");
    EXPECT_EQ(std::filesystem::read_symlink(into + "/b"), outside);
}

}  // namespace
}  // namespace ostrel::test
