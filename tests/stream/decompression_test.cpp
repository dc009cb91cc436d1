// Compressed files read through the archive stream: what the gzip, bzip2, xz
// and zstd tools make comes out whole, forward only, and broken or cut data
// is told from the end of the data.

#include "stream/archive_stream.h"

#include <random>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "stream/stream_reads.h"
#include "support/fixtures.h"

namespace ostrel {
namespace {

using test::OpenRead;
using test::Quote;
using test::ReadFile;
using test::ReadRest;
using test::RunIn;
using test::TempDir;
using test::WriteFile;

struct Tool {
    const char* command;  // compresses standard input to standard output
    Compression compression;
};

const Tool kTools[] = {
    {"gzip -c", Compression::Gzip},
    {"bzip2 -c", Compression::Bzip2},
    {"xz -c", Compression::Xz},
    {"zstd -q -c", Compression::Zstd},
};

// Several megabytes, partly random so that the compressed file spans many
// of the stream's input blocks.
std::string Content()
{
    // The standard fixes the sequence of mt19937 for a given seed, so each run compresses the same
    // bytes.
    std::mt19937 random(7);
    std::string bytes;
    for (int block = 0; block < 48; ++block) {
        // The 48 blocks of 65536 bytes make 3145728 bytes, exactly 3 MiB. Even blocks repeat the
        // seven letters a to g, odd ones are random and hardly shrink.
        for (int i = 0; i < 65536; ++i)
            bytes += static_cast<char>(block % 2 ? random() & 0xff : 'a' + i % 7);
    }
    return bytes;
}

// Both names are relative to the directory, where the command runs. The assertion needs a function
// returning void, and when it fails it leaves only this function: the caller goes on.
void Compress(const TempDir& dir, const Tool& tool, const std::string& from, const std::string& to)
{
    ASSERT_EQ(RunIn(dir.Path(), std::string(tool.command) + " < " + Quote(from) + " > " + Quote(to)), 0);
}

// The content, and what each tool makes of it, made once.
class Decompression : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests share these files and the content,
    // so they must only read them; a test that needs other files makes its own TempDir.
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        s_content = new std::string(Content());
        WriteFile(*s_dir / "plain", *s_content);
        for (const Tool& tool : kTools)
            Compress(*s_dir, tool, "plain", PackedName(tool));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        delete s_content;
    }
    // The number is the tool's index in kTools, found from its address, so the argument must be a
    // reference to an element of that array and not a copy. The xz entry, for one, gives
    // "packed.2".
    static std::string PackedName(const Tool& tool) { return "packed." + std::to_string(&tool - kTools); }
    static std::string Packed(const Tool& tool) { return *s_dir / PackedName(tool); }

    static TempDir* s_dir;
    static std::string* s_content;
};

TempDir* Decompression::s_dir = nullptr;
std::string* Decompression::s_content = nullptr;

TEST_F(Decompression, EachToolsOutputReadsWholeInSmallAndLargePieces)
{
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.command);
        const auto packedSize = static_cast<int64_t>(ReadFile(Packed(tool)).size());
        // The large piece is as long as the whole content, so one read can ask for everything,
        // while the small one needs 6144 reads.
        for (size_t piece : {size_t{512}, size_t{3} << 20}) {
            auto stream = OpenRead(Packed(tool));
            ASSERT_TRUE(stream);
            EXPECT_EQ(stream->GetCompression(), tool.compression);
            // The length of the data is not known from the compressed file, even though the stream
            // knows the size of the file itself.
            EXPECT_EQ(stream->Length(), ArchiveStream::kUnknownLength);
            EXPECT_TRUE(ReadRest(*stream, piece) == *s_content) << "piece " << piece;
            EXPECT_FALSE(stream->DataCorrupt());
            EXPECT_FALSE(stream->ReadFailed());
            // Progress is measured in bytes of the compressed file, not in the 3 MiB handed out,
            // and at the end both numbers are its full size.
            EXPECT_EQ(stream->Progress(), std::pair(packedSize, packedSize));
        }
    }
}

TEST_F(Decompression, SkipReadsForwardAndStopsAtTheEndOfTheData)
{
    const std::string& content = *s_content;
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.command);
        auto stream = OpenRead(Packed(tool));
        char byte;
        ASSERT_EQ(stream->Read(&byte, 1), 1u);
        EXPECT_EQ(stream->Skip(1000000), 1000000);
        ASSERT_EQ(stream->Read(&byte, 1), 1u);
        // One byte read and 1000000 skipped leave the stream at offset 1000001, so this is the
        // byte there, and reading it moves the position to 1000002.
        EXPECT_EQ(byte, content[1000001]);
        EXPECT_EQ(stream->Tell(), 1000002);
        // Skip returns how far it really got: 3145728 - 1000002 = 2145726 bytes, not the number
        // asked for.
        EXPECT_EQ(stream->Skip(INT64_MAX), static_cast<int64_t>(content.size()) - 1000002);
        EXPECT_EQ(stream->Read(&byte, 1), 0u);
        EXPECT_FALSE(stream->DataCorrupt());
        EXPECT_TRUE(stream->VerifyToEnd());
        EXPECT_FALSE(stream->Write("x", 1)) << "compressed data takes no bytes";
    }
}

// pigz, pbzip2 and the tools' own appending make files of several streams.
TEST_F(Decompression, StreamsOneAfterAnotherReadAsOne)
{
    TempDir dir;
    WriteFile(dir / "a", "first part ");
    WriteFile(dir / "b", std::string(100000, 'b'));
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.command);
        Compress(dir, tool, "a", "a.z");
        Compress(dir, tool, "b", "b.z");
        ASSERT_EQ(RunIn(dir.Path(), "cat a.z b.z > both"), 0);
        auto stream = OpenRead(dir / "both");
        EXPECT_EQ(ReadRest(*stream, 4096), "first part " + std::string(100000, 'b'));
        EXPECT_FALSE(stream->DataCorrupt());
    }
}

TEST_F(Decompression, CutOrBrokenDataIsCorruptAfterWhatCouldBeRead)
{
    TempDir dir;
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.command);
        const std::string packed = ReadFile(Packed(tool));
        const std::string flipped = [&] {
            std::string bytes = packed;
            // The exclusive or with a nonzero value is sure to change the byte, and the size stays
            // the same, so only the content can give the damage away.
            bytes[bytes.size() / 2] ^= 0x55;
            return bytes;
        }();
        // The second case lacks a single byte, so the damage shows only at the very end of the
        // stream.
        for (const auto& [what, bytes] : {std::pair{"cut in the middle", packed.substr(0, packed.size() / 2)},
                                         std::pair{"cut before its end", packed.substr(0, packed.size() - 1)},
                                         std::pair{"a byte changed", flipped}}) {
            SCOPED_TRACE(what);
            WriteFile(dir / "broken", bytes);
            auto stream = OpenRead(dir / "broken");
            // All three cases leave the first bytes alone, so the compression is still recognized
            // and the damage is met while decoding.
            ASSERT_EQ(stream->GetCompression(), tool.compression);
            // How much comes out before the damage is noticed differs between the formats, so only
            // an upper bound is checked.
            const std::string got = ReadRest(*stream, 65536);
            EXPECT_LE(got.size(), s_content->size());
            EXPECT_TRUE(stream->DataCorrupt());
            // The file itself reads well; it is the data in it that is bad, and the two must be
            // told apart.
            EXPECT_FALSE(stream->ReadFailed());
            EXPECT_FALSE(stream->VerifyToEnd());
        }
    }
}

// The checksum of a zstd frame is only known at its end: the data comes,
// and the check fails after it.
TEST_F(Decompression, AZstdFrameWithAWrongChecksum)
{
    TempDir dir;
    WriteFile(dir / "plain", "some data that fits one frame");
    ASSERT_EQ(RunIn(dir.Path(), "zstd -q --check -c < plain > packed"), 0);
    std::string packed = ReadFile(dir / "packed");
    packed.back() ^= 1;  // the frame's last four bytes are its checksum
    WriteFile(dir / "packed", packed);
    auto stream = OpenRead(dir / "packed");
    ReadRest(*stream, 512);
    EXPECT_TRUE(stream->DataCorrupt());
}

// Frames that hold no data (seekable tables, pzstd's, a writer's own notes)
// pass unseen wherever they stand.
TEST_F(Decompression, ZstdSkippableFramesArePassedOver)
{
    TempDir dir;
    WriteFile(dir / "a", "first part ");
    WriteFile(dir / "b", "second part");
    ASSERT_EQ(RunIn(dir.Path(), "zstd -q -c < a > a.z && zstd -q -c < b > b.z"), 0);
    const std::string a = ReadFile(dir / "a.z"), b = ReadFile(dir / "b.z");
    const auto skippable = [](unsigned char nibble, const std::string& content) {
        // A skippable frame starts with a little-endian magic number whose lowest byte runs from
        // 0x50 to 0x5f, hence the nibble. The length of its content follows in four bytes, lowest
        // first: "a note" gives 6, 0, 0, 0.
        std::string frame = {static_cast<char>(0x50 | nibble), 0x2a, 0x4d, 0x18};
        for (int shift = 0; shift < 32; shift += 8)
            frame += static_cast<char>(content.size() >> shift & 0xff);
        return frame + content;
    };
    const std::string note = skippable(0, "a note"), empty = skippable(0xf, "");
    for (const auto& [what, bytes, want] : {
             std::tuple{"before", note + a, "first part "},
             std::tuple{"between", a + empty + note + b, "first part second part"},
             std::tuple{"after", a + b + note, "first part second part"},
             std::tuple{"alone", note, ""},
         }) {
        SCOPED_TRACE(what);
        WriteFile(dir / "packed", bytes);
        auto stream = OpenRead(dir / "packed");
        EXPECT_EQ(stream->GetCompression(), Compression::Zstd);
        EXPECT_EQ(ReadRest(*stream, 512), want);
        EXPECT_FALSE(stream->DataCorrupt());
        EXPECT_TRUE(stream->VerifyToEnd());
    }
}

TEST_F(Decompression, TheFirstBytesTellTheCompression)
{
    const struct {
        // Heads with zero bytes in them are built with an explicit length, since a plain literal
        // would end at the first zero. "\xfd" stands apart from "7zXZ" because the hex escape
        // would otherwise swallow the 7.
        std::string head;
        Compression want;
    } cases[] = {
        {"\x1f\x8b\x08", Compression::Gzip},
        {"\x1f\x8b\x07", Compression::None},  // no other method exists
        {"\x1f\x8b", Compression::None},
        {"BZh91AY&SY", Compression::Bzip2},
        {"BZh1\x17\x72\x45\x38\x50\x90", Compression::Bzip2},  // an empty stream
        {"BZh9 is a name", Compression::None},
        {"BZh0" "1AY&SY", Compression::None},
        {std::string("\xfd" "7zXZ\0", 6), Compression::Xz},
        {"\xfd" "7zXZ", Compression::None},
        {"\x28\xb5\x2f\xfd", Compression::Zstd},
        {std::string("\x50\x2a\x4d\x18\0\0\0\0", 8), Compression::Zstd},  // a skippable frame
        {std::string("\x5f\x2a\x4d\x18\4\0\0\0", 8), Compression::Zstd},
        {std::string("\x60\x2a\x4d\x18\0\0\0\0", 8), Compression::None},
        {"\x50\x2a\x4d\x18", Compression::None},  // no room for its length
        {"070707", Compression::None},
        {"", Compression::None},
    };
    for (const auto& c : cases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.head.data());
        EXPECT_EQ(DetectCompression(std::span(bytes, c.head.size())), c.want) << c.head;
    }
    EXPECT_EQ(CompressionName(Compression::Gzip), "gzip");
    EXPECT_EQ(CompressionName(Compression::Bzip2), "bzip2");
    EXPECT_EQ(CompressionName(Compression::Xz), "xz");
    EXPECT_EQ(CompressionName(Compression::Zstd), "zstd");
    EXPECT_EQ(CompressionName(Compression::None), "");
}

TEST_F(Decompression, AFileThatOnlyBeginsLikeOneIsCorruptAtOnce)
{
    TempDir dir;
    std::mt19937 random(3);
    // These three bytes are enough to be taken for gzip, so the random bytes after them are
    // decoded instead of being handed out as plain data.
    std::string bytes = "\x1f\x8b\x08";
    for (int i = 0; i < 4096; ++i)
        bytes += static_cast<char>(random());
    WriteFile(dir / "fake", bytes);
    auto stream = OpenRead(dir / "fake");
    char buffer[512];
    // Nothing is delivered, which alone would look like an empty file; DataCorrupt makes the
    // difference.
    EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0u);
    EXPECT_TRUE(stream->DataCorrupt());
}

}  // namespace
}  // namespace ostrel
