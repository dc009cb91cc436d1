// What Ostrel writes, read by the peers: GNU tar, GNU cpio and bsdtar list
// and extract it with the same contents and no warning; and Ostrel appends
// to archives that GNU tar made.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/file_services.h"
#include "write/write_harness.h"
#include "write/write_peers.h"

namespace ostrel::test {
namespace {

// Regular files with their permissions, times and contents, as `find` and
// `md5sum` see them below `dir`.
std::string TreeOf(const std::string& dir)
{
    const Said run = RunCapturing(
        dir, "find . -type f -printf '%P %m %T@ ' -exec sh -c 'md5sum < \"$1\"' sh {} \\; | sort");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

class Peers : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const std::string& sub : {std::string("With Space"), std::string("d"),
                                       std::string("d/e"), longDir})
            ASSERT_EQ(::mkdir((src / sub).c_str(), 0755), 0) << sub;
        std::string big;
        for (int i = 0; i < 70000; ++i)
            big += static_cast<char>((i * 7919) % 251);
        const std::pair<const char*, std::string> files[] = {
            {"hello.txt", "hello, world\n"},
            {"empty", ""},
            {"big.bin", big},
            {"With Space/\xc3\x9cnicode.txt", "u"},
            {"d/e/deep", std::string(512, 'e')},
        };
        for (const auto& [name, data] : files) {
            WriteFile(src / name, data);
            SetMtime(src / name, 1234567890);
        }
        WriteFile(src / (longDir + "/long-enough-for-a-split.txt"), "long");
        SetMtime(src / (longDir + "/long-enough-for-a-split.txt"), 1234567890);
        ASSERT_EQ(::chmod((src / "empty").c_str(), 0444), 0);
        ASSERT_EQ(::link((src / "hello.txt").c_str(), (src / "d/linked").c_str()), 0);
    }
    std::string Write(int format)
    {
        const std::string archive = out / ("ostrel" + std::to_string(format));
        if (format == IDC_WRITE_TAR)
            h.platform.ExpectMessage("tar: filename > 100 characters.: " + longDir + "/long-enough-for-a-split.txt");
        h.New(archive, {.directory = src.Path(), .format = format});
        return archive;
    }

    // A directory name that makes the member's name longer than 100.
    const std::string longDir = std::string(90, 'l');
    TempDir src, out;
    WriteHarness h;
};

TEST_F(Peers, GnuTarReadsTarAndUstar)
{
    for (int format : {IDC_WRITE_USTAR, IDC_WRITE_TAR}) {
        SCOPED_TRACE(format);
        const std::string archive = Write(format);
        const Said list = RunCapturing(src.Path(), "tar -tvf " + Quote(archive));
        EXPECT_EQ(list.status, 0);
        EXPECT_EQ(list.err, "");
        // Contents, sizes, modes and times of every member match the files.
        const Said compare = RunCapturing(src.Path(), "tar -df " + Quote(archive));
        EXPECT_EQ(compare.status, 0) << compare.out;
        EXPECT_EQ(compare.out + compare.err, "");
        if (format == IDC_WRITE_USTAR) {
            TempDir into;
            const Said extract = RunCapturing(into.Path(), "tar -xf " + Quote(archive));
            EXPECT_EQ(extract.status, 0);
            EXPECT_EQ(extract.err, "");
            EXPECT_EQ(TreeOf(into.Path()), TreeOf(src.Path()));
        }
    }
}

TEST_F(Peers, GnuCpioAndBsdtarExtractTheSameTree)
{
    const std::pair<int, std::string> readers[] = {
        {IDC_WRITE_CPIO, "cpio --quiet -idm < "},
        {IDC_WRITE_CPIO, "bsdtar -xpf "},
        {IDC_WRITE_USTAR, "bsdtar -xpf "},
    };
    for (const auto& [format, command] : readers) {
        SCOPED_TRACE(command + std::to_string(format));
        const std::string archive = Write(format);
        TempDir into;
        const Said extract = RunCapturing(into.Path(), command + Quote(archive));
        EXPECT_EQ(extract.status, 0);
        EXPECT_EQ(extract.err, "");
        EXPECT_EQ(TreeOf(into.Path()), TreeOf(src.Path()));
        const Said list = RunCapturing(into.Path(), "bsdtar -tvf " + Quote(archive));
        EXPECT_EQ(list.status, 0);
        EXPECT_EQ(list.err, "");
    }
}

// GNU tar pads its archives with zero records to whole 10240-byte blocks;
// with -b1 it writes the two end records and nothing more.
TEST_F(Peers, AppendToArchivesGnuTarMade)
{
    for (const char* blocking : {"", "-b1 "}) {
        SCOPED_TRACE(blocking);
        TempDir first;
        WriteFile(first / "old1", "old one");
        WriteFile(first / "old2", std::string(1000, 'o'));
        const std::string archive = out / "gnu.tar";
        ASSERT_EQ(RunIn(first.Path(), std::string("tar --format=ustar ") + blocking + "-cf " +
                                          Quote(archive) + " old1 old2"),
                  0);
        h.Open(archive);
        h.Write({.directory = src.Path(), .files = "hello.txt big.bin", .append = true});
        const Said list = RunCapturing(out.Path(), "tar -tf " + Quote(archive));
        EXPECT_EQ(list.status, 0);
        EXPECT_EQ(list.err, "");
        EXPECT_EQ(list.out, "old1\nold2\nhello.txt\nbig.bin\n");
        TempDir into;
        const Said extract = RunCapturing(into.Path(), "tar -xf " + Quote(archive));
        EXPECT_EQ(extract.status, 0);
        EXPECT_EQ(extract.err, "");
        EXPECT_EQ(ReadFile(into / "old2"), std::string(1000, 'o'));
        EXPECT_EQ(ReadFile(into / "big.bin"), ReadFile(src / "big.bin"));
        h.app.DispatchCommand(ID_FILE_CLOSEARCHIVE);
        RemoveFile(archive);
    }
}

}  // namespace
}  // namespace ostrel::test

namespace ostrel::test {
namespace {

// A symbolic link and a directory with a file, appended to archives of each
// peer; an archive with pax records is appended to in pax, and one of GNU
// tar's own with its long-name records, so a name no ustar header holds
// goes in whole.
TEST(AppendKinds, PeersListTheOldMembersAndTheNew)
{
    TempDir first, src, out;
    WriteFile(first / "old", "old one");
    ASSERT_EQ(::mkdir((src / "dir").c_str(), 0755), 0);
    const std::string deep = std::string(120, 'd');
    WriteFile(src / ("dir/" + deep), "deep");
    ASSERT_EQ(::symlink("old", (src / "link").c_str()), 0);
    const struct {
        const char* command;
        bool longNames;  // the archive's format holds a name over 100 bytes
    } peers[] = {
        {"tar --format=ustar -cf ", false},
        {"tar --format=gnu -cf ", true},
        {"tar --format=pax -cf ", true},
        {"bsdtar --format=ustar -cf ", false},
        {"bsdtar --format=pax -cf ", true},
    };
    for (const auto& peer : peers) {
        SCOPED_TRACE(peer.command);
        const std::string archive = out / "peer.tar";
        ASSERT_EQ(RunIn(first.Path(), peer.command + Quote(archive) + " old"), 0);
        WriteHarness h;
        h.Open(archive);
        if (!peer.longNames)
            h.platform.ExpectMessage("tar: filename > 100 characters.: dir/" + deep);
        h.Write({.directory = src.Path(), .append = true});
        const std::string want = "old\nlink\ndir/\n" + (peer.longNames ? "dir/" + deep + "\n" : "");
        for (const char* lister : {"tar -tf ", "bsdtar -tf "}) {
            const Said list = RunCapturing(out.Path(), lister + Quote(archive));
            EXPECT_EQ(list.status, 0) << lister;
            EXPECT_EQ(list.err, "") << lister;
            EXPECT_EQ(list.out, want) << lister;
        }
        const Said verbose = RunCapturing(out.Path(), "tar -tvf " + Quote(archive));
        EXPECT_NE(verbose.out.find("link -> old"), std::string::npos) << verbose.out;
        EXPECT_NE(verbose.out.find("drwxr-xr-x"), std::string::npos) << verbose.out;
        h.app.DispatchCommand(ID_FILE_CLOSEARCHIVE);
        RemoveFile(archive);
    }
}

}  // namespace
}  // namespace ostrel::test
