// The pax extended header written before a member whose ustar header runs
// out, byte for byte as POSIX lays it out and GNU tar names it.

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "archive/pax_header.h"
#include "archive/tar_header.h"
#include "support/hex_diff.h"

namespace ostrel::test {
namespace {

constexpr int64_t kTime = 852480000;  // octal 6263750000

// A ustar header record as laid out field by field, checksummed over bytes
// 0 to 499 and stored with six digits, a blank and a NUL.
std::string UstarRecord(const std::string& name, const std::string& mode, const std::string& size,
                        char type)
{
    std::string r(512, '\0');
    auto put = [&r](size_t at, const std::string& text) { r.replace(at, text.size(), text); };
    put(0, name);
    put(100, mode);
    put(108, std::string("000000 \0", 8));
    put(116, std::string("000000 \0", 8));
    put(124, size);
    put(136, "06263750000 ");
    put(148, "        ");
    r[156] = type;
    put(257, std::string("ustar\0" "00", 8));
    put(329, std::string("000000 \0", 8));
    put(337, std::string("000000 \0", 8));
    unsigned sum = 0;
    for (size_t i = 0; i < 500; ++i)
        sum += static_cast<unsigned char>(r[i]);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06o", sum);
    put(148, std::string(digits) + " ");
    r[155] = '\0';
    return r;
}

std::string Padded(std::string data)
{
    data.append((512 - data.size() % 512) % 512, '\0');
    return data;
}

MemberEntry File(const std::string& name, int64_t size)
{
    MemberEntry entry;
    entry.name = name;
    entry.stat.mode = 0100644;
    entry.stat.size = size;
    entry.stat.mtime = kTime;
    return entry;
}

TEST(PaxHeader, RecordsOnlyWhatTheUstarFieldsCannotHold)
{
    // 300 bytes in components no ustar split can hold: 100, 99 and 99.
    const std::string longName =
        std::string(100, 'a') + "/" + std::string(99, 'b') + "/" + std::string(99, 'c');
    const std::string big = "big.bin";
    struct Case {
        const char* what;
        MemberEntry entry;
        std::string records;  // the extended header's data
        std::string headerName;
        std::string memberHeader;
    };
    const Case cases[] = {
        // " path=" + 300 + "\n" is 307 bytes; with the three digits of the
        // length, 310.
        {"long name", File(longName, 0), "310 path=" + longName + "\n",
         (std::string(100, 'a') + "/" + std::string(99, 'b') + "/PaxHeaders/").substr(0, 100),
         UstarRecord(longName.substr(0, 100), std::string("000644 \0", 8), "00000000000 ", '0')},
        // " size=8589934593\n" is 17 bytes; with two digits, 19.
        {"8 GiB and a byte", File(big, (int64_t{8} << 30) + 1), "19 size=8589934593\n",
         "./PaxHeaders/big.bin",
         UstarRecord(big, std::string("000644 \0", 8), "00000000000 ", '0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string want =
            UstarRecord(c.headerName, std::string("000644 \0", 8),
                        std::string("00000000") + (c.records.size() == 310 ? "466 " : "023 "), 'x') +
            Padded(c.records) + c.memberHeader;
        std::string got;
        ASSERT_EQ(BuildTarEntry(c.entry, TarForm::Pax, got), TarBuildResult::Ok);
        EXPECT_TRUE(got == want) << HexDiff(want, got);
    }
}

TEST(PaxHeader, AMemberThatFitsGetsNoExtendedHeader)
{
    std::string pax, ustar;
    ASSERT_EQ(BuildTarEntry(File("docs/readme.txt", 1234), TarForm::Pax, pax), TarBuildResult::Ok);
    ASSERT_EQ(BuildTarEntry(File("docs/readme.txt", 1234), TarForm::Ustar, ustar), TarBuildResult::Ok);
    EXPECT_EQ(pax, ustar);
}

// What ustar and old tar refuse, pax records: link targets, owners,
// times before 1970 and names of owners longer than their field.
TEST(PaxHeader, TakesWhatUstarRefuses)
{
    MemberEntry link = File("l", 0);
    link.kind = EntryKind::Symlink;
    link.link = std::string(150, 't');
    MemberEntry owner = File("o", 0);
    owner.stat.uid = 0x7fffffff;
    MemberEntry old = File("t", 0);
    old.stat.mtime = -1;
    MemberEntry named = File("n", 0);
    named.uname = std::string(40, 'u');
    const struct {
        MemberEntry entry;
        TarBuildResult ustar;
        std::string record;
    } cases[] = {
        // 161 bytes without the length; with its three digits, 164.
        {link, TarBuildResult::LinkTooLong, "164 linkpath=" + link.link + "\n"},
        {owner, TarBuildResult::OwnerTooWide, "18 uid=2147483647\n"},
        {old, TarBuildResult::FieldTooWide, "12 mtime=-1\n"},
        // ustar leaves the name out rather than cut it.
        {named, TarBuildResult::Ok, "50 uname=" + named.uname + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        std::string ustar, pax;
        EXPECT_EQ(BuildTarEntry(c.entry, TarForm::Ustar, ustar), c.ustar);
        ASSERT_EQ(BuildTarEntry(c.entry, TarForm::Pax, pax), TarBuildResult::Ok);
        ASSERT_EQ(pax.size(), 3u * 512);
        EXPECT_EQ(pax[156], 'x');
        EXPECT_EQ(pax.substr(512, c.record.size()), c.record);
        EXPECT_EQ(pax[512 + c.record.size()], '\0');
    }
}

TEST(PaxHeader, RecordLengthCountsItsOwnDigits)
{
    // 9 bytes without the length: with two digits, 11.
    EXPECT_EQ(PaxRecord("a", "12345"), "11 a=12345\n");
    EXPECT_EQ(PaxRecord("path", "x"), "9 path=x\n");
    // 98 bytes: two digits would make 100, which needs three.
    EXPECT_EQ(PaxRecord("k", std::string(94, 'v')), "101 k=" + std::string(94, 'v') + "\n");
}

// "%d/PaxHeaders/%f", as GNU tar's posix format names it.
TEST(PaxHeader, IsNamedForTheMembersDirectoryAndLastName)
{
    const struct {
        std::string member, want;
    } cases[] = {
        {"a/b/c.txt", "a/b/PaxHeaders/c.txt"},
        {"dir/sub/", "dir/PaxHeaders/sub"},
        {"top", "./PaxHeaders/top"},
        // Cut to the name field, never inside a character.
        {std::string(86, 'x') + "\xc3\xbc\xc3\xbc", "./PaxHeaders/" + std::string(86, 'x')},
        {std::string(85, 'x') + "\xc3\xbc\xc3\xbc", "./PaxHeaders/" + std::string(85, 'x') + "\xc3\xbc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaxHeaderName(c.member), c.want) << c.member;
}

TEST(PaxHeader, TimesKeepTheirFractionAsGnuTarWritesIt)
{
    const struct {
        int64_t seconds;
        uint32_t nanoseconds;
        std::string want;
    } cases[] = {
        {1577836800, 0, "1577836800"},
        {1577836800, 500000000, "1577836800.5"},
        {1577836800, 123456789, "1577836800.123456789"},
        {0, 1, "0.000000001"},
        {-1, 0, "-1"},
        // Half a second before -1, as a reader that floors gets -2 and .5.
        {-2, 500000000, "-1.5"},
        {-1, 250000000, "-0.75"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaxTime(c.seconds, c.nanoseconds), c.want);
}

// What a ustar field holds stays there; a fraction of a second, or a name
// that is not UTF-8 (declared raw before it), goes into a record.
TEST(PaxHeader, RecordsFractionsAndRawNames)
{
    MemberEntry fraction = File("f", 0);
    fraction.stat.mtimeNsec = 500000000;
    const std::string latin1 = "caf\xe9/" + std::string(120, 'n');
    MemberEntry raw = File(latin1, 0);
    MemberEntry rawLink = File("l", 0);
    rawLink.kind = EntryKind::Symlink;
    rawLink.link = "caf\xe9" + std::string(100, 't');
    MemberEntry rawOwner = File("o", 0);
    rawOwner.uname = std::string(40, '\xe9');
    MemberEntry utf8 = File("\xc3\xbc/" + std::string(120, 'n'), 0);
    const struct {
        const char* what;
        MemberEntry entry;
        std::string records;
    } cases[] = {
        {"fraction", fraction, "21 mtime=852480000.5\n"},
        {"Latin-1 path", raw, "21 hdrcharset=BINARY\n" + PaxRecord("path", latin1)},
        {"Latin-1 link", rawLink, "21 hdrcharset=BINARY\n" + PaxRecord("linkpath", rawLink.link)},
        {"Latin-1 owner", rawOwner, "21 hdrcharset=BINARY\n" + PaxRecord("uname", rawOwner.uname)},
        {"UTF-8 path", utf8, PaxRecord("path", utf8.name)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pax;
        ASSERT_EQ(BuildTarEntry(c.entry, TarForm::Pax, pax), TarBuildResult::Ok);
        ASSERT_GE(pax.size(), 3u * 512);
        EXPECT_EQ(pax[156], 'x');
        EXPECT_EQ(pax.substr(512, c.records.size() + 1), c.records + '\0');
        // The member's own header keeps the whole seconds.
        EXPECT_EQ(pax.substr(pax.size() - 512 + 136, 12), "06263750000 ");
    }
}

// GNU sparse format 1.0 as `tar --sparse --format=posix` lays it out: the
// map of regions, the empty one at the end included, and a stand-in name.
TEST(PaxHeader, SparseMembersBeginWithTheirMap)
{
    const std::vector<SparseRegion> regions = {{999424, 4096}, {1073737728, 4096}, {1073741824, 0}};
    const std::string map = "3\n999424\n4096\n1073737728\n4096\n1073741824\n0\n";
    EXPECT_EQ(SparseMapData(regions), map + std::string(512 - map.size(), '\0'));
    EXPECT_EQ(SparseStoredSize(regions), 512 + 8192);
    EXPECT_EQ(SparseStandInName("sp"), "./GNUSparseFile.0/sp");
    EXPECT_EQ(SparseStandInName("a/b/sp"), "a/b/GNUSparseFile.0/sp");

    MemberEntry entry = File("d/sparse", int64_t{1} << 30);
    entry.sparse = regions;
    std::string pax;
    ASSERT_EQ(BuildTarEntry(entry, TarForm::Pax, pax), TarBuildResult::Ok);
    const std::string records = "22 GNU.sparse.major=1\n22 GNU.sparse.minor=0\n28 GNU.sparse.name=d/sparse\n"
                                "34 GNU.sparse.realsize=1073741824\n";
    EXPECT_EQ(pax.substr(512, records.size() + 1), records + '\0');
    const std::string header = pax.substr(pax.size() - 512);
    EXPECT_EQ(header.substr(0, 23), std::string("d/GNUSparseFile.0/sparse", 23));
    EXPECT_EQ(header.substr(124, 12), "00000021000 ");  // the map and the data: 8704 bytes
}

}  // namespace
}  // namespace ostrel::test
