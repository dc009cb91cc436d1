// The document's header writers: what reaches the archive, and the message
// when a file cannot be stored.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "resources/resources.h"
#include "archive/cpio_header.h"
#include "archive/tar_header.h"
#include "support/app_harness.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

// Checks the document's tar and cpio header writers against the functions that build the same
// headers in memory. A table of names, sizes and times goes through TarWriteHeader or
// CpioWriteHeader into an archive file, and the bytes found there have to equal what
// BuildTarHeader or BuildCpioHeader makes of the same input. A refused case has to raise its
// message and leave the file empty. A second test puts the stream over a full device, where it is
// the write that fails and not the header.
MemberStat FileStat(int64_t size, int64_t mtime)
{
    MemberStat st;
    st.mode = 0100644;
    st.nlink = 1;
    st.size = size;
    st.mtime = mtime;
    return st;
}

struct WriteCase {
    const char* what;
    int16_t type;
    std::string name;
    MemberStat st;
    std::string message;  // empty: written
};

TEST(WriteHeader, WritesTheHeaderOrSaysWhyNot)
{
    // 121 characters, over the 100 that a tar name field holds. The slash after the first 60 lets
    // ustar put that part in its prefix field; the old format has no prefix, so the same name is
    // refused there. The 120 x's below have no slash to split at.
    const std::string longName = std::string(60, 'd') + "/" + std::string(60, 'f');
    const WriteCase cases[] = {
        {"ustar", ARCHIVE_USTAR, "docs/readme.txt", FileStat(1234, 852480000), ""},
        {"old tar", ARCHIVE_TAR, "docs/readme.txt", FileStat(1234, 852480000), ""},
        {"cpio", ARCHIVE_CPIO, "docs/readme.txt", FileStat(1234, 852480000), ""},
        {"ustar long name is split", ARCHIVE_USTAR, longName, FileStat(1, 1), ""},
        {"old tar long name", ARCHIVE_TAR, longName, FileStat(1, 1), msg::kTarNameTooLong},
        {"ustar name that cannot split", ARCHIVE_USTAR, std::string(120, 'x'), FileStat(1, 1),
         msg::kTarNameTooLong},
        {"tar size of 8 GiB", ARCHIVE_USTAR, "big", FileStat(int64_t{1} << 33, 1),
         msg::kFieldTooWide + "big"},
        {"cpio size of 8 GiB", ARCHIVE_CPIO, "big", FileStat(int64_t{1} << 33, 1),
         msg::kFieldTooWide + "big"},
        {"tar time before 1970", ARCHIVE_TAR, "old", FileStat(1, -1), msg::kFieldTooWide + "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir / "out", "");
        AppHarness h;
        h.Doc().m_nArchiveType = c.type;
        // The expectation has to stand before the write, which is what raises the message.
        if (!c.message.empty())
            h.platform.ExpectMessage(c.message);
        {
            // The block ends the stream's life before the file is read back, so the comparison
            // sees what really reached the disk.
            auto stream = ArchiveStream::Open(dir / "out", ArchiveStream::Mode::ReadWrite, kTarBufferSize);
            const BOOL ok = c.type == ARCHIVE_CPIO ? h.Doc().CpioWriteHeader(*stream, c.name, c.st)
                                                   : h.Doc().TarWriteHeader(*stream, c.name, c.st);
            EXPECT_EQ(ok, c.message.empty());
            EXPECT_TRUE(stream->Flush());
        }
        const std::string written = ReadFile(dir / "out");
        if (!c.message.empty()) {
            EXPECT_EQ(written, "") << "nothing is written for a refused file";
        } else if (c.type == ARCHIVE_CPIO) {
            std::string want;
            ASSERT_EQ(BuildCpioHeader(c.name, c.st, want), CpioBuildResult::Ok);
            EXPECT_EQ(written, want);
        } else {
            TarRecord want;
            ASSERT_EQ(BuildTarHeader(c.name, c.st, c.type == ARCHIVE_USTAR, want), TarBuildResult::Ok);
            EXPECT_EQ(written, std::string(want.begin(), want.end()));
        }
    }
}

TEST(WriteHeader, AShortWriteIsReported)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    AppHarness h;
    h.Doc().m_nArchiveType = ARCHIVE_USTAR;
    // 20 headers overflow the stream's buffer, so the device is written.
    // A device is no archive to Open; the stream is made over it by hand.
    auto stream = ArchiveStream::FromDescriptor(::open("/dev/full", O_WRONLY | O_CLOEXEC), kTarBufferSize);
    ASSERT_TRUE(stream);
    h.platform.ExpectMessage(msg::kErrorWritingTarHeader);
    BOOL ok = 1;
    // Headers that only go into the buffer succeed, so the failure comes some rounds in; 40 is
    // twice what the buffer takes. The loop stops at the first failure, since one message is
    // expected.
    for (int i = 0; i < 40 && ok; ++i)
        ok = h.Doc().TarWriteHeader(*stream, "f", FileStat(0, 0));
    EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace ostrel::test
