// The header writers: what reaches the archive, and the message when a
// file cannot be stored.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "resources/resources.h"
#include "support/app_harness.h"
#include "support/archive_bytes.h"
#include "support/fixtures.h"
#include "support/hex_diff.h"
#include "write/write_header.h"

namespace ostrel::test {
namespace {

MemberStat FileStat(int64_t size, int64_t mtime)
{
    MemberStat st;
    st.mode = 0100644;
    st.nlink = 1;
    st.size = size;
    st.mtime = mtime;
    return st;
}

std::string Bytes(const TarRecord& record) { return std::string(record.begin(), record.end()); }

// The readme member with a name of 121 characters, which ustar stores split
// at its "/": 60 "d" in the prefix, 60 "f" in the name field. The checksum
// is the readme's 5223, less the 1492 of "docs/readme.txt", plus 60 "f" (102
// each) and 60 "d" (100 each): 15851, octal 36753.
std::string SplitNameRecord()
{
    TarRecord record = ReadmeTarRecord(true);
    std::fill_n(record.begin(), 100, 0);
    Put(record, 0, std::string(60, 'f'));
    Put(record, 345, std::string(60, 'd'));
    Put(record, 148, std::string_view("036753 \0", 8));
    return Bytes(record);
}

struct WriteCase {
    const char* what;
    int16_t type;
    std::string name;
    MemberStat st;
    std::string want;     // the bytes written
    std::string message;  // empty: written
};

TEST(WriteHeader, WritesTheHeaderOrSaysWhyNot)
{
    const std::string longName = std::string(60, 'd') + "/" + std::string(60, 'f');
    const MemberStat readme = ReadmeStat();
    const WriteCase cases[] = {
        {"ustar", ARCHIVE_USTAR, "docs/readme.txt", readme, Bytes(ReadmeTarRecord(true)), ""},
        {"old tar", ARCHIVE_TAR, "docs/readme.txt", readme, Bytes(ReadmeTarRecord(false)), ""},
        {"cpio", ARCHIVE_CPIO, "docs/readme.txt", ReadmeCpioStat(), kReadmeCpioHeader, ""},
        {"ustar long name is split", ARCHIVE_USTAR, longName, readme, SplitNameRecord(), ""},
        {"old tar long name", ARCHIVE_TAR, longName, FileStat(1, 1), "",
         msg::kTarNameTooLong + ": " + longName},
        {"ustar name that cannot split", ARCHIVE_USTAR, std::string(120, 'x'), FileStat(1, 1), "",
         msg::kTarNameTooLong + ": " + std::string(120, 'x')},
        {"tar size of 8 GiB", ARCHIVE_USTAR, "big", FileStat(int64_t{1} << 33, 1), "",
         msg::kFieldTooWide + "big"},
        {"cpio size of 8 GiB", ARCHIVE_CPIO, "big", FileStat(int64_t{1} << 33, 1), "",
         msg::kFieldTooWide + "big"},
        {"tar time before 1970", ARCHIVE_TAR, "old", FileStat(1, -1), "", msg::kFieldTooWide + "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir / "out", "");
        AppHarness h;
        h.Doc().m_nArchiveType = c.type;
        if (!c.message.empty())
            h.platform.ExpectMessage(c.message);
        {
            auto stream = ArchiveStream::Open(dir / "out", ArchiveStream::Mode::ReadWrite, kTarBufferSize);
            const BOOL ok = c.type == ARCHIVE_CPIO
                                ? CpioWriteHeader(*stream, c.name, c.st)
                                : TarWriteHeader(h.Doc().m_nArchiveType, *stream, c.name, c.st);
            EXPECT_EQ(ok, c.message.empty());
            EXPECT_TRUE(stream->Close());
        }
        const std::string written = ReadFile(dir / "out");
        EXPECT_TRUE(written == c.want) << HexDiff(c.want, written);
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
    for (int i = 0; i < 40 && ok; ++i)
        ok = TarWriteHeader(h.Doc().m_nArchiveType, *stream, "f", FileStat(0, 0));
    EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace ostrel::test
