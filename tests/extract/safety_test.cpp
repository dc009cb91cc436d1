// No member name writes outside the target directory: one archive of
// hostile names, extracted into a target that holds links, a FIFO, a
// read-only file and names in the way.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "read_harness.h"
#include "support/archive_bytes.h"

namespace ostrel::test {
namespace {

struct Hostile {
    std::string member;
    std::string shortName;  // as mapped with the 8.3 cut
    bool shortMade;         // false: ": create file fails"
    std::string longName;   // as mapped with long names kept
    bool longMade;
};

const std::string k100(100, 'h');
const std::string k256(256, 'l');
const std::string kLongPath = std::string(100, 'p') + "/" + std::string(155, 'q');

const Hostile kHostile[] = {
    {"../../escape1", "./escape1", true, "./escape1", true},
    {"/abs/escape2", "abs/escape2", true, "abs/escape2", true},
    {"a/../../escape3", "a/././escape3", true, "a/././escape3", true},
    {"..\\..\\escape4", "./escape4", true, "./escape4", true},
    {"c:\\escape5", "c/escape5", true, "c/escape5", true},
    {"c:escape6", "cescape6", true, "cescape6", true},
    {"...", "", false, "", false},
    {"linkdir/escape7", "linkdir/escape7", false, "linkdir/escape7", false},
    {"linkfile", "linkfile", false, "linkfile", false},
    {"dangling", "dangling", false, "dangling", false},
    {"adir", "adir", false, "adir", false},
    {"plain/escape8", "plain/escape8", false, "plain/escape8", false},
    {"fifo", "fifo", false, "fifo", false},
    {"ro", "ro", false, "ro", false},
    {k100, std::string(8, 'h'), true, k100, true},
    {k256, std::string(8, 'l'), true, k256, false},  // longer than NAME_MAX
    {kLongPath, std::string(8, 'p') + "/" + std::string(8, 'q'), true, kLongPath, true},
};

class Safety : public ReadHarness {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeDir(outside));
        ASSERT_TRUE(MakeDir(outside + "/sub"));
        WriteFile(outside + "/victim", "untouched");
        std::string cpio;
        // A directory member through the link comes first.
        cpio += Member("linkdir/newdir/", "", "040755");
        for (size_t i = 0; i < std::size(kHostile); ++i)
            cpio += Member(kHostile[i].member, "member " + std::to_string(i), "100644");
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

    void ExtractAll(bool keepLongNames)
    {
        const std::string into = dir / (keepLongNames ? "long" : "short");
        PrepareTarget(into);
        for (const Hostile& h : kHostile) {
            const bool made = keepLongNames ? h.longMade : h.shortMade;
            if (!made)
                platform().ExpectMessage((keepLongNames ? h.longName : h.shortName) +
                                         msg::kCreateFileFails);
        }
        Read({.keepLongNames = keepLongNames}, into);
        for (size_t i = 0; i < std::size(kHostile); ++i) {
            const Hostile& h = kHostile[i];
            if (keepLongNames ? h.longMade : h.shortMade) {
                EXPECT_EQ(ReadFile(into + "/" + (keepLongNames ? h.longName : h.shortName)),
                          "member " + std::to_string(i))
                    << h.member;
            }
        }
        EXPECT_EQ(Tree(outside), before);
        EXPECT_EQ(ReadFile(into + "/ro"), "read-only");
        EXPECT_EQ(ReadFile(into + "/plain"), "plain");
        EXPECT_TRUE(std::filesystem::is_symlink(into + "/linkfile"));
        EXPECT_TRUE(std::filesystem::is_symlink(into + "/dangling"));
    }

    std::string outside = dir / "outside";
    std::map<std::string, std::string> before;
};

TEST_F(Safety, ShortNamesStayInsideTheTarget) { ExtractAll(false); }

TEST_F(Safety, LongNamesStayInsideTheTarget) { ExtractAll(true); }

}  // namespace
}  // namespace ostrel::test
