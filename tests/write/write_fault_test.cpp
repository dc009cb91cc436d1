// A Write on a disk that fails under it: full, with no room for one more
// file, read-only, or with the archive removed since it was listed. Each
// gives one message and leaves the archive byte for byte as it was, and
// nothing beside it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "archive/tar_header.h"
#include "stream/archive_stream.h"
#include "support/close_seam.h"
#include "support/scratch_disk.h"
#include "write/fsync_seam.h"
#include "write/write_harness.h"

namespace ostrel::test {
namespace {

enum class Action { Create, Append, New };

struct Case {
    const char* what;
    const char* disk;  // the tmpfs options
    Action action;
    std::string message;  // with %s for the archive's path, wherever it stands
    bool readOnly = false;
    // Small files fill the disk in the buffer's writes, where one large file
    // fills it in its own copy.
    bool smallFiles = false;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class WriteFault : public ::testing::TestWithParam<Case> {};

TEST_P(WriteFault, LeavesTheArchiveAsItWas)
{
    const Case& c = GetParam();
    TempDir src;
    if (c.smallFiles) {
        // Header and data of each fill a blocking, and the buffer holds
        // whole blockings: the disk is full when a header comes.
        for (int i = 0; i < 200; ++i)
            WriteFile(src / ("s" + std::to_string(100 + i)), std::string(kTarBufferSize - kTarRecordSize, 's'));
    } else {
        WriteFile(src / "large", std::string(2 << 20, 'L'));
    }
    ScratchDisk disk(c.disk);
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Error();
    }
    const std::string archive = disk / "a.tar";
    std::string before;
    if (c.action != Action::New || c.readOnly) {
        WriteFile(src / "old", "an old member");
        ASSERT_EQ(RunIn(src.Path(), "tar --format=ustar -cf " + Quote(archive) + " old"), 0);
        ASSERT_EQ(::unlink((src / "old").c_str()), 0);
        before = ReadFile(archive);
    }
    if (c.readOnly) {
        ASSERT_TRUE(disk.SetReadOnly(true));
    }

    WriteHarness h;
    const std::string message = msg::WithPath(msg::WithPath(c.message, archive), archive);
    if (c.action == Action::New) {
        h.platform.ExpectMessage(message);
        h.New(archive, {.directory = src.Path()});
        EXPECT_EQ(h.Doc().GetTitle(), "[No Archive]");
        EXPECT_TRUE(h.Lines().empty());
    } else {
        h.Open(archive);
        if (c.action == Action::Create)
            ExpectReplaceQuestion(h);
        h.platform.ExpectMessage(message);
        h.Write({.directory = src.Path(), .append = c.action == Action::Append});
        EXPECT_EQ(h.Names(), std::vector<std::string>{"old"});
    }
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(Entries(disk.Path()),
              before.empty() ? std::vector<std::string>{} : std::vector<std::string>{"a.tar"})
        << "nothing left beside it";
}

const std::string kFull = "Error writing %s: No space left on device\nThe archive is left as it was.";

INSTANTIATE_TEST_SUITE_P(
    Disks, WriteFault,
    ::testing::Values(Case{"CreateOnAFullDisk", "size=1m", Action::Create, kFull},
                      Case{"AppendOnAFullDisk", "size=1m", Action::Append, kFull},
                      Case{"NewOnAFullDisk", "size=1m", Action::New, kFull},
                      Case{"CreateOnADiskThatSmallFilesFill", "size=1m", Action::Create, kFull, false, true},
                      Case{"AppendOnADiskThatSmallFilesFill", "size=1m", Action::Append, kFull, false, true},
                      // The root and the old archive take two.
                      Case{"CreateWithNoRoomForAFile", "nr_inodes=2", Action::Create,
                           msg::CantCreate("%s", ENOSPC)},
                      // The root and the empty file that New makes.
                      Case{"NewWithNoRoomForAFile", "nr_inodes=2", Action::New,
                           msg::CantCreate("%s", ENOSPC)},
                      Case{"CreateOnAReadOnlyDisk", "size=1m", Action::Create,
                           msg::CantCreate("%s", EROFS), true},
                      Case{"AppendOnAReadOnlyDisk", "size=1m", Action::Append,
                           "cant open %s\n%s: Read-only file system", true},
                      Case{"NewOnAReadOnlyDisk", "size=1m", Action::New,
                           msg::CantCreate("%s", EROFS), true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

// The archive's name removed after the listing: Append makes no new file in
// its place.
TEST(WriteFaultArchive, AppendToAnArchiveRemovedSinceItWasListed)
{
    TempDir src, out;
    WriteFile(src / "new", "new");
    const std::string archive = out / "a.tar";
    ASSERT_EQ(RunIn(src.Path(), "tar --format=ustar -cf " + Quote(archive) + " new"), 0);
    WriteHarness h;
    h.Open(archive);
    ASSERT_EQ(::unlink(archive.c_str()), 0);
    h.platform.ExpectMessage(msg::CantOpen(archive, ENOENT));
    h.Write({.directory = src.Path(), .append = true});
    EXPECT_FALSE(PathExists(archive));
    EXPECT_TRUE(Entries(out.Path()).empty());
}


// A new archive's name, free when the Write began, taken by another program
// during it: that program's file stays, and the Write says why it failed.
TEST(WriteFaultArchive, AFileMadeAtTheFreeNameMeanwhileIsNotReplaced)
{
    TempDir src, out;
    for (int i = 0; i < 20; ++i)
        WriteFile(src / ("f" + std::to_string(10 + i)), "new");
    const std::string archive = out / "a.tar";
    WriteHarness h;
    // As the command line's Compress: nothing is made at the name before the Write.
    h.Doc().m_bNoListing = 1;
    h.platform.m_onProgress = [&](int64_t, int64_t) {
        if (!PathExists(archive))
            WriteFile(archive, "another program's");
    };
    h.platform.ExpectMessage(msg::ErrorWritingArchive(archive, std::strerror(EEXIST)));
    h.New(archive, {.directory = src.Path()});
    EXPECT_EQ(ReadFile(archive), "another program's");
    EXPECT_EQ(Entries(out.Path()), std::vector<std::string>{"a.tar"}) << "nothing left beside it";
}

// A file system that writes out at close and fails then: the Write gives
// the close's reason, and the archive is as it was.
TEST(WriteFaultArchive, AFailedCloseOfTheArchiveGivesItsReason)
{
    TempDir src, out;
    WriteFile(src / "new", "new");
    const std::string archive = out / "a.tar";
    WriteFile(out / "old", "an old member");
    ASSERT_EQ(RunIn(out.Path(), "tar --format=ustar -cf a.tar old && rm old"), 0);
    const std::string before = ReadFile(archive);
    const std::string folder = std::filesystem::canonical(out.Path());
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "Append" : "Create");
        WriteHarness h;
        h.Open(archive);
        if (!append)
            ExpectReplaceQuestion(h);
        CloseSeam seam;
        // Create writes the new archive beside the old one.
        seam.FailFor(folder + (append ? "/a.tar" : "/.a.tar.ostrel-"), EIO);
        h.platform.ExpectMessage(msg::ErrorWritingArchive(archive, std::strerror(EIO)));
        h.Write({.directory = src.Path(), .append = append});
        EXPECT_EQ(ReadFile(archive), before);
        EXPECT_EQ(Entries(out.Path()), std::vector<std::string>{"a.tar"}) << "nothing left beside it";
    }
}

// A failed Append whose undo fails too does not say the archive is as it
// was: the disk fails the sync of the undone archive.
TEST(WriteFaultArchive, AnUndoThatFailsDoesNotSayTheArchiveIsAsItWas)
{
    TempDir src;
    ScratchDisk disk("size=1m");
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Error();
    }
    WriteFile(src / "large", std::string(2 << 20, 'L'));
    const std::string archive = disk / "a.tar";
    WriteFile(disk / "old", "an old member");
    ASSERT_EQ(RunIn(disk.Path(), "tar --format=ustar -cf a.tar old && rm old"), 0);
    WriteHarness h;
    h.Open(archive);
    FsyncSeam seam;
    seam.FailFor(std::filesystem::canonical(archive));
    h.platform.ExpectMessage(msg::WithPath(msg::kErrorWritingArchive, archive) +
                             "No space left on device");
    h.platform.ExpectMessage(msg::WithPath(msg::kCantRestore, archive));
    h.Write({.directory = src.Path(), .append = true});
    EXPECT_EQ(h.platform.m_messages.size(), 2u);
}

}  // namespace
}  // namespace ostrel::test
