// Archives as the tools write them today: GNU tar's gnu and pax formats,
// bsdtar's pax and newc, GNU cpio's newc and crc, and Python's tarfile, with
// long names, a long link target and a sparse file of 8 GiB + 1, each plain
// and compressed by gzip, bzip2, xz and zstd. Ostrel's listing must show the
// members that the peer's own verbose listing shows, by name and size, and
// extraction with long names kept must give the files and directories that
// went in, the sparse file with its holes.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_services.h"
#include "resources/read_resources.h"
#include "resources/resources.h"
#include "support/app_harness.h"
#include "support/archive_bytes.h"
#include "support/extension_bytes.h"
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

// What a file holds: its size and a hash of its bytes, or for a large one
// the bytes that are not zero, with their offsets, found through its data
// regions.
std::string Contents(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "missing";
    if (st.st_size < (1 << 20)) {
        const std::string bytes = ReadFile(path);
        return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
    }
    std::ostringstream out;
    out << "size " << st.st_size;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    for (off_t data = ::lseek(fd, 0, SEEK_DATA); data >= 0; data = ::lseek(fd, data, SEEK_DATA)) {
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        std::string bytes(static_cast<size_t>(hole - data), '\0');
        EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), data), static_cast<ssize_t>(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != '\0')
                out << " " << (data + static_cast<off_t>(i)) << ":" << bytes[i];
        data = hole;
    }
    ::close(fd);
    return out.str();
}

// The regular files and directories below `root`, of the top entries named;
// links are left out, as extraction writes none.
std::map<std::string, std::string> Tree(const std::string& root, const std::vector<std::string>& tops)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (const std::string& top : tops) {
        const fs::path start = fs::path(root) / top;
        if (fs::is_symlink(start) || !fs::exists(start))
            continue;
        if (!fs::is_directory(start)) {
            tree[top] = Contents(start.string());
            continue;
        }
        tree[top + "/"] = "";
        for (const auto& entry : fs::recursive_directory_iterator(start)) {
            const std::string name = fs::relative(entry.path(), root).string();
            if (entry.is_symlink())
                continue;
            if (entry.is_directory())
                tree[name + "/"] = "";
            else
                tree[name] = Contents(entry.path().string());
        }
    }
    return tree;
}

int64_t AllocatedBytes(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_blocks) * 512 : -1;
}

void ExtractAll(AppHarness& h, const std::string& target)
{
    h.platform.ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        d.Type(IDC_DIRECTORY, target);
        d.Check(IDC_ALL_FILES);
        d.Check(IDC_KEEP_LONG_NAMES, 1);
        d.Press(IDOK);
    });
    h.app.DispatchCommand(ID_ACTIONS_READ);
}

struct Peer {
    const char* what;
    std::string command;  // makes "out" in the tree's directory
    bool cpio;            // listed by bsdtar; no sparse file or link
    std::vector<std::string> tops;  // what the archive holds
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
            "mkdir -p long150 " + Quote("long300/" + std::string(200, 'm')) + " d/emptydir && "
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

        CurrentDirSaver saved;  // Read leaves the target current
        AppHarness h;
        ASSERT_TRUE(h.app.OpenDocumentFile(archive));
        EXPECT_EQ(OstrelEntries(h.Lines()), want);
        // pax when a member comes with a pax extended header; gnu for
        // GNU tar's own headers.
        const bool pax = std::string_view(peer.what).ends_with("pax");
        const bool gnu = std::string_view(peer.what).find("_gnu") != std::string_view::npos;
        EXPECT_EQ(h.Doc().m_nArchiveType, peer.cpio ? ARCHIVE_NEWC
                                          : pax     ? ARCHIVE_PAX
                                          : gnu     ? ARCHIVE_GNU
                                                    : ARCHIVE_USTAR);

        ::mkdir((work / "target").c_str(), 0755);
        ExtractAll(h, work / "target");
        EXPECT_EQ(Tree(work / "target", peer.tops), Tree(tree, peer.tops));
        if (std::find(peer.tops.begin(), peer.tops.end(), "sparse") != peer.tops.end()) {
            EXPECT_LT(AllocatedBytes(work / "target/sparse"), 1 << 20) << "the holes are kept";
        }
    }
}

const std::string kGnuTar = "tar -S -cf out d long150 long300 lnk sparse ";
const std::vector<std::string> kAll = {"d", "long150", "long300", "lnk", "sparse"};
const std::vector<std::string> kDirs = {"d", "long150", "long300"};
const std::string kPython =
    "python3 -c 'import sys, tarfile\n"
    "with tarfile.open(\"out\", \"w\", format=getattr(tarfile, sys.argv[1])) as t:\n"
    "    for name in sys.argv[2:]: t.add(name)' ";

INSTANTIATE_TEST_SUITE_P(
    Peers, TodaysArchives,
    ::testing::Values(
        Peer{"gnu_tar_gnu", kGnuTar + "--format=gnu", false, kAll},
        Peer{"gnu_tar_pax", kGnuTar + "--format=pax", false, kAll},
        Peer{"gnu_tar_gnu_incremental", "tar --format=gnu -G -cf out d long150", false, {"d", "long150"}},
        Peer{"bsdtar_pax", "bsdtar --format=pax -cf out d long150 long300 lnk sparse", false, kAll},
        Peer{"bsdtar_newc", "bsdtar --format=newc -cf out d long150 long300", true, kDirs},
        Peer{"gnu_cpio_newc", "cpio --quiet -o -H newc < cpio.list > out", true, kDirs},
        Peer{"gnu_cpio_crc", "cpio --quiet -o -H crc < cpio.list > out", true, kDirs},
        Peer{"python_pax", kPython + "PAX_FORMAT d long150 long300 lnk", false, kDirs},
        Peer{"python_gnu", kPython + "GNU_FORMAT d long150 long300 lnk", false, kDirs}),
    [](const auto& info) { return std::string(info.param.what); });


// Archives that hold more than any one member's names and numbers, as
// writers make them: pax comments of a megabyte each, which nothing keeps,
// and a sparse map of a million regions, as GNU tar's posix format keeps
// it. Each lists as GNU tar lists it; a map of more regions than the bound
// is refused.
TEST(TodaysArchivesBounds, LargeRecordsListAsGnuTarListsThem)
{
    constexpr int kRegions = 1'000'000;
    // Regions of one byte, a byte apart: the data is one byte a region.
    std::string mapLines = std::to_string(kRegions) + "\n";
    for (int i = 0; i < kRegions; ++i)
        mapLines += std::to_string(2 * i) + "\n1\n";
    std::string mapRecords = mapLines;
    mapRecords.resize((mapRecords.size() + 511) / 512 * 512, '\0');
    const std::string data(kRegions, 'd');
    const std::string realSize = std::to_string(2 * kRegions - 1);
    std::string comments;
    for (int i = 0; i < 8; ++i)
        comments += PaxRecord("comment", std::string(1 << 20, 'c'));
    const struct {
        const char* what;
        std::string bytes;
    } listed[] = {
        {"pax comments of 1 MiB each, 8 MiB together",
         TarExtension('x', comments + PaxRecord("path", "commented")) + TarMember("plain", "data") +
             TarMember("after", "more")},
        {"a sparse map of a million regions in the data (1.0)",
         TarExtension('x', PaxRecord("GNU.sparse.major", "1") + PaxRecord("GNU.sparse.minor", "0") +
                               PaxRecord("GNU.sparse.name", "s10") + PaxRecord("GNU.sparse.realsize", realSize)) +
             TarMember("GNUSparseFile.0/s10", mapRecords + data) + TarMember("after", "more")},
    };
    TempDir dir;
    for (const auto& c : listed) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "archive.tar", c.bytes + std::string(1024, '\0'));
        const std::vector<Entry> want = PeerEntries(Capture(dir.Path(), "tar -tvf archive.tar"), false);
        ASSERT_EQ(want.size(), 2u);
        AppHarness h;
        ASSERT_TRUE(h.app.OpenDocumentFile(dir / "archive.tar"));
        EXPECT_EQ(OstrelEntries(h.Lines()), want);
    }
    // One region past the bound, as the map's count says it.
    std::string past = std::to_string((int64_t{1} << 24) + 1) + "\n0\n1\n";
    past.resize(512, '\0');
    WriteFile(dir / "past.tar",
              TarExtension('x', PaxRecord("GNU.sparse.major", "1") + PaxRecord("GNU.sparse.minor", "0") +
                                    PaxRecord("GNU.sparse.name", "s") + PaxRecord("GNU.sparse.realsize", "1")) +
                  TarMember("GNUSparseFile.0/s", past + "d") + std::string(1024, '\0'));
    AppHarness h;
    h.platform.ExpectMessage(msg::CorruptArchive(dir / "past.tar", 0));
    ASSERT_TRUE(h.app.OpenDocumentFile(dir / "past.tar"));
    EXPECT_TRUE(h.Lines().empty());
}

struct HostileCase {
    const char* what;
    std::string command;  // makes "archive" beside the files a.txt, b.txt and c.txt
    std::string message;  // the one message shown
    bool opens;           // whether Open takes the file
};

// Each hostile form gives one clear message, and nothing else goes wrong.
TEST(TodaysArchivesHostile, EachFormGivesOneClearMessage)
{
    // Hand-made bytes are put in place by a copy.
    TempDir dir;
    const auto bytesFile = [&](const char* name, const std::string& bytes) {
        WriteFile(dir / name, bytes);
        return std::string("cp ") + name + " archive";
    };
    std::string allBits = TarMember("neg", "");
    allBits.replace(124, 12, std::string(12, '\xff'));
    allBits = SealTar(allBits.substr(0, 512));
    const HostileCase cases[] = {
        {"a pax record length past its header",
         bytesFile("pastheader", TarExtension('x', "99 path=x\n") + TarMember("a", "") + kTarEnd),
         msg::CorruptArchive(dir / "archive", 0), true},
        {"a base-256 size with all bits set", bytesFile("allbits", allBits + kTarEnd),
         msg::CorruptArchive(dir / "archive", 0), true},
        {"a newc name size of 0",
         bytesFile("namesize0", NewcMember("a", "", "070701", "", "00000000") + kNewcTrailer),
         msg::CorruptArchive(dir / "archive", 0), true},
        // Cut inside c.txt's data, as a plain archive cut there is told.
        {"a gzip stream cut in the middle",
         "tar -cf - a.txt b.txt c.txt | gzip -c > whole && head -c $(($(stat -c %s whole) / 2)) whole > archive",
         msg::kCutShortAfter + "3", true},
        // Blocks of 1 MiB put the frame's end, and its checksum, far past
        // the archive's end records.
        {"a zstd frame with a wrong checksum",
         "tar -b 2048 -cf - a.txt b.txt c.txt | zstd -q --check -c > whole && "
         "python3 -c 'import sys; d = bytearray(open(\"whole\", \"rb\").read()); d[-1] ^= 1; "
         "open(\"archive\", \"wb\").write(d)'",
         msg::CorruptArchive(dir / "archive", 3), true},
        {"a gzip file holding random bytes", "head -c 100000 /dev/urandom | gzip -c > archive",
         msg::InArchive(msg::kUnknownArchiveType, dir / "archive", msg::kNoKnownHeader), false},
        {"random bytes after a gzip magic", "{ printf '\\037\\213\\010'; head -c 5000 /dev/urandom; } > archive",
         msg::InArchive(msg::kUnknownArchiveType, dir / "archive", msg::kCompressedDataDamaged), false},
        {"an empty gzip stream", "gzip -c < /dev/null > archive",
         msg::InArchive(msg::kCantReadArchive, dir / "archive", msg::kTooShortForArchive), false},
    };
    WriteFile(dir / "a.txt", std::string(300000, 'a'));
    WriteFile(dir / "b.txt", "bee\n");
    ASSERT_EQ(RunIn(dir.Path(), "head -c 300000 /dev/urandom > c.txt"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(RunIn(dir.Path(), c.command), 0) << c.command;
        AppHarness h;
        h.platform.ExpectMessage(c.message);
        EXPECT_EQ(h.app.OpenDocumentFile(dir / "archive"), c.opens);
        EXPECT_EQ(h.platform.m_messages.size(), 1u);
    }
}

// "070702" data that does not match its checksum is told once the file is
// written; the file stays as the archive gave it and the run goes on.
TEST(TodaysArchivesHostile, ACpioChecksumThatFailsIsToldAndTheRunGoesOn)
{
    TempDir dir;
    WriteFile(dir / "first", "first file");
    WriteFile(dir / "second", "second file");
    ASSERT_EQ(RunIn(dir.Path(), "printf 'first\\nsecond\\n' | cpio --quiet -o -H crc > archive"), 0);
    std::string bytes = ReadFile(dir / "archive");
    const size_t data = bytes.find("first file");
    ASSERT_NE(data, std::string::npos);
    bytes[data] = 'F';
    WriteFile(dir / "archive", bytes);

    CurrentDirSaver saved;
    AppHarness h;
    ASSERT_TRUE(h.app.OpenDocumentFile(dir / "archive"));
    ::mkdir((dir / "target").c_str(), 0755);
    h.platform.ExpectMessage("first" + msg::kDataChecksumError);
    ExtractAll(h, dir / "target");
    EXPECT_EQ(ReadFile(dir / "target/first"), "First file");
    EXPECT_EQ(ReadFile(dir / "target/second"), "second file");
}

}  // namespace
}  // namespace ostrel::test
