// Extraction when the disk or the archive fails under it: a target that
// fills up or turns read-only, an archive removed or cut short while it is
// read. Each gives one message and ends the run, or runs to its end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/close_seam.h"
#include "read_harness.h"
#include "support/scratch_disk.h"

namespace ostrel::test {
namespace {

class ExtractFault : public ReadHarness {
protected:
    // The files `names` of the source, each of `size` bytes, archived by
    // GNU tar as ustar.
    std::string TarOf(const std::vector<std::string>& names, size_t size = 100)
    {
        std::string list;
        for (const std::string& name : names) {
            if (const size_t slash = name.rfind('/'); slash != std::string::npos)
                std::filesystem::create_directories(source + "/" + name.substr(0, slash));
            WriteFile(source + "/" + name, Bytes(size, name[0]));
            list += " " + Quote(name);
        }
        const std::string archive = dir / "a.tar";
        EXPECT_EQ(RunIn(source, "tar --format=ustar -cf " + Quote(archive) + list), 0);
        return archive;
    }
};

// A disk that fills up: the first file that finds no room is named once and
// the run ends, whether the room ran out in its data or for the file itself.
TEST_F(ExtractFault, AFullDiskEndsTheRunAtTheFirstFileItRefuses)
{
    const std::pair<const char*, std::string> cases[] = {
        {"size=1m", "big" + msg::kWriteFileFails + ": No space left on device"},
        {"nr_inodes=3", "big" + msg::kCreateFileFails + ": No space left on device"},  // the root takes one
    };
    const std::string archive = TarOf({"one", "two"}, 300 << 10);
    WriteFile(source + "/big", Bytes(2 << 20));
    WriteFile(source + "/after", "after");
    ASSERT_EQ(RunIn(source, "tar --format=ustar -rf " + Quote(archive) + " big after"), 0);
    for (const auto& [options, message] : cases) {
        SCOPED_TRACE(options);
        ScratchDisk disk(options);
        if (!disk.Mounted()) {
            GTEST_SKIP() << disk.Error();
        }
        Open(archive);
        platform().ExpectMessage(message);
        Read({}, disk.Path());
        std::map<std::string, std::string> tree = Tree(disk.Path());
        EXPECT_EQ(tree["one"], ReadFile(source + "/one"));
        EXPECT_EQ(tree["two"], ReadFile(source + "/two"));
        EXPECT_FALSE(tree.count("big")) << "a file cut short is removed";
        EXPECT_FALSE(tree.count("after")) << "nothing after the refused file";
        EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(2, 0));
    }
}

// A file system that writes out at close and fails then: the file is named
// with the close's reason, removed, and the run ends.
TEST_F(ExtractFault, AFailedCloseEndsTheRunWithItsOwnReason)
{
    const std::string archive = TarOf({"one", "two", "three"});
    TempDir target;
    Open(archive);
    CloseSeam seam;
    seam.FailFor(std::filesystem::canonical(target.Path()).string() + "/two", EIO);
    platform().ExpectMessage("two" + msg::kWriteFileFails + ": " + std::strerror(EIO));
    Read({}, target.Path());
    EXPECT_EQ(Tree(target.Path()), (std::map<std::string, std::string>{{"one", ReadFile(source + "/one")}}));
    EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(1, 0));
}

// The target turns read-only, before the run or while the user answers the
// Rename dialog of its second file: one message, and the run ends.
TEST_F(ExtractFault, ATargetTurnedReadOnlyEndsTheRunAtTheFirstFile)
{
    const std::string archive = TarOf({"one", "sub/two", "three", "sub/four", "five"});
    for (const bool fromTheStart : {true, false}) {
        SCOPED_TRACE(fromTheStart ? "read-only from the start" : "read-only in the middle");
        ScratchDisk disk("size=1m");
        if (!disk.Mounted()) {
            GTEST_SKIP() << disk.Error();
        }
        Open(archive);
        if (fromTheStart) {
            ASSERT_TRUE(disk.SetReadOnly(true));
            platform().ExpectMessage("one" + msg::kCreateFileFails + ": Read-only file system");
            Read({}, disk.Path());
            EXPECT_TRUE(Tree(disk.Path()).empty());
        } else {
            ExpectReadDialog({.rename = true}, disk.Path());
            platform().ExpectDialog(IDD_RENAME, [](ScriptedDialog& d) {
                d.Type(IDC_RENAME_TO, ".");
                d.Press(IDOK);
            });
            platform().ExpectDialog(IDD_RENAME, [&](ScriptedDialog& d) {
                EXPECT_TRUE(disk.SetReadOnly(true));
                d.Type(IDC_RENAME_TO, ".");
                d.Press(IDOK);
            });
            platform().ExpectMessage("sub/two" + msg::kCreateFileFails + ": Read-only file system");
            harness.app.DispatchCommand(ID_ACTIONS_READ);
            EXPECT_EQ(Tree(disk.Path()),
                      (std::map<std::string, std::string>{{"one", ReadFile(source + "/one")}}));
        }
        EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(fromTheStart ? 0 : 1, 0));
    }
}

// The open archive is read to its end even when its name is removed during
// the run; cut short during the run, it ends the run at the member cut,
// which is named and removed.
TEST_F(ExtractFault, AnArchiveRemovedOrCutWhileItIsRead)
{
    constexpr size_t kBig = 9 << 20;  // past the first progress report
    WriteFile(source + "/big", Bytes(kBig));
    WriteFile(source + "/after", "after");
    struct Case {
        const char* archive;
        std::string command;
        bool cut;
        std::string message;
    };
    const Case cases[] = {
        {"gone.tar", "tar --format=ustar -cf ../gone.tar big after", false, ""},
        {"gone.cpio", "printf 'big\\nafter\\n' | cpio --quiet -o -H odc > ../gone.cpio", false, ""},
        {"cut.tar", "tar --format=ustar -cf ../cut.tar big after", true,
         "big: " + msg::kIoErrorTarFile},
        {"cut.cpio", "printf 'big\\nafter\\n' | cpio --quiet -o -H odc > ../cut.cpio", true,
         "big: " + msg::kIoErrorCpioFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        ASSERT_EQ(RunIn(source, c.command), 0);
        const std::string archive = dir / c.archive;
        Open(archive);
        const std::string into = dir / (std::string(c.archive) + ".out");
        ASSERT_TRUE(MakeDir(into));
        bool done = false;
        platform().m_onProgress = [&](int64_t, int64_t) {
            if (!std::exchange(done, true)) {
                ASSERT_EQ(c.cut ? ::truncate(archive.c_str(), 6 << 20) : ::unlink(archive.c_str()), 0);
            }
        };
        if (c.cut)
            platform().ExpectMessage(c.message);
        Read({}, into);
        platform().m_onProgress = nullptr;
        EXPECT_TRUE(done);
        const auto tree = Tree(into);
        if (c.cut)
            EXPECT_TRUE(tree.empty());
        else
            EXPECT_EQ(tree, (std::map<std::string, std::string>{{"big", Bytes(kBig)},
                                                                 {"after", "after"}}));
        EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(c.cut ? 0 : 2, 0));
    }
}

// Cancel during the run stops it in the file in hand, which is removed; the
// files before it stay whole.
TEST_F(ExtractFault, CancelStopsTheRunAndRemovesTheFileCutShort)
{
    constexpr size_t kSize = 5 << 20;
    const std::string archive = TarOf({"one", "two", "three"}, kSize);
    for (const std::string& into : {dir / "plain", dir / "compressed"}) {
        SCOPED_TRACE(into);
        std::string opened = archive;
        if (into.ends_with("compressed")) {
            ASSERT_EQ(RunIn(dir.Path(), "gzip -1 -k -f a.tar"), 0);
            opened = archive + ".gz";
        }
        Open(opened);
        ASSERT_TRUE(MakeDir(into));
        platform().m_onProgress = [&](int64_t done, int64_t total) {
            if (done * 2 > total)  // in the middle of "two"
                platform().PressCancel();
        };
        Read(kDefaults, into);
        platform().m_onProgress = nullptr;
        EXPECT_EQ(Tree(into).size(), 1u);
        EXPECT_TRUE(ReadFile(into + "/one") == ReadFile(source + "/one"));
        EXPECT_EQ(platform().m_statusTexts.back(), msg::Stopped(1));
        EXPECT_FALSE(platform().CancelRequested()) << "the next pass starts afresh";
    }
}

// A member named as the archive, extracted beside it, would empty the
// archive in the middle of the run: it is not written, the run goes on, and
// the end names it.
TEST_F(ExtractFault, AMemberNamedAsTheArchiveLeavesItAlone)
{
    WriteFile(source + "/a.tar", "a member of the name");
    WriteFile(source + "/after", Bytes(20000));
    const std::string archive = dir / "a.tar";
    ASSERT_EQ(RunIn(source, "tar --format=ustar -cf " + Quote(archive) + " a.tar after"), 0);
    const std::string before = ReadFile(archive);
    Open(archive);
    platform().ExpectMessage(NotExtracted({"a.tar: create failed: Device or resource busy"}));
    Read({}, dir.Path());
    EXPECT_TRUE(ReadFile(archive) == before) << "the archive as it was";
    EXPECT_TRUE(ReadFile(dir / "after") == Bytes(20000));
    EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(1, 1));
}

}  // namespace
}  // namespace ostrel::test
