// Listing hostile and cut archives: every file gives a clean partial listing
// or the corrupt-archive message, never a crash, a hang or an overrun.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "resources/resources.h"
#include "support/app_harness.h"
#include "support/archive_bytes.h"
#include "support/extension_bytes.h"
#include "support/fixtures.h"
#include "support/time_zone.h"

namespace ostrel::test {
namespace {

struct HostileCase {
    const char* what;
    int16_t type;
    std::string bytes;
    std::vector<std::string> lines;  // short form
    std::string message;             // empty: ends quietly
};

// A header that other tars would write: its checksum matches.
std::string Sealed(const std::string& name, const std::string& size, char type = '0')
{
    return SealTar(TarHeader(name, size, type));
}

std::vector<HostileCase> HostileCases()
{
    const std::string one = Sealed("one", "00000000005 ") + TarData(5);
    return {
        {"tar: sound", ARCHIVE_USTAR, one + kTarEnd, {"one"}, ""},
        {"tar: no end records", ARCHIVE_USTAR, one, {"one"}, ""},
        {"tar: cut inside the second header", ARCHIVE_USTAR, one + Sealed("two", "0").substr(0, 300),
         {"one"}, msg::kCutShortAfter + "1"},
        {"tar: garbage size reads as nothing", ARCHIVE_USTAR,
         Sealed("g", "zz!") + Sealed("h", "0") + kTarEnd, {"g", "h"}, ""},
        {"tar: size claiming 8 GiB", ARCHIVE_USTAR, Sealed("big", "77777777777 ") + TarData(100),
         {"big"}, msg::kCutShortAfter + "1"},
        {"tar: size digits to the field's end", ARCHIVE_USTAR,
         Sealed("full", "000000000001") + TarData(1) + Sealed("next", "0") + kTarEnd,
         {"full", "next"}, ""},
        {"tar: negative size", ARCHIVE_USTAR, one + Sealed("neg", "-1000") + kTarEnd, {"one"},
         msg::kCorruptArchive},
        {"tar: zero first byte ends it", ARCHIVE_USTAR,
         one + std::string(1, '\0') + Sealed("x", "0").substr(1) + one, {"one"}, ""},
        {"tar: a link's size carries no data", ARCHIVE_USTAR,
         Sealed("link", "00000001000 ", '2') + one + kTarEnd, {"link", "one"}, ""},
        {"tar: name of 100 bytes without NUL", ARCHIVE_USTAR,
         Sealed(std::string(100, 'N'), "0") + kTarEnd, {std::string(100, 'N')}, ""},
        {"cpio: sound", ARCHIVE_CPIO, CpioMember("a", "xyz") + kCpioTrailer, {"a"}, ""},
        {"cpio: no trailer", ARCHIVE_CPIO, CpioMember("a", "xyz") + CpioMember("b", ""),
         {"a", "b"}, ""},
        {"cpio: header cut short", ARCHIVE_CPIO, CpioMember("a", "") + CpioHeader("000002", "0"),
         {"a"}, msg::kCutShortAfter + "1"},
        {"cpio: name cut short", ARCHIVE_CPIO, CpioMember("a", "") + CpioHeader("000010", "00000000000") + "ab",
         {"a"}, msg::kCorruptArchive},
        {"cpio: name size 0", ARCHIVE_CPIO, CpioHeader("000000", "00000000000") + kCpioTrailer, {},
         msg::kCorruptArchive},
        {"cpio: name size past the end", ARCHIVE_CPIO, CpioHeader("777777", "00000000000") + "abc",
         {}, msg::kCorruptArchive},
        {"cpio: negative file size", ARCHIVE_CPIO,
         CpioMember("a", "") + CpioHeader("000002", "-0000000001") + "b" + '\0' + kCpioTrailer, {"a"},
         msg::kCorruptArchive},
        {"cpio: garbage everywhere", ARCHIVE_CPIO, std::string(76, 'z') + kCpioTrailer, {},
         msg::kCorruptArchive},
        {"cpio: name without its NUL", ARCHIVE_CPIO, CpioHeader("000003", "00000000000") + "abc" + kCpioTrailer,
         {"abc"}, ""},
        {"cpio: file size claiming 8 GiB", ARCHIVE_CPIO,
         CpioHeader("000002", "77777777777") + "a" + '\0' + "data", {"a"}, msg::kCutShortAfter + "1"},
        {"cpio: trailer ends it", ARCHIVE_CPIO, CpioMember("a", "") + kCpioTrailer + CpioMember("b", ""),
         {"a"}, ""},
        {"cpio: a later header without its magic", ARCHIVE_CPIO,
         CpioMember("a", "") + "123456" + CpioMember("b", "").substr(6) + kCpioTrailer, {"a"},
         msg::kCorruptArchive},
    };
}

// Lists `bytes` as the given format, as the listing after a Write does:
// without detecting the format again.
std::vector<std::string> ListBytes(AppHarness& h, const TempDir& dir, const std::string& bytes,
                                   int16_t type)
{
    WriteFile(dir / "archive", bytes);
    h.Doc().m_strArchive = dir / "archive";
    h.Doc().m_nArchiveType = type;
    h.Doc().m_bVerbose = 0;
    h.form.m_listBox.ResetContent();
    h.Doc().ListArchive();
    return h.Lines();
}

TEST(Listing, HostileArchivesGiveAPartialListingOrTheirMessage)
{
    TempDir dir;
    for (const auto& c : HostileCases()) {
        SCOPED_TRACE(c.what);
        AppHarness h;
        // A corrupt archive is named, with the members listed before the fault.
        if (c.message == msg::kCorruptArchive)
            h.platform.ExpectMessage(msg::CorruptArchive(dir / "archive", static_cast<int>(c.lines.size())));
        else if (!c.message.empty())
            h.platform.ExpectMessage(c.message);
        EXPECT_EQ(ListBytes(h, dir, c.bytes, c.type), c.lines);
    }
}

size_t ListBytesCount(const TempDir& dir, const std::string& bytes, int16_t type)
{
    AppHarness h;
    return ListBytes(h, dir, bytes, type).size();
}

// Where each member of the archives below begins and ends, by the formats'
// layout: a member has its line once its header (and, in cpio, its name) is
// whole; a cut inside a cpio name is a corrupt archive, and a cut anywhere
// else but between members says after which member the archive is cut.
struct CutArchive {
    const char* what;
    std::string bytes;
    int16_t type;
    std::vector<size_t> headerStarts;  // a, b, c, then the end of the archive
    size_t headerSize;
    size_t nameSize;  // 0 for tar, whose names are inside the header
};

// A compressed archive cut short is told as a plain one is, wherever the
// decoded data stops: inside a header, inside a member's data, at a
// member's end, or in the compressed data's own trailer after the end
// records. The archive is compressed in two streams split where the
// decoded data is to stop, and cut a few bytes into the second.
TEST(Listing, CompressedArchivesCutShortAreToldAsPlainOnesAre)
{
    TempDir dir;
    WriteFile(dir / "m0", std::string(3000, 'x'));
    WriteFile(dir / "m1", std::string(100, 'y'));
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf plain.tar m0 m1"), 0);
    const std::string plain = ReadFile(dir / "plain.tar");
    // m0's header at 0 and its data from 512; m1's header at 3584.
    const struct {
        const char* what;
        size_t split;  // 0: one stream, its last two bytes cut
        std::string message;
    } cases[] = {
        {"inside a header", 3584 + 200, msg::kCutShortAfter + "1"},
        {"inside data", 1512, msg::kCutShortAfter + "1"},
        {"at a member's end", 3584, msg::kCutShortAfter + "1"},
        {"inside the compressed trailer", 0, msg::kCutShortAfter + "2"},
    };
    const auto compressed = [&](const char* compress, const std::string& bytes) {
        WriteFile(dir / "piece", bytes);
        EXPECT_EQ(RunIn(dir.Path(), std::string(compress) + " < piece > piece.z"), 0);
        return ReadFile(dir / "piece.z");
    };
    for (const char* compress : {"gzip -c", "bzip2 -c", "xz -c", "zstd -q -c"}) {
        SCOPED_TRACE(compress);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            std::string bytes = compressed(compress, plain.substr(0, c.split ? c.split : plain.size()));
            if (c.split)
                bytes += compressed(compress, plain.substr(c.split)).substr(0, 8);
            else
                bytes.resize(bytes.size() - 2);
            AppHarness h;
            h.platform.ExpectMessage(c.message);
            ListBytes(h, dir, bytes, ARCHIVE_USTAR);
        }
    }
}

// Damaged headers in a compressed archive are looked past as in a plain
// one, whatever order the looks take: tars inside a tar, every other header
// damaged, some with a size that lands on a sound header, some with a size
// far past the archive whose data runs to the next sound header, across
// many records.
TEST(Listing, DamagedHeadersListTheSameCompressedAndPlain)
{
    const std::string inner = TarMember("a", std::string(3000, 'a')) + TarMember("b", "bee") + kTarEnd;
    const auto damaged = [](std::string member) {
        member[265] = static_cast<char>(member[265] ^ 0x20);  // the owner's name
        return member;
    };
    std::string archive;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "m" + std::to_string(i);
        switch (i % 4) {
        case 0: archive += damaged(TarMember(name, inner)); break;
        case 2: {
            // A size that claims ever less of what follows, each far past the end.
            char size[16];
            std::snprintf(size, sizeof size, "%011o ", (60 - i) * 100000);
            std::string data(40000, 'x');
            data.resize(40448, '\0');
            archive += damaged(Sealed(name, size)) + data;
            break;
        }
        default: archive += TarMember(name, inner);
        }
    }
    archive += kTarEnd;
    TempDir dir;
    AppHarness plain;
    const std::string told = msg::DamagedHeaders(dir / "archive", 20, "m0", 0);
    plain.platform.ExpectMessage(told);
    const std::vector<std::string> want = ListBytes(plain, dir, archive, ARCHIVE_USTAR);
    ASSERT_EQ(want.size(), 40u);
    WriteFile(dir / "plain.tar", archive);
    for (const char* compress : {"gzip -c", "bzip2 -c", "xz -c", "zstd -q -c"}) {
        SCOPED_TRACE(compress);
        ASSERT_EQ(RunIn(dir.Path(), std::string(compress) + " < plain.tar > packed"), 0);
        AppHarness h;
        h.platform.ExpectMessage(told);
        EXPECT_EQ(ListBytes(h, dir, ReadFile(dir / "packed"), ARCHIVE_USTAR), want);
    }
}

TEST(Listing, ArchivesCutAtAnyByteListTheMembersBeforeTheCut)
{
    TempDir dir;
    WriteFile(dir / "a", std::string(700, 'a'));
    WriteFile(dir / "b", "");
    WriteFile(dir / "c", std::string(30, 'c'));
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf t.tar a b c"), 0);
    ASSERT_EQ(RunIn(dir.Path(), "printf 'a\\nb\\nc\\n' | cpio --quiet -o -H odc > c.cpio"), 0);
    // tar: a header and two records of data, b a header alone, c a header and
    // one record, then the end records. cpio: 76-byte headers, two-byte names,
    // then the data unpadded (700, 0 and 30 bytes), then the trailer with
    // its eleven-byte name.
    const CutArchive archives[] = {
        {"tar", ReadFile(dir / "t.tar"), ARCHIVE_USTAR, {0, 1536, 2048, 3072}, 512, 0},
        {"cpio", ReadFile(dir / "c.cpio"), ARCHIVE_CPIO, {0, 778, 856, 964}, 76, 2},
    };
    const std::vector<std::string> names = {"a", "b", "c"};
    for (const CutArchive& a : archives) {
        SCOPED_TRACE(a.what);
        // The offsets are those of the peers' archives.
        for (size_t i = 0; i < names.size(); ++i) {
            const size_t nameAt = a.headerStarts[i] + (a.nameSize ? a.headerSize : 0);
            ASSERT_EQ(a.bytes.substr(nameAt, 1), names[i]) << "member " << i;
        }
        ASSERT_EQ(ListBytesCount(dir, a.bytes, a.type), 3u);
        constexpr size_t kTrailerNameSize = 11;  // "TRAILER!!!" and its NUL
        for (size_t cut = 0; cut <= a.headerStarts.back() + a.headerSize + kTrailerNameSize; ++cut) {
            size_t whole = 0;  // members whose header and name the cut leaves whole
            bool inName = false;
            for (size_t i = 0; i < a.headerStarts.size(); ++i) {
                const size_t nameStart = a.headerStarts[i] + a.headerSize;
                const size_t nameEnd = nameStart + (i < names.size() ? a.nameSize : kTrailerNameSize);
                if (i < names.size() && cut >= nameStart + a.nameSize)
                    ++whole;
                inName = inName || (a.nameSize > 0 && cut >= nameStart && cut < nameEnd);
            }
            // A file that ends where a header would begin, or after the end
            // record or trailer, ends quietly; any other cut is told.
            const size_t endWhole = a.headerStarts.back() + a.headerSize + (a.nameSize ? kTrailerNameSize : 0);
            const bool atBoundary = cut >= endWhole
                || std::find(a.headerStarts.begin(), a.headerStarts.end(), cut) != a.headerStarts.end();
            AppHarness h;
            if (inName)
                h.platform.ExpectMessage(msg::CorruptArchive(dir / "archive", static_cast<int>(whole)));
            else if (!atBoundary)
                h.platform.ExpectMessage(msg::kCutShortAfter + std::to_string(whole));
            const auto lines = ListBytes(h, dir, a.bytes.substr(0, cut), a.type);
            EXPECT_EQ(lines, std::vector<std::string>(names.begin(), names.begin() + whole))
                << "cut at " << cut;
        }
    }
}

// Every byte of the third header of five changed in turn, each of its bits
// and all of them: the listing keeps one line a member, and the members after
// the damaged header, whose headers are sound, are always there. The sizes
// are such that no single change makes the third size end on the fifth
// header or the end records. GNU tar, one record a block, so that the
// archive ends at its two end records.
TEST(Listing, ADamagedHeaderNeverHidesTheSoundOnesAfterIt)
{
    TempDir dir;
    const std::vector<std::pair<std::string, size_t>> members = {
        {"m1", 100}, {"m2", 100}, {"m3", 3000}, {"m4", 700}, {"m5", 100}};
    std::string names;
    for (const auto& [name, size] : members) {
        WriteFile(dir / name, std::string(size, name[1]));
        names += " " + name;
    }
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -b 1 -cf five.tar" + names), 0);
    const std::string sound = ReadFile(dir / "five.tar");
    constexpr size_t kThirdHeader = 4 * 512;
    ASSERT_EQ(sound.substr(kThirdHeader, 3), std::string("m3\0", 3));
    AppHarness h;
    h.platform.AllowMessagesStartingWith(msg::kDamagedHeaders + "1\n");
    for (size_t at = 0; at < 512; ++at) {
        for (const int mask : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xff}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " mask " + std::to_string(mask));
            std::string bytes = sound;
            bytes[kThirdHeader + at] = static_cast<char>(bytes[kThirdHeader + at] ^ mask);
            h.platform.m_messages.clear();
            // A file emptied and written again is flushed to the disk when closed.
            std::filesystem::remove(dir / "archive");
            const auto lines = ListBytes(h, dir, bytes, ARCHIVE_USTAR);
            ASSERT_EQ(lines.size(), 5u);
            EXPECT_EQ(lines[0], "m1");
            EXPECT_EQ(lines[1], "m2");
            EXPECT_EQ(lines[3], "m4");
            EXPECT_EQ(lines[4], "m5");
            EXPECT_LE(h.platform.m_messages.size(), 1u);
            if (!h.platform.m_messages.empty()) {
                EXPECT_EQ(h.platform.m_messages[0],
                          msg::DamagedHeaders(dir / "archive", 1, lines[2], kThirdHeader));
            }
        }
    }
}

TEST(Listing, AFullListStopsWithTheFormatsMessageAndKeepsTheLinesBefore)
{
    TempDir dir;
    const std::string tar = Sealed("a", "0") + Sealed("b", "0") + Sealed("c", "0") + kTarEnd;
    const std::string cpio = CpioMember("a", "") + CpioMember("b", "") + CpioMember("c", "") + kCpioTrailer;
    const struct {
        std::string bytes;
        int16_t type;
        std::string message;
    } cases[] = {{tar, ARCHIVE_USTAR, msg::kListboxFullTar}, {cpio, ARCHIVE_CPIO, msg::kListboxFullCpio}};
    for (const auto& c : cases) {
        AppHarness h(2);
        h.platform.ExpectMessage(c.message);
        EXPECT_EQ(ListBytes(h, dir, c.bytes, c.type), (std::vector<std::string>{"a", "b"}));
    }
}

TEST(Listing, CancelStopsItKeepingTheLinesSoFarAndSaysItIsIncomplete)
{
    TempDir dir;
    std::string tar, cpio;
    for (int i = 0; i < 5000; ++i) {
        tar += Sealed("m" + std::to_string(i), "0");
        cpio += CpioMember("m" + std::to_string(i), "");
    }
    const struct {
        std::string bytes;
        int16_t type;
    } cases[] = {{tar + kTarEnd, ARCHIVE_USTAR}, {cpio + kCpioTrailer, ARCHIVE_CPIO}};
    for (const auto& c : cases) {
        AppHarness h;
        int reports = 0;
        h.platform.m_onProgress = [&](int64_t, int64_t) {
            if (++reports == 2)
                h.platform.PressCancel();
        };
        const auto lines = ListBytes(h, dir, c.bytes, c.type);
        ASSERT_GT(lines.size(), 1u);
        EXPECT_LT(lines.size(), 5000u);
        EXPECT_EQ(lines.back(), "m" + std::to_string(lines.size() - 1));
        EXPECT_EQ(h.platform.m_statusTexts.back(), msg::kListingStopped);
        EXPECT_EQ(h.platform.m_progressEnds, 1);
        EXPECT_FALSE(h.platform.CancelRequested()) << "the next pass starts afresh";
    }
}

// Members that are no regular file but carry data (pax records, symbolic
// links whose cpio data is the target) are passed whole by the skip too.
TEST(Listing, PassingIMembersReachesTheMemberOfLineI)
{
    TempDir dir;
    WriteFile(dir / "f1", std::string(1000, '1'));
    ::mkdir((dir / "sub").c_str(), 0755);
    WriteFile(dir / "sub/f2", "22");
    ASSERT_EQ(::symlink("f1", (dir / "ln").c_str()), 0);
    ASSERT_EQ(::symlink(std::string(120, 't').c_str(), (dir / "long").c_str()), 0);
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf t.tar f1 sub ln"), 0);
    // GNU tar gives every member a pax record of its times, and the long
    // link target one more: they are no members.
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=pax -cf p.tar f1 sub ln long"), 0);
    ASSERT_EQ(RunIn(dir.Path(), "printf 'f1\\nsub\\nsub/f2\\nln\\nlong\\n' | cpio --quiet -o -H odc > c.cpio"), 0);
    const struct {
        std::string file;
        int16_t type;
        size_t lines;
    } archives[] = {
        {dir / "t.tar", ARCHIVE_USTAR, 4},
        {dir / "p.tar", ARCHIVE_USTAR, 5},
        {dir / "c.cpio", ARCHIVE_CPIO, 5},
    };
    for (const auto& [file, type, count] : archives) {
        AppHarness h;
        h.Doc().m_bVerbose = 0;
        ASSERT_TRUE(h.app.OpenDocumentFile(file));
        const std::vector<std::string> lines = h.Lines();
        ASSERT_EQ(lines.size(), count) << file;
        for (size_t i = 0; i < lines.size(); ++i) {
            auto stream = ArchiveStream::Open(file, ArchiveStream::Mode::Read, kTarBufferSize);
            for (size_t skipped = 0; skipped < i; ++skipped)
                ASSERT_TRUE(type == ARCHIVE_CPIO ? h.Doc().CpioSkipMember(*stream, -1)
                                                 : h.Doc().TarSkipMember(*stream, -1));
            // The header now at hand is the member of line i.
            h.form.m_listBox.ResetContent();
            type == ARCHIVE_CPIO ? h.Doc().CpioList(*stream) : h.Doc().TarList(*stream);
            ASSERT_FALSE(h.Lines().empty()) << file << " line " << i;
            EXPECT_EQ(h.Lines().front(), lines[i]) << file;
        }
    }
}

TEST(Listing, SizesPast2GiBAndTimesPast2038ListWhole)
{
    TimeZone utc("UTC");
    TempDir dir;
    std::string tar = TarHeader("big", "30000000000 ");  // 3 GiB, its data cut off
    tar.replace(136, 12, "20000000000 ");                // 2^31 s: 19 January 2038
    tar = SealTar(tar);
    std::string cpio = CpioHeader("000004", "30000000000") + "big" + '\0';
    cpio.replace(48, 11, "37777777777");                 // 2^32 - 1 s: 2106
    const struct {
        std::string bytes;
        int16_t type;
        std::string want;
    } cases[] = {
        {tar, ARCHIVE_USTAR, "000644 1     0     0 3221225472  19-01-2038 03:14  big"},
        {cpio, ARCHIVE_CPIO, "100644 1     0     0 3221225472  07-02-2106 06:28  big"},
    };
    for (const auto& c : cases) {
        AppHarness h;
        WriteFile(dir / "archive", c.bytes);
        h.Doc().m_strArchive = dir / "archive";
        h.Doc().m_nArchiveType = c.type;
        h.platform.ExpectMessage(msg::kCutShortAfter + "1");
        h.Doc().ListArchive();
        EXPECT_EQ(h.Lines(), std::vector<std::string>{c.want});
    }
}

TEST(Listing, ListArchiveReportsWhatStopsItBeforeTheFirstMember)
{
    TempDir dir;
    AppHarness h;
    h.Doc().m_strArchive = dir / "gone.tar";
    h.platform.ExpectMessage(msg::CantOpen(dir / "gone.tar", ENOENT));
    h.Doc().ListArchive();

    WriteFile(dir / "x", std::string(1024, '\0'));
    h.Doc().m_strArchive = dir / "x";
    h.Doc().m_nArchiveType = 7;
    h.platform.ExpectMessage(msg::kUnknownArchiveTypeCommand);
    h.Doc().ListArchive();
    EXPECT_TRUE(h.Lines().empty());
    EXPECT_EQ(h.platform.m_waitDepth, 0);
}

// A read that fails is no end of the archive: the listing says so.
TEST(Listing, AReadThatFailsIsReported)
{
    TempDir dir;
    WriteFile(dir / "t", Sealed("a", "0") + kTarEnd);
    WriteFile(dir / "c", CpioMember("a", "") + kCpioTrailer);
    for (const auto& [file, type] : {std::pair{dir / "t", ARCHIVE_USTAR}, std::pair{dir / "c", ARCHIVE_CPIO}}) {
        AppHarness h;
        h.Doc().m_nArchiveType = type;
        // Opened for writing only, so that every read fails.
        auto stream = ArchiveStream::FromDescriptor(::open(file.c_str(), O_WRONLY | O_CLOEXEC), 512);
        ASSERT_TRUE(stream);
        h.platform.ExpectMessage(msg::kCantReadArchive);
        EXPECT_FALSE(type == ARCHIVE_CPIO ? h.Doc().CpioList(*stream) : h.Doc().TarList(*stream));
        EXPECT_TRUE(h.Lines().empty());
    }
}

// Compressed data goes on being read past the end records, for its checks:
// a read that fails there is a read error too, not broken data.
TEST(Listing, AReadThatFailsPastTheEndRecordsIsReported)
{
    TempDir dir;
    ASSERT_EQ(RunIn(dir.Path(), "echo x > a && head -c 3000000 /dev/urandom > noise && "
                                "tar --format=ustar -cf - a | cat - noise | gzip -1 > t.tgz"), 0);
    AppHarness h;
    const int fd = ::open((dir / "t.tgz").c_str(), O_RDONLY | O_CLOEXEC);
    auto stream = ArchiveStream::FromArchive(fd, kTarBufferSize);
    ASSERT_TRUE(stream);
    // Once the member is listed, the file can no longer be read.
    h.platform.m_onProgress = [&](int64_t, int64_t) {
        const int writeOnly = ::open((dir / "t.tgz").c_str(), O_WRONLY | O_CLOEXEC);
        ::dup2(writeOnly, fd);
        ::close(writeOnly);
    };
    h.platform.ExpectMessage(msg::kCantReadArchive);
    EXPECT_FALSE(h.Doc().TarList(*stream));
    EXPECT_EQ(h.Lines().size(), 1u);
}

// VmSize of this process, in bytes.
size_t AddressSpace()
{
    const std::string status = ReadFile("/proc/self/status");
    const size_t at = status.find("VmSize:");
    return at == std::string::npos ? 0 : std::stoul(status.substr(at + 7)) * 1024;
}

// 400 pax records of a megabyte before one member, each with a keyword of
// its own, zstd makes 18 KB of: values that nothing keeps are read past,
// so the listing shows the member within 50 MiB more than the process
// holds, as "ulimit -v" sets it in a child that lists it.
TEST(Listing, ExtensionRecordsWithoutEndTakeBoundedMemory)
{
    TempDir dir;
    const std::string archive = dir / "many.tar.zst";
    FILE* zstd = ::popen(("zstd -q -c > " + Quote(archive)).c_str(), "w");
    ASSERT_TRUE(zstd);
    const std::string value(1'000'000, 'v');
    for (int i = 0; i < 400; ++i) {
        const std::string record = TarExtension('x', PaxRecord("key" + std::to_string(i), value));
        ASSERT_EQ(std::fwrite(record.data(), 1, record.size(), zstd), record.size());
    }
    const std::string rest = TarMember("after", "") + kTarEnd;
    std::fwrite(rest.data(), 1, rest.size(), zstd);
    ASSERT_EQ(::pclose(zstd), 0);
    EXPECT_LT(ReadFile(archive).size(), 100'000u);

    AppHarness h;
    h.Doc().m_strArchive = archive;
    h.Doc().m_nArchiveType = ARCHIVE_USTAR;
    h.Doc().m_bVerbose = 0;
    const size_t limit = AddressSpace() + (50u << 20);
    ASSERT_GT(limit, 50u << 20);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const struct rlimit bound = {limit, limit};
        ::setrlimit(RLIMIT_AS, &bound);
        // The child never returns into the tests, whatever the listing does.
        try {
            h.Doc().ListArchive();
            ::_exit(h.platform.m_messages.empty() && h.Lines() == std::vector<std::string>{"after"} ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the listing died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the listing did not show the member alone; 2: out of memory";
}

TEST(Listing, SkipPastTheEndReportsTheHeaderReadError)
{
    TempDir dir;
    WriteFile(dir / "short", std::string(100, 'x'));
    AppHarness h;
    auto stream = ArchiveStream::Open(dir / "short", ArchiveStream::Mode::Read, kTarBufferSize);
    h.platform.ExpectMessage(msg::kIoErrorTarHeader);
    EXPECT_FALSE(h.Doc().TarSkipMember(*stream, -1));
    auto again = ArchiveStream::Open(dir / "short", ArchiveStream::Mode::Read, kCpioBufferSize);
    again->Skip(50);
    h.platform.ExpectMessage(msg::kIoErrorCpioHeader);
    EXPECT_FALSE(h.Doc().CpioSkipMember(*again, -1));
}

// Counts as a header can claim them, up to the largest: the stream ends up
// past the end, never wrapped round to a header before it.
TEST(Listing, SkipCountsNearTheLimitPassTheEnd)
{
    TempDir dir;
    WriteFile(dir / "t", Sealed("a", "0") + Sealed("b", "0") + kTarEnd);
    WriteFile(dir / "c", CpioMember("a", "") + CpioMember("b", "") + kCpioTrailer);
    for (const int64_t count : {INT64_MAX / 256, INT64_MAX / 512 + 1, INT64_MAX}) {
        SCOPED_TRACE(count);
        AppHarness h;
        auto tar = ArchiveStream::Open(dir / "t", ArchiveStream::Mode::Read, kTarBufferSize);
        ASSERT_TRUE(h.Doc().TarSkipMember(*tar, 1));
        ASSERT_TRUE(h.Doc().TarSkipMember(*tar, count));
        h.platform.ExpectMessage(msg::kIoErrorTarHeader);
        EXPECT_FALSE(h.Doc().TarSkipMember(*tar, -1));

        auto cpio = ArchiveStream::Open(dir / "c", ArchiveStream::Mode::Read, kCpioBufferSize);
        ASSERT_TRUE(h.Doc().CpioSkipMember(*cpio, 78));
        ASSERT_TRUE(h.Doc().CpioSkipMember(*cpio, count));
        ASSERT_TRUE(h.Doc().CpioSkipMember(*cpio, count));
        h.platform.ExpectMessage(msg::kIoErrorCpioHeader);
        EXPECT_FALSE(h.Doc().CpioSkipMember(*cpio, -1));
    }
}

}  // namespace
}  // namespace ostrel::test
