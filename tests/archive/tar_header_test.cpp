/*
 * Checks building and reading of 512-byte tar headers, first against records made by hand and then
 * against GNU tar itself. Names, sizes and times go through BuildTarHeader and come back through
 * the readers, so both directions must agree on field widths and on the checksum. Other tests
 * change single fields of the readme record to reach one rule at a time. The last two tests run
 * the tar command in a temporary directory, so they need a shell with GNU tar and the usual file
 * tools.
 */
#include "archive/tar_header.h"

#include <filesystem>
#include <string_view>

#include <gtest/gtest.h>

#include "archive/number_field.h"
#include "support/archive_bytes.h"
#include "support/fixtures.h"
#include "support/hex_diff.h"

namespace ostrel {
namespace {

// Writes six digits and leaves the last two bytes of the checksum field alone. Six octal digits
// reach 262143, above the 130560 that 512 bytes of 255 add up to. A failed ASSERT returns from
// this helper only, not from the test that called it.
void PutChecksum(TarRecord& record, uint64_t sum)
{
    ASSERT_TRUE(FormatOctalField(sum, std::span<unsigned char>(record).subspan(kTarChksumOffset, 6)));
}

using test::Put;
using test::ReadmeStat;
using test::ReadmeTarRecord;

TEST(BuildTarHeader, WritesTheReadmeMemberByteForByte)
{
    for (bool ustar : {true, false}) {
        TarRecord got{};
        ASSERT_EQ(BuildTarHeader("docs/readme.txt", ReadmeStat(), ustar, got), TarBuildResult::Ok);
        const TarRecord want = ReadmeTarRecord(ustar);
        EXPECT_TRUE(got == want) << (ustar ? "ustar" : "old tar") << test::HexDiff(test::AsBytes(want), test::AsBytes(got));
    }
    // The sums differ by 1295, which is what the ustar-only fields add: 655 for the magic and
    // version "ustar", NUL, "00", and 320 for each of the two device numbers "000000 ". The
    // checksum field itself counts as eight blanks, 256.
    EXPECT_EQ(TarHeaderSum(ReadmeTarRecord(true)), 5223u);
    EXPECT_EQ(TarHeaderSum(ReadmeTarRecord(false)), 3928u);
}

struct NameCase {
    std::string label;
    std::string name;
    bool ustar;
    TarBuildResult want;
    std::string prefix;  // the prefix field a split name must leave
};

TEST(BuildTarHeader, StoresLongNamesWholeOrRefusesThem)
{
    // A ustar name may put up to 155 bytes in the prefix and 100 in the name field, and the slash
    // between them is not stored, so the longest is 155 + 1 + 100 = 256 bytes. The split falls at
    // the last slash that leaves a prefix of at most 155: with 60, 60 and "file.txt" the prefix is
    // 121 bytes. Neither part may be empty, which is why a leading or a trailing slash alone does
    // not help.
    const std::string a60(60, 'a'), b60(60, 'b'), a150(150, 'a'), a155(155, 'a');
    const NameCase cases[] = {
        {"exactly 100", std::string(100, 'n'), false, TarBuildResult::Ok, ""},
        {"old tar 101", std::string(101, 'n'), false, TarBuildResult::NameTooLong, ""},
        {"old tar 101 with slash", a60 + "/" + std::string(40, 'n'), false,
         TarBuildResult::NameTooLong, ""},
        {"split at the last slash", a60 + "/" + b60 + "/file.txt", true, TarBuildResult::Ok,
         a60 + "/" + b60},
        {"slash after 155 ignored", a150 + "/" + std::string(20, 'b') + "/c", true,
         TarBuildResult::Ok, a150},
        {"prefix of exactly 155", a155 + "/f", true, TarBuildResult::Ok, a155},
        {"name part of exactly 100", a60 + "/" + std::string(100, 'n'), true, TarBuildResult::Ok,
         a60},
        {"longest storable", a155 + "/" + std::string(100, 'n'), true, TarBuildResult::Ok, a155},
        {"101 without slash", std::string(101, 'n'), true, TarBuildResult::NameCannotSplit, ""},
        {"slash only after 155", std::string(156, 'a') + "/f", true,
         TarBuildResult::NameCannotSplit, ""},
        {"name part of 101", a60 + "/" + std::string(101, 'n'), true,
         TarBuildResult::NameCannotSplit, ""},
        {"empty prefix", "/" + std::string(120, 'n'), true, TarBuildResult::NameCannotSplit, ""},
        {"empty name part", std::string(120, 'a') + "/", true, TarBuildResult::NameCannotSplit,
         ""},
        {"empty ustar", "", true, TarBuildResult::NameCannotSplit, ""},
        {"empty old tar", "", false, TarBuildResult::NameCannotSplit, ""},
    };
    for (const NameCase& c : cases) {
        TarRecord record{};
        EXPECT_EQ(BuildTarHeader(c.name, ReadmeStat(), c.ustar, record), c.want) << c.label;
        // After a refusal only the result code is checked; nothing is expected of the record's
        // bytes.
        if (c.want != TarBuildResult::Ok)
            continue;
        EXPECT_EQ(TarMemberName(record), c.name) << c.label;
        const auto prefix = record.begin() + kTarPrefixOffset;
        // The search is bounded by the field width because a prefix of exactly 155 bytes has no
        // NUL after it.
        EXPECT_EQ(std::string(prefix, std::find(prefix, prefix + kTarPrefixWidth, 0)), c.prefix)
            << c.label;
        EXPECT_TRUE(TarChecksumOk(record)) << c.label;
    }
}

struct WidthCase {
    int64_t size;
    int64_t mtime;
    TarBuildResult want;
};

TEST(BuildTarHeader, RefusesSizesAndTimesOutsideElevenOctalDigits)
{
    // Eleven octal digits are 33 bits, so the largest value is 8589934591, one byte short of 8
    // GiB.
    constexpr int64_t kMax = 077777777777;
    const WidthCase cases[] = {
        {kMax, kMax, TarBuildResult::Ok},
        {0, 0, TarBuildResult::Ok},
        {kMax + 1, 0, TarBuildResult::FieldTooWide},
        {-1, 0, TarBuildResult::FieldTooWide},
        {0, kMax + 1, TarBuildResult::FieldTooWide},
        {0, -1, TarBuildResult::FieldTooWide},
    };
    for (const WidthCase& c : cases) {
        // The other status fields keep their defaults, which fit, so a refusal comes from the size
        // or the time.
        MemberStat st;
        st.size = c.size;
        st.mtime = c.mtime;
        TarRecord record{};
        EXPECT_EQ(BuildTarHeader("f", st, true, record), c.want) << c.size << " " << c.mtime;
        if (c.want == TarBuildResult::Ok) {
            EXPECT_EQ(TarMemberStat(record).size, c.size);
            EXPECT_EQ(TarMemberStat(record).mtime, c.mtime);
        }
    }
}

TEST(TarMemberName, ReadsEachPartWithinItsField)
{
    TarRecord record{};
    // A name of 100 bytes leaves no NUL, and the mode digits follow directly. A reader that looked
    // only for a terminator would run on into "0000644".
    Put(record, kTarNameOffset, std::string(100, 'n'));
    Put(record, kTarModeOffset, "0000644");
    EXPECT_EQ(TarMemberName(record), std::string(100, 'n'));

    Put(record, kTarPrefixOffset, std::string(155, 'p'));
    // The prefix ends at byte 500, so these bytes touch a full prefix and must not be read as part
    // of it.
    Put(record, 500, "junk");
    EXPECT_EQ(TarMemberName(record), std::string(155, 'p') + "/" + std::string(100, 'n'));

    // The prefix is in use only when its first byte is.
    record[kTarPrefixOffset] = 0;
    EXPECT_EQ(TarMemberName(record), std::string(100, 'n'));
}

TEST(TarMemberStat, FillsTheStatusFromTheHeader)
{
    // The header holds a single time, so atime and ctime take the value of mtime. It has no link
    // count or inode either, hence the fixed 1 and 0.
    const MemberStat st = TarMemberStat(ReadmeTarRecord(true));
    EXPECT_EQ(st.mode, 0644u);
    EXPECT_EQ(st.size, 1234);
    EXPECT_EQ(st.mtime, 852480000);
    EXPECT_EQ(st.atime, 852480000);
    EXPECT_EQ(st.ctime, 852480000);
    EXPECT_EQ(st.nlink, 1);
    EXPECT_EQ(st.uid, 0);
    EXPECT_EQ(st.ino, 0u);

    TarRecord negative = ReadmeTarRecord(true);
    // A negative size is read as it stands, not refused; TarDataRecords then counts no data for
    // it. The stored checksum no longer matches, and reading the status does not depend on it.
    Put(negative, kTarSizeOffset, "-0000000001 ");
    EXPECT_EQ(TarMemberStat(negative).size, -1);
}

TEST(TarDataRecords, CountsWholeRecordsAndNothingForNegativeSizes)
{
    // A partly filled record counts as a whole one, so 513 bytes take 2. INT64_MAX leaves a
    // remainder of 511, and rounding up by adding 511 before the division would overflow.
    const std::pair<int64_t, int64_t> cases[] = {
        {0, 0}, {1, 1}, {511, 1}, {512, 1}, {513, 2}, {-1, 0},
        {INT64_MAX, INT64_MAX / 512 + 1},
    };
    for (const auto& [size, records] : cases)
        EXPECT_EQ(TarDataRecords(size), records) << size;
}

TEST(TarTypes, TellEndRegularFilesAndDirectories)
{
    TarRecord record = ReadmeTarRecord(true);
    EXPECT_FALSE(TarIsEndRecord(record));
    EXPECT_TRUE(TarIsRegularFile(record));
    // A NUL type flag is the old form of a regular file and must count as one, just like '0'.
    record[kTarTypeflagOffset] = 0;
    EXPECT_TRUE(TarIsRegularFile(record));
    record[kTarTypeflagOffset] = 'L';
    EXPECT_FALSE(TarIsRegularFile(record));
    EXPECT_EQ(TarTypeFlag(record), 'L');

    record[kTarTypeflagOffset] = kTarTypeDirectory;
    // With true the type flag decides; with false only a slash at the end of the name does. The
    // name here is still docs/readme.txt, so the second call says no.
    EXPECT_TRUE(TarIsDirectory(record, true));
    EXPECT_FALSE(TarIsDirectory(record, false));
    // The explicit length of 6 carries the NUL into the record, where it cuts the old name to
    // "docs/"; the leftover "eadme.txt" behind it must not matter.
    Put(record, kTarNameOffset, std::string_view("docs/\0", 6));
    record[kTarTypeflagOffset] = kTarTypeRegular;
    EXPECT_TRUE(TarIsDirectory(record, false));
    EXPECT_FALSE(TarIsDirectory(record, true));

    // One NUL at the start of the name is enough to mark the end, though the rest of the record is
    // still filled.
    record[0] = 0;
    EXPECT_TRUE(TarIsEndRecord(record));
}

struct ChecksumCase {
    std::string label;
    std::string_view tail;  // written at 508
    size_t highByteAt;      // 0: none
    uint64_t stored;
    bool ok;
};

// Four sums are accepted: over 500 or 512 bytes, with the bytes taken as unsigned or as signed.
// For the last accepted row that is 5223 + 327 - 23 = 5527.
TEST(TarChecksumOk, AcceptsThisProgramsSumAndTheStandardSums)
{
    // The readme header sums to 5223 over 500 bytes. "tar" adds 327 in bytes
    // 508 to 511; a byte 0xe9 adds 233 unsigned, or takes 23 away signed.
    const ChecksumCase cases[] = {
        {"own sum", "", 0, 5223, true},
        {"own sum, bytes after 500", "tar", 0, 5223, true},
        {"standard sum over 512", "tar", 0, 5550, true},
        {"unsigned sum of a high byte", "", 20, 5456, true},
        {"signed sum of a high byte", "", 20, 5200, true},
        {"signed standard sum", "tar", 20, 5527, true},
        {"off by one", "", 0, 5224, false},
        {"checksum field counted as zeros", "", 0, 5223 - 8 * ' ', false},
    };
    for (const ChecksumCase& c : cases) {
        TarRecord record = ReadmeTarRecord(true);
        Put(record, 508, c.tail);
        // Byte 20 lies in the name field behind the 15-byte name, where the record held zero, so
        // the sum changes by the new byte alone.
        if (c.highByteAt != 0)
            record[c.highByteAt] = 0xe9;
        PutChecksum(record, c.stored);
        EXPECT_EQ(TarChecksumOk(record), c.ok) << c.label;
    }

    // A blank field reads as 0, which is not the sum of this record, so a missing checksum is not
    // taken as a match.
    TarRecord blank = ReadmeTarRecord(true);
    Put(blank, kTarChksumOffset, "        ");
    EXPECT_FALSE(TarChecksumOk(blank));
}

// GNU tar writes a long ustar name split into prefix and name, and the mode
// with seven digits and a NUL.
TEST(TarHeaderFromGnuTar, ReadsNameStatusAndChecksum)
{
    test::TempDir dir;
    // The path is 60 + 1 + 60 + 1 + 10 = 132 bytes, too long for the name field, so tar has to use
    // the prefix.
    const std::string folder = std::string(60, 'a') + "/" + std::string(60, 'b');
    const std::string path = folder + "/member.txt";
    std::filesystem::create_directories(dir / folder);
    test::WriteFile(dir / path, "hello\n");
    // Set explicitly so that the umask of whoever runs the test has no effect on the mode.
    std::filesystem::permissions(dir / path, std::filesystem::perms(0640));
    // The time must be set after the file is written, since writing would move it to the present.
    test::SetMtime(dir / path, 852480000);
    ASSERT_EQ(test::RunIn(dir.Path(), "tar --format=ustar -cf a.tar " + test::Quote(path)), 0);

    const std::string archive = test::ReadFile(dir / "a.tar");
    // Stops the test before copy_n could read past the end of a short archive.
    ASSERT_GE(archive.size(), kTarRecordSize);
    TarRecord record;
    std::copy_n(archive.begin(), kTarRecordSize, record.begin());
    EXPECT_EQ(TarMemberName(record), path);
    const MemberStat st = TarMemberStat(record);
    EXPECT_EQ(st.mode & 0777, 0640u);
    EXPECT_EQ(st.size, 6);
    EXPECT_EQ(st.mtime, 852480000);
    EXPECT_TRUE(TarIsRegularFile(record));
    EXPECT_TRUE(TarChecksumOk(record));
}

}  // namespace
}  // namespace ostrel

namespace ostrel::test {
namespace {

// GNU tar's own form, byte for byte as `tar --format=gnu` writes the same
// members: long names and link targets in "././@LongLink" records (the
// target's first), numbers with a NUL after their digits, base-256 for an
// owner that seven digits cannot hold.
TEST(GnuHeader, IsWhatGnuTarWrites)
{
    const std::string longName(150, 'n');
    const std::string longTarget(120, 't');
    const std::string bothName(130, 'm');
    TempDir dir;
    // The links point at a file that does not exist, so touch needs -h to set the time of the
    // links themselves. The printf writes three bytes, the size given in the first case.
    ASSERT_EQ(RunIn(dir.Path(), "printf 'hi\\n' > " + longName + " && ln -s " + longTarget + " lk && ln -s " +
                                    longTarget + " " + bothName + " && mkdir d && chmod 0644 " +
                                    longName + " && chmod 0750 d && touch -h -d @1234567890 " + longName +
                                    " lk " + bothName + " d"),
              0);
    struct Case {
        const char* what;
        std::string path;
        MemberEntry entry;
        std::string owner;
    };
    // The time, ids and names repeat what touch and the --owner and --group options give tar;
    // change them together or the bytes will differ.
    const auto entry = [](std::string name, uint32_t mode, EntryKind kind, std::string link, int64_t size) {
        MemberEntry e;
        e.name = std::move(name);
        e.kind = kind;
        e.link = std::move(link);
        e.stat.mode = mode;
        e.stat.size = size;
        e.stat.mtime = 1234567890;
        e.stat.uid = 1234;
        e.stat.gid = 5678;
        e.uname = "user";
        e.gname = "grp";
        return e;
    };
    MemberEntry bigOwner = entry("lk", 0120777, EntryKind::Symlink, longTarget, 0);
    // Seven octal digits end at 2097151, so 3000000 forces the base-256 form.
    bigOwner.stat.uid = 3000000;
    // The directory is passed as "d", while GNU tar stores "d/", so the builder has to add the
    // slash for the bytes to agree.
    const Case cases[] = {
        {"long name", longName, entry(longName, 0100644, EntryKind::File, "", 3), "--owner=user:1234"},
        {"long target", "lk", entry("lk", 0120777, EntryKind::Symlink, longTarget, 0), "--owner=user:1234"},
        {"both", bothName, entry(bothName, 0120777, EntryKind::Symlink, longTarget, 0), "--owner=user:1234"},
        {"directory", "d", entry("d", 040750, EntryKind::Directory, "", 0), "--owner=user:1234"},
        {"owner beyond octal", "lk", bigOwner, "--owner=user:3000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(RunIn(dir.Path(), "tar --format=gnu -b1 " + c.owner + " --group=grp:5678 -cf out.tar " +
                                        c.path),
                  0);
        std::string bytes;
        ASSERT_EQ(BuildTarEntry(c.entry, TarForm::Gnu, bytes), TarBuildResult::Ok);
        // tar's file goes on with the member's data and the end records, which BuildTarEntry does
        // not write, so only the leading bytes are compared.
        const std::string gnu = ReadFile(dir / "out.tar").substr(0, bytes.size());
        EXPECT_TRUE(bytes == gnu) << HexDiff(gnu, bytes);
    }
}

}  // namespace
}  // namespace ostrel::test
