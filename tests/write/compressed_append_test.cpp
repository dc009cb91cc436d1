// Append to a compressed archive: written afresh beside it, the old members
// as they were and the new ones after them, in the archive's own
// compression; one that fails or is stopped leaves it byte for byte as it
// was, with nothing beside it.

#include <gtest/gtest.h>

#include "resources/resources.h"
#include "resources/write_resources.h"
#include "support/scratch_disk.h"
#include "write/write_harness.h"
#include "write/write_peers.h"

namespace ostrel::test {
namespace {

const struct Packing {
    const char* tarOption;
    const char* unpack;  // standard input to standard output
} kPackings[] = {
    {"-z", "gzip -dc"},
    {"-j", "bzip2 -dc"},
    {"-J", "xz -dc"},
    {"--zstd", "zstd -dqc"},
};

TEST(CompressedAppend, KeepsTheOldMembersAndTheCompression)
{
    for (const Packing& packing : kPackings) {
        SCOPED_TRACE(packing.tarOption);
        TempDir dir, src;
        WriteFile(dir / "old", "an old member");
        WriteFile(src / "new", std::string(20000, 'n'));
        ASSERT_EQ(RunIn(dir.Path(), std::string("tar --format=gnu ") + packing.tarOption +
                                        " -cf archive old && rm old"),
                  0);
        const std::string archive = dir / "archive";
        WriteHarness h;
        h.Doc().m_bVerbose = 0;
        h.Open(archive);
        h.Write({.directory = src.Path(), .append = true});
        EXPECT_EQ(h.Names(), (std::vector<std::string>{"old", "new"}));
        // Still in its compression: undone by its own tool, it is a tar.
        const Said listed = RunCapturing("/", std::string(packing.unpack) + " < " + Quote(archive) +
                                                  " | tar -tf -");
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out, "old\nnew\n");
        TempDir out;
        ASSERT_EQ(RunIn(out.Path(), "tar -xf " + Quote(archive)), 0);
        EXPECT_EQ(ReadFile(out / "old"), "an old member");
        EXPECT_EQ(ReadFile(out / "new"), std::string(20000, 'n'));
        EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"archive"});
    }
}

// Stopped while the old members are copied, or while the new ones are
// written; or on a disk with no room for the new archive.
TEST(CompressedAppend, AFailureOrCancelLeavesTheArchiveAsItWas)
{
    const struct {
        const char* what;
        int cancelAt;  // the progress report that presses Cancel; 0: none
        bool fullDisk;
    } cases[] = {
        {"stopped copying", 1, false},
        {"stopped writing", 3, false},
        {"full disk", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir src, plain;
        std::optional<ScratchDisk> disk;
        if (c.fullDisk) {
            disk.emplace("size=1m");
            if (!disk->Mounted()) {
                GTEST_SKIP() << disk->Error();
            }
        }
        const std::string dir = disk ? disk->Path() : plain.Path();
        const std::string archive = dir + "/archive.tar.gz";
        // Random bytes do not shrink: the new archive finds no room.
        ASSERT_EQ(RunIn(src.Path(), "head -c 600000 /dev/urandom > old && tar -czf " + Quote(archive) +
                                        " old && rm old"),
                  0);
        for (int i = 0; i < 40; ++i)
            WriteFile(src / ("n" + std::to_string(100 + i)), std::string(1000, 'n'));
        const std::string before = ReadFile(archive);
        WriteHarness h;
        h.Doc().m_bVerbose = 0;
        h.Open(archive);
        int shown = 0;
        h.platform.m_onProgress = [&](int64_t, int64_t) {
            if (++shown == c.cancelAt)
                h.platform.PressCancel();
        };
        if (c.fullDisk)
            h.platform.ExpectMessage(msg::ErrorWritingArchive(archive, "No space left on device"));
        h.Write({.directory = src.Path(), .append = true});
        if (!c.fullDisk) {
            EXPECT_EQ(h.platform.m_statusTexts.back(), msg::kWriteStopped);
        }
        EXPECT_EQ(ReadFile(archive), before);
        EXPECT_EQ(h.Names(), std::vector<std::string>{"old"});
        EXPECT_EQ(Entries(dir), std::vector<std::string>{"archive.tar.gz"});
        EXPECT_FALSE(h.platform.CancelRequested());
    }
}

}  // namespace
}  // namespace ostrel::test
