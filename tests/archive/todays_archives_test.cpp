// Archives as the tools write them today: GNU tar's gnu and pax formats,
// bsdtar's pax and newc, GNU cpio's newc and crc, and Python's tarfile, with
// long names, a long link target and a sparse file of 8 GiB + 1, each plain
// and compressed by gzip, bzip2, xz and zstd. Ostrel's listing must show the
// members that the peer's own verbose listing shows, by name and size.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/resources.h"
#include "support/app_harness.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

struct Entry {
    std::string name;
    std::string size;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e) { return out << e.name << " " << e.size; }

// The peers' verbose lines: GNU tar's "mode owner/group size date time
// name", bsdtar's "mode links owner group size month day time name"; a
// link's " -> target" is not part of the name.
std::vector<Entry> PeerEntries(const std::string& listing, bool bsdtar)
{
    std::vector<Entry> entries;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<std::string> fields;
        for (std::string field; in >> field;)
            fields.push_back(field);
        const size_t sizeAt = bsdtar ? 4 : 2, nameAt = bsdtar ? 8 : 5;
        if (fields.size() > nameAt)
            entries.push_back({fields[nameAt], fields[sizeAt]});
    }
    return entries;
}

// Ostrel's verbose lines: mode, links, uid, gid, size, date, time, name.
std::vector<Entry> OstrelEntries(const std::vector<std::string>& lines)
{
    std::vector<Entry> entries;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string mode, links, uid, gid, size, date, time, name;
        in >> mode >> links >> uid >> gid >> size >> date >> time >> name;
        entries.push_back({name, size});
    }
    return entries;
}

std::string Capture(const std::string& dir, const std::string& command)
{
    const std::string out = dir + "/listing.txt";
    EXPECT_EQ(RunIn(dir, command + " > " + Quote(out)), 0) << command;
    return ReadFile(out);
}

struct Peer {
    const char* what;
    std::string command;  // makes "out" in the tree's directory
    bool cpio;            // listed by bsdtar; no sparse file or link
};

void PrintTo(const Peer& peer, std::ostream* out) { *out << peer.what; }

// 150 and 300 bytes, each component within a file name's limit.
const std::string kName150 = "long150/" + std::string(142, 'n');
const std::string kName300 = "long300/" + std::string(200, 'm') + "/" + std::string(91, 'k');
const std::string kLinkTarget(120, 't');
constexpr int64_t kSparseSize = (int64_t{8} << 30) + 1;

// The tree every peer archives, made once.
class TodaysArchives : public ::testing::TestWithParam<Peer> {
protected:
    static void SetUpTestSuite()
    {
        s_tree = new TempDir;
        const TempDir& t = *s_tree;
        const std::string setup =
            "mkdir -p long150 " + Quote("long300/" + std::string(200, 'm')) + " d && "
            "printf 'hello\\n' > d/small.txt && : > d/empty && "
            "printf 'one hundred and fifty\\n' > " + Quote(kName150) + " && "
            "head -c 70000 /dev/urandom > " + Quote(kName300) + " && "
            "ln -s " + kLinkTarget + " lnk && "
            "truncate -s " + std::to_string(kSparseSize) + " sparse && "
            "printf 'data' | dd of=sparse bs=1 seek=1000000 conv=notrunc && "
            "printf 'end' | dd of=sparse bs=1 seek=" + std::to_string(kSparseSize - 3) + " conv=notrunc && "
            "find d long150 long300 -print > cpio.list";
        ASSERT_EQ(RunIn(t.Path(), setup), 0);
    }
    static void TearDownTestSuite()
    {
        delete s_tree;
        s_tree = nullptr;
    }
    static TempDir* s_tree;
};

TempDir* TodaysArchives::s_tree = nullptr;

const char* const kCompressors[] = {"", "gzip", "bzip2", "xz", "zstd -q"};

TEST_P(TodaysArchives, ListTheMembersThePeerListsPlainAndCompressed)
{
    const Peer& peer = GetParam();
    const std::string& tree = s_tree->Path();
    ASSERT_EQ(RunIn(tree, "rm -f out && " + peer.command), 0) << peer.command;
    for (const char* compressor : kCompressors) {
        SCOPED_TRACE(*compressor ? compressor : "plain");
        TempDir work;
        const std::string archive = work / "archive";
        ASSERT_EQ(RunIn(tree, std::string(*compressor ? compressor : "cat") + " < out > " + Quote(archive)), 0);
        const std::string listing =
            Capture(work.Path(), (peer.cpio ? "bsdtar -tvf " : "tar -tvf ") + Quote(archive));
        const std::vector<Entry> want = PeerEntries(listing, peer.cpio);
        ASSERT_FALSE(want.empty());

        AppHarness h;
        ASSERT_TRUE(h.app.OpenDocumentFile(archive));
        EXPECT_EQ(OstrelEntries(h.Lines()), want);
        EXPECT_EQ(h.Doc().m_nArchiveType, peer.cpio ? ARCHIVE_NEWC : ARCHIVE_USTAR);
    }
}

const std::string kGnuTar = "tar -S -cf out d long150 long300 lnk sparse ";
const std::string kPython =
    "python3 -c 'import sys, tarfile\n"
    "with tarfile.open(\"out\", \"w\", format=getattr(tarfile, sys.argv[1])) as t:\n"
    "    for name in sys.argv[2:]: t.add(name)' ";

INSTANTIATE_TEST_SUITE_P(
    Peers, TodaysArchives,
    ::testing::Values(
        Peer{"gnu_tar_gnu", kGnuTar + "--format=gnu", false},
        Peer{"gnu_tar_pax", kGnuTar + "--format=pax", false},
        Peer{"gnu_tar_gnu_incremental", "tar --format=gnu -G -cf out d long150", false},
        Peer{"bsdtar_pax", "bsdtar --format=pax -cf out d long150 long300 lnk sparse", false},
        Peer{"bsdtar_newc", "bsdtar --format=newc -cf out d long150 long300", true},
        Peer{"gnu_cpio_newc", "cpio --quiet -o -H newc < cpio.list > out", true},
        Peer{"gnu_cpio_crc", "cpio --quiet -o -H crc < cpio.list > out", true},
        Peer{"python_pax", kPython + "PAX_FORMAT d long150 long300 lnk", false},
        Peer{"python_gnu", kPython + "GNU_FORMAT d long150 long300 lnk", false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace ostrel::test
