// gzip read through the archive stream, by each way a pass reads it (at
// once, keeping restart points, and again from those points), gives the
// bytes gzip itself gives, whatever wrote the file; a damaged member is
// corrupt after what could be read, as it always was.

#include "stream/archive_stream.h"

#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "stream/sample_data.h"
#include "stream/stream_reads.h"
#include "support/fixtures.h"

namespace ostrel {
namespace {

using test::OpenRead;
using test::RandomBytes;
using test::ReadFile;
using test::ReadRest;
using test::RunIn;
using test::TempDir;
using test::WordText;
using test::WriteFile;

// The decoder's own output, asked for in pieces of `piece` bytes: a
// member's last bytes may come after its last block was read.
std::string DecodedInPieces(const std::string& path, size_t piece)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    auto decoder = Decompressor::Make(Compression::Gzip, fd);
    std::string all, buffer(piece, '\0');
    size_t got = 0;
    Decompressor::Status status;
    while ((status = decoder->Decode(reinterpret_cast<unsigned char*>(buffer.data()), piece, got)) ==
           Decompressor::Status::Ok)
        all.append(buffer, 0, got);
    EXPECT_EQ(status, Decompressor::Status::End);
    decoder.reset();
    ::close(fd);
    return all;
}

// The first bytes of a dynamic block as gzip writes them: the member's
// first block begins at its eleventh byte.
std::string DynamicBlockHeader(const TempDir& dir)
{
    WriteFile(dir / "sample", WordText(1 << 16, 9));
    EXPECT_EQ(RunIn(dir.Path(), "gzip -n -6 -c sample > sample.gz"), 0);
    return ReadFile(dir / "sample.gz").substr(10, 200);
}

// Random stretches that gzip stores as they are, in which the bytes of a
// real block header stand again and again (further apart than deflate
// reaches back, so they stay as they are), and a little text between
// them: a search for block starts finds the forged ones first, and they
// must be told from the real ones.
std::string Forged(const std::string& header)
{
    std::string bytes;
    for (unsigned i = 0; bytes.size() < (20u << 20); ++i) {
        bytes += WordText(1 << 16, i);
        std::string stored = RandomBytes(1 << 20, i);
        for (size_t at = 0; at + header.size() < stored.size(); at += 33001)
            stored.replace(at, header.size(), header);
        bytes += stored;
    }
    return bytes;
}

uint16_t HeaderCheck(const std::string& header)
{
    return static_cast<uint16_t>(crc32(0, reinterpret_cast<const Bytef*>(header.data()),
                                       static_cast<uInt>(header.size())));
}

// A member of `gzip -n` given every field a header may hold: an extra
// field, a name, a comment and the header's own check.
std::string WithEveryHeaderField(const std::string& packed, bool rightCheck = true)
{
    constexpr char kFlags = 2 | 4 | 8 | 16;
    std::string header = packed.substr(0, 3) + kFlags + packed.substr(4, 6);
    const std::string extra = "AB\x04\0" "data";
    header += static_cast<char>(extra.size()) + std::string(1, '\0') + extra;
    header += std::string("name.tar") + '\0' + "a comment" + '\0';
    const uint16_t check = HeaderCheck(header) ^ (rightCheck ? 0 : 1);
    header += static_cast<char>(check & 0xff);
    header += static_cast<char>(check >> 8);
    return header + packed.substr(10);
}

// The sources and their compressed forms, made once.
class GzipInflate : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        const TempDir& dir = *s_dir;
        WriteFile(dir / "text", WordText(10 << 20, 1));
        WriteFile(dir / "random", RandomBytes(3 << 20, 2));
        WriteFile(dir / "short", "a short member, a short member, a short member");
        WriteFile(dir / "empty", "");
        WriteFile(dir / "forged", Forged(DynamicBlockHeader(dir)));
        ASSERT_EQ(RunIn(dir.Path(), "gzip -n -c text > text.gz"), 0);
        WriteFile(dir / "fields.gz", WithEveryHeaderField(ReadFile(dir / "text.gz")));
    }
    static void TearDownTestSuite() { delete s_dir; }

    // What gzip makes of the file.
    static std::string Gunzipped(const std::string& path)
    {
        EXPECT_EQ(RunIn(s_dir->Path(), "gzip -dc " + test::Quote(path) + " > gunzipped"), 0);
        return ReadFile(*s_dir / "gunzipped");
    }

    static TempDir* s_dir;
};

TempDir* GzipInflate::s_dir = nullptr;

TEST_F(GzipInflate, EveryKindOfBlockAndMemberReadsAsGzipReadsIt)
{
    const struct {
        const char* what;
        const char* command;  // makes `packed` in the suite's directory
    } cases[] = {
        {"dynamic blocks", "gzip -6 -c text > packed"},
        {"stored blocks", "pigz -0 -c random > packed"},
        {"fixed blocks", "gzip -c short > packed"},
        {"random data", "gzip -9 -c random > packed"},
        {"several members, one empty", "gzip -c short > packed && gzip -c empty >> packed && gzip -1 -c text >> packed"},
        {"pigz's blocks and the empty blocks between them", "pigz -p 4 -c text > packed"},
        {"igzip's blocks", "igzip -c < text > packed"},
        {"an extra field, a name, a comment and a header check", "cp fields.gz packed"},
        {"block headers forged inside stored data", "gzip -6 -c forged > packed"},
    };
    const TempDir& dir = *s_dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(RunIn(dir.Path(), c.command), 0);
        const std::string path = dir / "packed";
        const std::string want = Gunzipped(path);

        for (const size_t piece : {size_t{997}, size_t{1} << 16})
            EXPECT_TRUE(DecodedInPieces(path, piece) == want) << "in pieces of " << piece;

        auto first = OpenRead(path);
        const std::shared_ptr<const RestartPoints> points = first->KeepRestartPoints();
        EXPECT_TRUE(ReadRest(*first, 4096) == want) << "a pass that keeps restart points";
        EXPECT_FALSE(first->DataCorrupt());
        first.reset();

        auto again = OpenRead(path);
        again->UseRestartPoints(points);
        EXPECT_TRUE(ReadRest(*again) == want) << "stretches from the points side by side";
        EXPECT_FALSE(again->DataCorrupt());

        // A skip far into the file starts at the last point before it.
        for (const size_t skip : {want.size() / 2, want.size() - want.size() / 8}) {
            auto skipping = OpenRead(path);
            skipping->UseRestartPoints(points);
            EXPECT_EQ(skipping->Skip(static_cast<int64_t>(skip)), static_cast<int64_t>(skip));
            EXPECT_TRUE(ReadRest(*skipping) == want.substr(skip)) << "from " << skip;
            EXPECT_FALSE(skipping->DataCorrupt());
        }
    }
}

TEST_F(GzipInflate, RestartPointsAreKeptInEachLongMember)
{
    // Text and the forged headers of stored data, each over 8 MiB: points
    // are due, found and confirmed.
    for (const char* command : {"gzip -6 -c text > packed", "gzip -6 -c forged > packed"}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(RunIn(s_dir->Path(), command), 0);
        auto stream = OpenRead(*s_dir / "packed");
        const auto points = stream->KeepRestartPoints();
        ReadRest(*stream);
        EXPECT_FALSE(points->Empty());
    }
}

TEST_F(GzipInflate, DamageAnywhereIsCorruptAfterWhatCouldBeRead)
{
    const TempDir& dir = *s_dir;
    ASSERT_EQ(RunIn(dir.Path(), "gzip -6 -c text > first.gz && gzip -c short > second.gz"), 0);
    const std::string first = ReadFile(dir / "first.gz"), second = ReadFile(dir / "second.gz");
    const std::string whole = first + second;
    const std::string want = ReadFile(dir / "text") + ReadFile(dir / "short");
    auto changed = [](std::string bytes, ptrdiff_t at, char mask) {
        bytes[static_cast<size_t>(at < 0 ? static_cast<ptrdiff_t>(bytes.size()) + at : at)] ^= mask;
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
        bool truthful = true;  // what comes out is the data as far as it goes
    } cases[] = {
        {"a bad CRC in the last member", changed(whole, -8, 1)},
        {"a wrong size in the last member", changed(whole, -1, 1)},
        {"a bad CRC in the first member", changed(whole, static_cast<ptrdiff_t>(first.size()) - 8, 1)},
        {"a byte changed in the deflate data", changed(whole, static_cast<ptrdiff_t>(first.size() / 3), 0x55), false},
        {"a reserved header flag", changed(whole, 3, 0x20)},
        {"a header check that does not match", WithEveryHeaderField(ReadFile(dir / "text.gz"), false)},
        {"cut inside the first header", whole.substr(0, 5)},
        {"cut inside the deflate data", whole.substr(0, first.size() / 2)},
        {"cut inside the first trailer", whole.substr(0, first.size() - 3)},
        {"cut inside the second header", whole.substr(0, first.size() + 4)},
        {"cut before the last byte", whole.substr(0, whole.size() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "broken", c.bytes);
        for (const bool keepPoints : {false, true}) {
            auto stream = OpenRead(dir / "broken");
            if (keepPoints)
                stream->KeepRestartPoints();
            const std::string got = ReadRest(*stream);
            EXPECT_TRUE(stream->DataCorrupt());
            EXPECT_FALSE(stream->ReadFailed());
            EXPECT_LE(got.size(), want.size());
            if (c.truthful) {
                EXPECT_TRUE(want.compare(0, got.size(), got) == 0) << "what came before the damage is the data";
            }
        }
    }
}

}  // namespace
}  // namespace ostrel
