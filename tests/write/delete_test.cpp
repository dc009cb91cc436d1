// Delete: the archive written afresh without the selected members, in its
// own format and compression, read back by the peers with exactly the
// members that remain; a Delete that fails, is stopped or is declined
// leaves the archive byte for byte as it was, and nothing beside it.

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include <algorithm>

#include "archive/archive_format.h"
#include "resources/resources.h"
#include "resources/write_resources.h"
#include "support/scratch_disk.h"
#include "write/rewrite.h"
#include "write/write_harness.h"
#include "write/write_peers.h"

namespace ostrel::test {
namespace {

const std::string kLong(120, 'l');

struct Format {
    const char* what;
    const char* make;  // makes "archive" of the members in the folder "m", uncompressed
    bool cpio = false;
    bool longName = false;  // holds the member kLong
    int64_t blocking = 10240;  // that the peer pads the archive to
};

struct Packing {
    const char* what;
    const char* pack;    // from standard input to standard output
    const char* unpack;  // likewise
};

void PrintTo(const Format& f, std::ostream* out) { *out << f.what; }
void PrintTo(const Packing& p, std::ostream* out) { *out << p.what; }

const Format kFormats[] = {
    {"ustar", "tar --format=ustar -C m -cf archive a d c"},
    {"pax", "tar --format=pax -C m -cf archive a L d c", false, true},
    {"gnu", "tar --format=gnu -C m -cf archive a L d c", false, true},
    {"old tar", "tar --format=v7 -C m -cf archive a d c"},
    {"odc cpio", "(cd m && find a d c | cpio --quiet -o -H odc > ../archive)", true, false, 512},
};

const Packing kPackings[] = {
    {"plain", "cat", "cat"},
    {"gzip", "gzip -c", "gzip -dc"},
    {"bzip2", "bzip2 -c", "bzip2 -dc"},
    {"xz", "xz -c", "xz -dc"},
    {"zstd", "zstd -qc", "zstd -dqc"},
};

// The member names a peer lists, and the bytes of the files it extracts.
std::string PeerSees(const std::string& archive, const Format& format, const Packing& packing)
{
    TempDir out;
    const std::string unpacked = std::string(packing.unpack) + " < " + Quote(archive);
    const std::string extract = format.cpio ? unpacked + " | cpio --quiet -id"
                                            : unpacked + " | tar -xf -";
    const std::string list = format.cpio ? unpacked + " | cpio --quiet -it" : "tar -tf " + Quote(archive);
    const Said listed = RunCapturing("/", list);
    EXPECT_EQ(listed.status, 0) << listed.err;
    const Said bsd = RunCapturing("/", "bsdtar -tf " + Quote(archive));
    EXPECT_EQ(bsd.out, listed.out) << "bsdtar";
    EXPECT_EQ(RunIn(out.Path(), extract), 0);
    std::string seen = listed.out + "--\n";
    for (const char* name : {"a", "c", "d/x"})
        if (PathExists(out / name))
            seen += std::string(name) + ": " + ReadFile(out / name) + "\n";
    if (PathExists(out / kLong))
        seen += "long: " + ReadFile(out / kLong) + "\n";
    return seen;
}

// Selects the lines of these names and deletes them, agreeing.
void Delete(WriteHarness& h, const std::vector<std::string>& names, int members)
{
    const std::vector<std::string> shown = h.Names();
    for (const std::string& name : names) {
        const auto at = std::find(shown.begin(), shown.end(), name);
        ASSERT_NE(at, shown.end()) << name;
        h.form.m_listBox.SetSel(static_cast<int>(at - shown.begin()), true);
    }
    ASSERT_TRUE(h.Enabled(ID_ACTIONS_DELETE));
    h.platform.ExpectMessage(msg::DeleteMembers(members, h.Doc().m_strArchive), IDYES);
    h.app.DispatchCommand(ID_ACTIONS_DELETE);
}

class DeleteEachForm : public ::testing::TestWithParam<std::tuple<Format, Packing>> {};

TEST_P(DeleteEachForm, LeavesExactlyTheOtherMembers)
{
    const auto& [format, packing] = GetParam();
    TempDir dir;
    ::mkdir((dir / "m").c_str(), 0755);
    ::mkdir((dir / "m/d").c_str(), 0755);
    WriteFile(dir / "m/a", "first member");
    WriteFile(dir / "m/d/x", std::string(3000, 'x'));
    WriteFile(dir / "m/c", "last member");
    WriteFile(dir / ("m/" + kLong), "a long name");
    std::string make = format.make;
    if (make.find(" L ") != std::string::npos)
        make.replace(make.find(" L "), 3, " " + kLong + " ");
    ASSERT_EQ(RunIn(dir.Path(), make + " && " + packing.pack + " < archive > packed && mv packed archive"), 0);
    const std::string archive = dir / "archive";

    WriteHarness h;
    h.Doc().m_bVerbose = 0;
    h.Open(archive);
    EXPECT_FALSE(h.Enabled(ID_ACTIONS_DELETE)) << "nothing selected";

    // A directory's line takes what lies below it.
    Delete(h, {format.cpio ? "d" : "d/"}, 2);
    std::vector<std::string> left = {"a", "c"};
    if (format.longName)
        left.insert(left.begin() + 1, kLong);
    EXPECT_EQ(h.Names(), left);
    std::string expected = "a\n" + std::string(format.longName ? kLong + "\n" : "") + "c\n--\n" +
                           "a: first member\nc: last member\n" +
                           (format.longName ? "long: a long name\n" : "");
    EXPECT_EQ(PeerSees(archive, format, packing), expected);

    // A long name's records go with their member.
    if (format.longName) {
        Delete(h, {kLong}, 1);
        EXPECT_EQ(h.Names(), (std::vector<std::string>{"a", "c"}));
        EXPECT_EQ(PeerSees(archive, format, packing), "a\nc\n--\na: first member\nc: last member\n");
    }

    // Every member: an empty archive, padded as the peer padded it.
    Delete(h, {"a", "c"}, 2);
    EXPECT_TRUE(h.Lines().empty());
    EXPECT_EQ(PeerSees(archive, format, packing), "--\n");
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"archive", "m"})) << "nothing beside it";
    const Said unpacked = RunCapturing("/", std::string(packing.unpack) + " < " + Quote(archive) + " | wc -c");
    EXPECT_EQ(std::stoll(unpacked.out) % format.blocking, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DeleteEachForm, ::testing::Combine(::testing::ValuesIn(kFormats), ::testing::ValuesIn(kPackings)),
    [](const auto& info) {
        std::string name = std::string(std::get<0>(info.param).what) + "_" + std::get<1>(info.param).what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// An archive this program wrote ends at its end records, and stays so.
TEST(Delete, AnArchiveWithoutPaddingStaysWithout)
{
    TempDir src, out;
    WriteFile(src / "a", "a");
    WriteFile(src / "b", "b");
    for (int format : {IDC_WRITE_USTAR, IDC_WRITE_CPIO}) {
        WriteHarness h;
        h.Doc().m_bVerbose = 0;
        const std::string archive = out / (format == IDC_WRITE_CPIO ? "a.cpio" : "a.tar");
        h.New(archive, {.directory = src.Path(), .format = format});
        ASSERT_EQ(h.Names(), (std::vector<std::string>{"a", "b"}));
        Delete(h, {"a"}, 1);
        EXPECT_EQ(h.Names(), std::vector<std::string>{"b"});
        const std::string bytes = ReadFile(archive);
        const std::string records = FindFormat(h.Doc().m_nArchiveType)->endRecords();
        ASSERT_GT(bytes.size(), records.size());
        EXPECT_EQ(bytes.substr(bytes.size() - records.size()), records);
        EXPECT_EQ(bytes.size(), format == IDC_WRITE_CPIO ? 76 + 2 + 1 + 87 : 512 + 512 + 1024);
    }
}

// The record size the peers padded to, that a Delete keeps.
TEST(Delete, PaddedRecordSizeIsTheWritersBlocking)
{
    const struct {
        int64_t end, records, length, want;
    } cases[] = {
        {2048, 1024, 10240, 10240},   // GNU tar's and bsdtar's default
        {6144, 1024, 10240, 10240},   // 5120 would fit too: the usual size first
        {15000, 1024, 20480, 10240},  // two records
        {2048, 1024, 3072, 0},        // ends at its end records: this program's
        {2048, 1024, 2560, 0},        // ends before them
        {400, 87, 512, 512},          // GNU cpio
        {3000, 87, 5120, 5120},       // cpio -B
        {1536, 1024, 3584, 3584},     // tar -b 7
        {0, 1024, 2 << 20, 0},        // zeros far past any blocking
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaddedRecordSize(c.end, c.records, c.length), c.want)
            << c.end << " " << c.records << " " << c.length;
}

// pax global records hold for every member after them: they stay when the
// member they stand before goes.
TEST(Delete, KeepsTheGlobalRecordsOfAMemberThatGoes)
{
    TempDir dir;
    WriteFile(dir / "a", "a");
    WriteFile(dir / "b", "b");
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=pax --pax-option=comment=kept -cf g.tar a b && rm a b"), 0);
    WriteHarness h;
    h.Doc().m_bVerbose = 0;
    h.Open(dir / "g.tar");
    Delete(h, {"a"}, 1);
    EXPECT_EQ(h.Names(), std::vector<std::string>{"b"});
    const std::string bytes = ReadFile(dir / "g.tar");
    ASSERT_GT(bytes.size(), 1024u);
    EXPECT_EQ(bytes[156], 'g') << "the global header first";
    EXPECT_NE(bytes.substr(512, 512).find("comment=kept"), std::string::npos);
    const Said listed = RunCapturing(dir.Path(), "tar -tf g.tar");
    EXPECT_EQ(listed.out, "b\n") << listed.err;
    EXPECT_EQ(RunIn(dir.Path(), "tar -xf g.tar"), 0);
    EXPECT_EQ(ReadFile(dir / "b"), "b");
}

// A listing that stopped does not tell where every member begins: Delete,
// and Append to a compressed archive, refuse and change nothing.
TEST(Delete, AStoppedListingIsNoIndexToRewriteFrom)
{
    TempDir dir, src;
    WriteFile(dir / "a", "a");
    WriteFile(dir / "b", "b");
    WriteFile(src / "new", "new");
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -czf a.tar.gz a b && rm a b"), 0);
    const std::string archive = dir / "a.tar.gz";
    const std::string before = ReadFile(archive);
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "delete");
        WriteHarness h;
        h.platform.m_onProgress = [&](int64_t, int64_t) { h.platform.PressCancel(); };
        h.Open(archive);
        h.platform.m_onProgress = nullptr;
        ASSERT_EQ(h.Lines().size(), 1u);
        if (append) {
            h.platform.ExpectMessage(msg::WithPath(msg::kAppendUnsound, archive));
            h.Write({.directory = src.Path(), .append = true});
        } else {
            h.form.m_listBox.SetSel(0, true);
            h.platform.ExpectMessage(msg::DeleteMembers(1, archive), IDYES);
            h.platform.ExpectMessage(msg::WithPath(msg::kDeleteUnsound, archive));
            h.app.DispatchCommand(ID_ACTIONS_DELETE);
        }
        EXPECT_EQ(ReadFile(archive), before);
        EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"a.tar.gz"});
    }
}

TEST(Delete, IsOnlyForFormatsThatAreWritten)
{
    TempDir dir;
    WriteFile(dir / "a", "a");
    ASSERT_EQ(RunIn(dir.Path(), "echo a | cpio --quiet -o -H newc > archive"), 0);
    WriteHarness h;
    h.Open(dir / "archive");
    h.form.m_listBox.SetSel(0, true);
    EXPECT_FALSE(h.Enabled(ID_ACTIONS_DELETE));
}

// What a Delete that does not happen leaves: the archive byte for byte,
// its listing, and nothing beside it.
struct Untouched {
    const char* what;
    const char* pack;
    std::function<void(WriteHarness&, const std::string& archive)> act;
};

void PrintTo(const Untouched& c, std::ostream* out) { *out << c.what; }

class DeleteUntouched : public ::testing::TestWithParam<Untouched> {};

TEST_P(DeleteUntouched, LeavesTheArchiveAsItWas)
{
    const Untouched& c = GetParam();
    TempDir dir;
    WriteFile(dir / "a", std::string(5000, 'a'));
    WriteFile(dir / "b", "b");
    ASSERT_EQ(RunIn(dir.Path(), std::string("tar --format=ustar -cf - a b | ") + c.pack +
                                    " > archive && rm a b"),
              0);
    const std::string archive = dir / "archive";
    const std::string before = ReadFile(archive);
    WriteHarness h;
    h.Doc().m_bVerbose = 0;
    h.Open(archive);
    h.form.m_listBox.SetSel(1, true);
    c.act(h, archive);
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(h.Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"archive"});
    EXPECT_FALSE(h.platform.CancelRequested());
}

void Declined(WriteHarness& h, const std::string& archive)
{
    h.platform.ExpectMessage(msg::DeleteMembers(1, archive), IDNO);
    h.app.DispatchCommand(ID_ACTIONS_DELETE);
    ASSERT_EQ(h.platform.m_messageTypes.size(), 1u);
    EXPECT_EQ(h.platform.m_messageTypes[0], MsgType::YesNoDefaultNo);
}

void Stopped(WriteHarness& h, const std::string& archive)
{
    h.platform.m_onProgress = [&](int64_t, int64_t) { h.platform.PressCancel(); };
    h.platform.ExpectMessage(msg::DeleteMembers(1, archive), IDYES);
    h.app.DispatchCommand(ID_ACTIONS_DELETE);
    EXPECT_EQ(h.platform.m_statusTexts.back(), msg::kDeleteStopped);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteUntouched,
                         ::testing::Values(Untouched{"Declined", "cat", Declined},
                                           Untouched{"StoppedPlain", "cat", Stopped},
                                           Untouched{"StoppedGzip", "gzip -c", Stopped},
                                           Untouched{"StoppedZstd", "zstd -qc", Stopped}),
                         [](const auto& info) { return std::string(info.param.what); });

// A disk that cannot take the new archive: one message, and the archive as
// it was with nothing beside it.
TEST(DeleteFault, LeavesTheArchiveAsItWas)
{
    const struct {
        const char* what;
        bool readOnly;
        std::string message;  // with %s for the archive's path, wherever it stands
    } cases[] = {
        {"full", false, msg::ErrorWritingArchive("%s", "No space left on device")},
        {"read-only", true, msg::CantCreate("%s", EROFS)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDisk disk("size=1m");
        if (!disk.Mounted()) {
            GTEST_SKIP() << disk.Error();
        }
        const std::string archive = disk / "a.tar";
        // Random bytes: the copy does not fit beside the archive.
        TempDir src;
        ASSERT_EQ(RunIn(src.Path(), "head -c 700000 /dev/urandom > big && echo b > b && "
                                    "tar --format=ustar -cf " + Quote(archive) + " big b"),
                  0);
        const std::string before = ReadFile(archive);
        if (c.readOnly) {
            ASSERT_TRUE(disk.SetReadOnly(true));
        }
        WriteHarness h;
        h.Doc().m_bVerbose = 0;
        h.Open(archive);
        h.form.m_listBox.SetSel(1, true);
        h.platform.ExpectMessage(msg::DeleteMembers(1, archive), IDYES);
        h.platform.ExpectMessage(msg::WithPath(msg::WithPath(c.message, archive), archive));
        h.app.DispatchCommand(ID_ACTIONS_DELETE);
        EXPECT_EQ(ReadFile(archive), before);
        EXPECT_EQ(h.Names(), (std::vector<std::string>{"big", "b"}));
        EXPECT_EQ(Entries(disk.Path()), std::vector<std::string>{"a.tar"});
    }
}

// A Delete killed midway leaves its temporary file, which the next open
// clears, as a killed Create's.
TEST(DeleteFault, AKilledDeletesFileGoesOnTheNextOpen)
{
    TempDir dir;
    WriteFile(dir / "a", "a");
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf archive a && rm a"), 0);
    // What mkostemp makes beside the archive.
    WriteFile(dir / ".archive.ostrel-Ab12Cd", "half a new archive");
    WriteHarness h;
    h.Open(dir / "archive");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"archive"});
}

}  // namespace
}  // namespace ostrel::test
