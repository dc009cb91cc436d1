/*
 * Checks the octal cpio header in both directions: what BuildCpioHeader writes or refuses, and
 * what ReadCpioHeader makes of sound and damaged fields. Some tests pass the builder's bytes
 * through HeaderOf to the reader, so a wrong width or offset on either side shows. The last test
 * reads an archive written by GNU cpio, so the reader is also held against a writer other than
 * this program's.
 */
#include "archive/cpio_header.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/archive_bytes.h"
#include "support/fixtures.h"
#include "support/hex_diff.h"

namespace ostrel {
namespace {

// Does not check the length: bytes must hold at least kCpioHeaderSize characters.
CpioHeaderBytes HeaderOf(const std::string& bytes)
{
    return CpioHeaderBytes(reinterpret_cast<const unsigned char*>(bytes.data()), kCpioHeaderSize);
}

using test::kReadmeCpioHeader;
using test::ReadmeCpioStat;

TEST(BuildCpioHeader, WritesTheReadmeMemberByteForByte)
{
    std::string got;
    ASSERT_EQ(BuildCpioHeader("docs/readme.txt", ReadmeCpioStat(), got), CpioBuildResult::Ok);
    EXPECT_TRUE(got == kReadmeCpioHeader) << test::HexDiff(kReadmeCpioHeader, got);

    // A mode without the regular-file bit gets it.
    MemberStat plain = ReadmeCpioStat();
    // 0666 with 0100000 added is 0100666, the mode the expected header already holds, so the whole
    // output must come out unchanged.
    plain.mode = 0666;
    ASSERT_EQ(BuildCpioHeader("docs/readme.txt", plain, got), CpioBuildResult::Ok);
    EXPECT_TRUE(got == kReadmeCpioHeader) << test::HexDiff(kReadmeCpioHeader, got);
}

TEST(ReadCpioHeader, ReadsEveryFieldWithinItsWidth)
{
    // mtime and filesize are full of digits up to the next field.
    const CpioHeader header = ReadCpioHeader(HeaderOf(kReadmeCpioHeader));
    EXPECT_EQ(header.stat.dev, 2u);
    EXPECT_EQ(header.stat.ino, 0u);
    EXPECT_EQ(header.stat.mode, 0100666u);
    EXPECT_EQ(header.stat.nlink, 1);
    EXPECT_EQ(header.stat.rdev, 2u);
    EXPECT_EQ(header.stat.mtime, 852480000);
    EXPECT_EQ(header.stat.size, 1234);
    // The name's 15 characters and its NUL; the stored size counts both.
    EXPECT_EQ(header.namesize, 16);
    EXPECT_EQ(header.filesize, 1234);
    EXPECT_TRUE(CpioSizesSound(header));
}

TEST(ReadCpioHeader, FlagsSizesThatWouldStepBackwardsOrLoseTheName)
{
    struct Case {
        std::string namesize;
        std::string filesize;
        bool sound;
    };
    // A name takes at least its NUL, so 1 is the smallest sound namesize, while a filesize may be
    // 0 but not negative.
    const Case cases[] = {
        {"000001", "00000000000", true},
        {"000000", "00000000000", false},
        {"      ", "00000000000", false},
        {"-00001", "00000000000", false},
        {"000020", "-0000000001", false},
        {"000020", "xxxxxxxxxxx", true},  // no digits reads as an empty member
    };
    for (const Case& c : cases) {
        std::string bytes = kReadmeCpioHeader;
        // Each text is as long as the field it replaces, so the fields behind it stay at their
        // offsets.
        bytes.replace(kCpioNamesizeOffset, kCpioNamesizeWidth, c.namesize);
        bytes.replace(kCpioFilesizeOffset, kCpioFilesizeWidth, c.filesize);
        EXPECT_EQ(CpioSizesSound(ReadCpioHeader(HeaderOf(bytes))), c.sound)
            << c.namesize << " " << c.filesize;
    }
}

TEST(CpioMemberName, EndsAtTheNulOrAtTheLastByte)
{
    // The explicit lengths keep the embedded NULs, where a string made from the bare literal would
    // stop at the first. The second case has no NUL at all, so the end of the span must end the
    // name.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("docs/a\0", 7), "docs/a"},
        {"no-nul", "no-nul"},
        {std::string("a\0b\0", 4), "a"},
        {std::string("\0", 1), ""},
    };
    for (const auto& [bytes, want] : cases) {
        const std::span<const unsigned char> span(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EXPECT_EQ(CpioMemberName(span), want);
    }
}

// Linux inode numbers are wider than six octal digits; the writers number
// files to fit, and the builder keeps the low bits of what it is given.
TEST(BuildCpioHeader, KeepsTheLowEighteenBitsOfDeviceInodeAndRdev)
{
    MemberStat st = ReadmeCpioStat();
    st.dev = 01234567;
    st.ino = 0x12345678;
    st.mode = 0200644;
    st.uid = 262143;
    st.gid = 70000;
    st.nlink = 1;
    st.rdev = 0xffffffff;
    std::string bytes;
    ASSERT_EQ(BuildCpioHeader("f", st, bytes), CpioBuildResult::Ok);
    // In order: magic, dev, ino, mode, uid, gid, nlink, rdev. Device 01234567 loses its top digit;
    // inode 0x12345678 keeps 0x5678, which is 053170; mode 0200644 gains 0100000. Owner 262143 and
    // group 70000 (0210560) fit, so they are written whole.
    EXPECT_EQ(bytes.substr(0, kCpioMtimeOffset),
              "070707" "234567" "053170" "300644" "777777" "210560" "000001" "777777");
    const MemberStat read = ReadCpioHeader(HeaderOf(bytes)).stat;
    EXPECT_EQ(read.ino, 0x12345678u & 0777777);
    EXPECT_EQ(read.gid, 70000);
}

// Cut to its low bits, owner 262144 would be root: the file is refused.
TEST(BuildCpioHeader, RefusesAnOwnerGroupOrLinkCountPastSixDigits)
{
    // Fields 0, 1 and 2 are owner, group and link count. 262144 is 01000000 in octal, the first
    // value that needs a seventh digit.
    for (int field = 0; field < 3; ++field) {
        MemberStat st = ReadmeCpioStat();
        if (field == 2)
            st.nlink = 262144;
        else
            (field == 0 ? st.uid : st.gid) = 262144;
        std::string bytes;
        EXPECT_EQ(BuildCpioHeader("f", st, bytes), CpioBuildResult::OwnerTooWide) << field;
    }
    MemberStat st = ReadmeCpioStat();
    // Cut to eighteen bits, -1 would pass for owner 262143, so a negative owner is refused too.
    st.uid = -1;
    std::string bytes;
    EXPECT_EQ(BuildCpioHeader("f", st, bytes), CpioBuildResult::OwnerTooWide);
}

TEST(BuildCpioHeader, RefusesWhatDoesNotFitItsField)
{
    // Eleven octal sevens, 8589934591: the largest size or time the eleven-digit fields can hold,
    // one byte short of 8 GiB as a size.
    constexpr int64_t kMax = 077777777777;
    struct Case {
        size_t nameLength;
        int64_t size;
        int64_t mtime;
        CpioBuildResult want;
    };
    // The stored name size counts the NUL: a name of 0777776 characters gives 0777777, which just
    // fills six digits, and one more character gives 01000000.
    const Case cases[] = {
        {1, kMax, kMax, CpioBuildResult::Ok},
        {1, kMax + 1, 0, CpioBuildResult::FieldTooWide},
        {1, -1, 0, CpioBuildResult::FieldTooWide},
        {1, 0, kMax + 1, CpioBuildResult::FieldTooWide},
        {1, 0, -1, CpioBuildResult::FieldTooWide},
        {0777776, 0, 0, CpioBuildResult::Ok},
        {0777777, 0, 0, CpioBuildResult::NameTooLong},
    };
    for (const Case& c : cases) {
        MemberStat st;
        st.size = c.size;
        st.mtime = c.mtime;
        std::string bytes;
        EXPECT_EQ(BuildCpioHeader(std::string(c.nameLength, 'n'), st, bytes), c.want)
            << c.nameLength << " " << c.size << " " << c.mtime;
        // After a refusal there may be no header in bytes, and HeaderOf would read past the end of
        // a string left empty.
        if (c.want != CpioBuildResult::Ok)
            continue;
        const CpioHeader header = ReadCpioHeader(HeaderOf(bytes));
        EXPECT_EQ(header.namesize, static_cast<int64_t>(c.nameLength + 1));
        EXPECT_EQ(header.filesize, c.size);
        EXPECT_EQ(header.stat.mtime, c.mtime);
        EXPECT_EQ(bytes.size(), kCpioHeaderSize + c.nameLength + 1);
    }
}

TEST(CpioTrailer, IsTheEightySevenBytesThatEndAnArchive)
{
    // The header is eight fields of six digits, then 11, 6 and 11, which makes 76; ten letters and
    // a NUL bring it to 87. The name size 000013 is octal for those 11 bytes. The NUL is added
    // apart because a string built from a literal ends before it.
    const std::string want = std::string(
        "070707" "000000" "000000" "000000" "000000" "000000" "000000" "000000"
        "00000000000" "000013" "00000000000" "TRAILER!!!") + '\0';
    ASSERT_EQ(CpioTrailer().size(), 87u);
    EXPECT_TRUE(CpioTrailer() == want) << test::HexDiff(want, CpioTrailer());
}

// GNU cpio writes the mode with its file-type bits and real device numbers.
TEST(CpioHeaderFromGnuCpio, ReadsTheHeaderAndName)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir / "docs");
    test::WriteFile(dir / "docs/readme.txt", "hello\n");
    // Set outright so that the umask has no say in the mode expected below.
    std::filesystem::permissions(dir / "docs/readme.txt", std::filesystem::perms(0640));
    // Comes after the write, which would set the time anew.
    test::SetMtime(dir / "docs/readme.txt", 852480000);
    ASSERT_EQ(test::RunIn(dir.Path(), "echo docs/readme.txt | cpio -o -H odc -O a.cpio"), 0);

    const std::string archive = test::ReadFile(dir / "a.cpio");
    // HeaderOf and the name span below take their bytes without a check, so a short archive has to
    // stop the test here.
    ASSERT_GE(archive.size(), kCpioHeaderSize + 16);
    EXPECT_EQ(archive.substr(0, kCpioMagic.size()), kCpioMagic);
    const CpioHeader header = ReadCpioHeader(HeaderOf(archive));
    ASSERT_TRUE(CpioSizesSound(header));
    EXPECT_EQ(header.namesize, 16);
    EXPECT_EQ(header.filesize, 6);
    EXPECT_EQ(header.stat.mode, 0100640u);
    EXPECT_EQ(header.stat.nlink, 1);
    EXPECT_EQ(header.stat.mtime, 852480000);
    const std::span<const unsigned char> name(
        reinterpret_cast<const unsigned char*>(archive.data()) + kCpioHeaderSize, 16);
    EXPECT_EQ(CpioMemberName(name), "docs/readme.txt");
    // This format has no padding, so the contents begin straight after the name's NUL.
    EXPECT_EQ(archive.substr(kCpioHeaderSize + 16, 6), "hello\n");
}

}  // namespace
}  // namespace ostrel
