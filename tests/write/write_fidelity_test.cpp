// Archives as GNU tar writes them: pax that `tar --compare` finds equal to
// the files (fractions of a second, long names, large owners), raw names
// that bsdtar takes, files with holes stored sparse, and Append in the
// archive's own format, GNU tar's long-name records included.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive/archive_format.h"
#include "archive/ostrel_doc.h"
#include "resources/read_resources.h"
#include "write/write_harness.h"
#include "write/write_peers.h"
#include "write/write_tree.h"

namespace ostrel::test {
namespace {

const std::string kName120(120, 'n');
const std::string kName150 = "d/" + std::string(148, 'f');
const std::string kTarget120(120, 't');

// GNU tar and bsdtar list the archive quietly and hold these names.
void ExpectPeersList(const std::string& archive, const std::string& names)
{
    for (const char* lister : {"tar -tf ", "bsdtar -tf "}) {
        const Said list = RunCapturing("/", lister + Quote(archive));
        EXPECT_EQ(list.status, 0) << lister;
        EXPECT_EQ(list.err, "") << lister;
        EXPECT_EQ(list.out, names) << lister;
    }
}

// GNU tar finds every member equal to its file: data, mode, owner and
// modification time to the nanosecond.
void ExpectCompareClean(const std::string& dir, const std::string& archive, const std::string& options = "")
{
    const Said compare = RunCapturing(dir, "tar --compare " + options + "-f " + Quote(archive));
    EXPECT_EQ(compare.status, 0);
    EXPECT_EQ(compare.out + compare.err, "");
}

TEST(PaxFidelity, GnuTarComparesEveryMemberEqual)
{
    TempDir src, out;
    ASSERT_EQ(RunIn(src.Path(), "mkdir -p " + Quote(kLong300Dir) + " sub && printf x > " + Quote(kLong300) +
                                    " && printf a > " + kName120 + " && printf b > sub/plain && "
                                    "printf c > whole && touch -d '2020-01-01 00:00:00.123456789' " + kName120 +
                                    " && touch -d '2019-06-01 12:00:00.5' sub/plain && touch -d @1577836800 whole"),
              0);
    // A large owner only root can give.
    if (::geteuid() == 0) {
        WriteFile(src / "owned", "o");
        ASSERT_EQ(::chown((src / "owned").c_str(), 3000000, 3000000), 0);
    }
    WriteHarness h;
    const std::string archive = out / "pax.tar";
    h.New(archive, {.directory = src.Path(), .format = IDC_WRITE_PAX});
    ExpectCompareClean(src.Path(), archive);
    ExpectPeersListQuietly(archive, false);
    const Said verbose = RunCapturing("/", "tar --full-time -tvf " + Quote(archive));
    EXPECT_NE(verbose.out.find("2020-01-01 00:00:00.123456789 " + kName120), std::string::npos) << verbose.out;
    if (::geteuid() == 0) {
        EXPECT_NE(verbose.out.find("3000000/3000000"), std::string::npos) << verbose.out;
    }
}

// A name that is not UTF-8: whole in the ustar header when it fits, in a
// record declared raw when it does not; bsdtar reads both back.
TEST(PaxFidelity, BsdtarReadsLatin1Names)
{
    TempDir src, out, into;
    const std::string shortName = "caf\xe9.txt";
    const std::string longName = "caf\xe9-" + std::string(120, 'l');
    WriteFile(src / shortName, "short");
    WriteFile(src / longName, "long");
    ASSERT_EQ(::symlink(longName.c_str(), (src / "link").c_str()), 0);
    WriteHarness h;
    const std::string archive = out / "latin1.tar";
    h.New(archive, {.directory = src.Path(), .format = IDC_WRITE_PAX});
    const Said extract = RunCapturing(into.Path(), "bsdtar -xf " + Quote(archive));
    EXPECT_EQ(extract.status, 0);
    EXPECT_EQ(extract.err, "");
    EXPECT_EQ(ReadFile(into / shortName), "short");
    EXPECT_EQ(ReadFile(into / longName), "long");
    EXPECT_EQ(TreeShape(into.Path()), TreeShape(src.Path()));
    // GNU tar before 1.35 knows no hdrcharset: it says so, once for each
    // record, and finds the members equal.
    const Said compare = RunCapturing(src.Path(), "tar --compare -f " + Quote(archive));
    EXPECT_EQ(compare.status, 0);
    EXPECT_EQ(compare.out, "");
    const std::string note = "tar: Ignoring unknown extended header keyword 'hdrcharset'\n";
    EXPECT_TRUE(compare.err == "" || compare.err == note + note) << compare.err;
}

// 1 GiB with a few bytes of data in it: GNU sparse format 1.0, which GNU
// tar, bsdtar and Ostrel extract with their holes.
TEST(PaxFidelity, FileWithHolesIsStoredSparse)
{
    TempDir src, out;
    constexpr int64_t kSize = int64_t{1} << 30;
    ASSERT_EQ(RunIn(src.Path(), "truncate -s " + std::to_string(kSize) + " sparse && "
                                "printf 'middle' | dd status=none of=sparse bs=1 seek=100000000 conv=notrunc && "
                                "printf 'end' | dd status=none of=sparse bs=1 seek=" +
                                    std::to_string(kSize - 3) + " conv=notrunc && printf dense > dense"),
              0);
    WriteHarness h;
    const std::string archive = out / "sparse.tar";
    h.New(archive, {.directory = src.Path(), .format = IDC_WRITE_PAX});
    const auto written = StatPath(archive);
    ASSERT_TRUE(written);
    EXPECT_LT(written->size, 100000);
    ExpectPeersListQuietly(archive, false);
    ExpectCompareClean(src.Path(), archive);
    const auto expectSparseCopy = [&](const std::string& dir) {
        struct stat st{};
        ASSERT_EQ(::stat((dir + "/sparse").c_str(), &st), 0);
        EXPECT_EQ(st.st_size, kSize);
        EXPECT_LT(st.st_blocks, 1024);  // 512-byte blocks: under 512 KiB on the disk
        EXPECT_EQ(RunIn(dir, "cmp sparse " + Quote(src / "sparse")), 0);
        EXPECT_EQ(ReadFile(dir + "/dense"), "dense");
    };
    for (const char* peer : {"tar -xf ", "bsdtar -xf "}) {
        SCOPED_TRACE(peer);
        TempDir into;
        const Said extract = RunCapturing(into.Path(), peer + Quote(archive));
        EXPECT_EQ(extract.status, 0);
        EXPECT_EQ(extract.err, "");
        expectSparseCopy(into.Path());
    }
    TempDir into;
    h.ReadAllInto(into.Path());
    expectSparseCopy(into.Path());
}

// Ostrel's own pax archive, whose first member needed no pax header: once
// opened again it is pax by its later members, and a long name goes in.
TEST(AppendFormat, OwnPaxArchiveTakesLongNames)
{
    TempDir first, second, out;
    WriteFile(first / "a", "a");
    SetMtime(first / "a", 1234567890);  // whole seconds: no pax header
    WriteFile(first / "b", "b");        // a fraction of a second: a pax header
    ASSERT_EQ(::mkdir((second / "d").c_str(), 0755), 0);
    WriteFile(second / kName150, "long");
    const std::string archive = out / "own.tar";
    {
        WriteHarness h;
        h.New(archive, {.directory = first.Path(), .format = IDC_WRITE_PAX});
    }
    WriteHarness h;
    h.Open(archive);
    EXPECT_EQ(h.Doc().m_nArchiveType, ARCHIVE_PAX);
    h.Write({.directory = second.Path(), .append = true});
    ExpectPeersList(archive, "a\nb\nd/\n" + kName150 + "\n");
}

// Made as pax with members that needed no pax header: in the session that
// made it, the document still knows it for pax.
TEST(AppendFormat, PaxArchiveWithoutPaxHeadersStaysPaxInItsSession)
{
    TempDir first, second, out;
    WriteFile(first / "a", "a");
    SetMtime(first / "a", 1234567890);
    WriteFile(second / kName120, "x");
    const std::string archive = out / "plain.tar";
    WriteHarness h;
    h.New(archive, {.directory = first.Path(), .format = IDC_WRITE_PAX});
    EXPECT_EQ(ReadFile(archive).substr(156, 1), "0");  // no pax header
    h.Write({.directory = second.Path(), .append = true});
    ExpectPeersList(archive, "a\n" + kName120 + "\n");
}

// GNU tar's own archives take long names and link targets in its records;
// the Format buttons show the archive's format and take no other.
TEST(AppendFormat, GnuArchivesTakeLongNamesAndLinks)
{
    for (const char* format : {"gnu", "oldgnu"}) {
        SCOPED_TRACE(format);
        TempDir first, src, out;
        WriteFile(first / "old", "old");
        ASSERT_EQ(::mkdir((src / "d").c_str(), 0755), 0);
        WriteFile(src / kName150, "long");
        ASSERT_EQ(::symlink(kTarget120.c_str(), (src / "link").c_str()), 0);
        const std::string archive = out / "gnu.tar";
        ASSERT_EQ(RunIn(first.Path(), std::string("tar --format=") + format + " -cf " + Quote(archive) + " old"), 0);
        WriteHarness h;
        h.Open(archive);
        EXPECT_EQ(h.Doc().m_nArchiveType, ARCHIVE_GNU);
        h.platform.ExpectDialog(IDD_WRITE, [&](ScriptedDialog& d) {
            d.Type(IDC_WRITE_DIRECTORY, src.Path());
            d.Check(IDC_WRITE_APPEND);
            d.Press(IDC_WRITE_APPEND);
            EXPECT_FALSE(d.Enabled(IDC_WRITE_PAX));
            EXPECT_FALSE(d.Enabled(IDC_WRITE_CPIO));
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_WRITE_USTAR), 1);
            d.Press(IDOK);
        });
        h.app.DispatchCommand(ID_ACTIONS_WRITE);
        ExpectPeersList(archive, "old\nlink\nd/\n" + kName150 + "\n");
        const Said verbose = RunCapturing("/", "tar -tvf " + Quote(archive));
        EXPECT_NE(verbose.out.find("link -> " + kTarget120), std::string::npos) << verbose.out;
        ExpectCompareClean(src.Path(), archive, "--exclude=old ");
        // Nothing but GNU headers: its records, not pax ones.
        const Said pax = RunCapturing("/", "grep -c PaxHeaders " + Quote(archive));
        EXPECT_EQ(pax.out, "0\n");
    }
}

// The Format buttons follow the action: the archive's format, disabled,
// for Append; free again for Create.
TEST(AppendFormat, FormatButtonsShowTheArchivesFormatForAppend)
{
    TempDir src, out;
    WriteFile(src / "f", "f");
    const std::string archive = out / "a.cpio";
    WriteHarness h;
    h.New(archive, {.directory = src.Path(), .format = IDC_WRITE_CPIO});
    h.platform.ExpectDialog(IDD_WRITE, [&](ScriptedDialog& d) {
        for (int button : {IDC_WRITE_CPIO, IDC_WRITE_USTAR, IDC_WRITE_TAR, IDC_WRITE_PAX})
            EXPECT_TRUE(d.Enabled(button)) << button;
        d.Check(IDC_WRITE_PAX);
        d.Check(IDC_WRITE_APPEND);
        d.Press(IDC_WRITE_APPEND);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_WRITE_CPIO), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_WRITE_PAX), 0);
        for (int button : {IDC_WRITE_CPIO, IDC_WRITE_USTAR, IDC_WRITE_TAR, IDC_WRITE_PAX})
            EXPECT_FALSE(d.Enabled(button)) << button;
        d.Check(IDC_WRITE_CREATE);
        d.Press(IDC_WRITE_CREATE);
        for (int button : {IDC_WRITE_CPIO, IDC_WRITE_USTAR, IDC_WRITE_TAR, IDC_WRITE_PAX})
            EXPECT_TRUE(d.Enabled(button)) << button;
        d.Press(IDCANCEL);
    });
    h.app.DispatchCommand(ID_ACTIONS_WRITE);
}

}  // namespace
}  // namespace ostrel::test
