// Files of several xz blocks, bzip2 streams or zstd frames, decoded side
// by side, read as their tools read them; damaged or cut, they give the
// bytes and the outcome that one decoder in order gives.

#include "stream/archive_stream.h"

#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "stream/compression.h"
#include "support/fixtures.h"

namespace ostrel {
namespace {

using test::ReadFile;
using test::RunIn;
using test::TempDir;
using test::WriteFile;

struct Outcome {
    std::string bytes;
    bool corrupt = false;
    bool cut = false;
};

// Reading alone, or reading a little and passing over much, as a listing
// passes over the members' data.
constexpr size_t kRead = 4096;
constexpr int64_t kPassed = 100000;

Outcome ThroughTheStream(const std::string& path, bool passing)
{
    auto stream = ArchiveStream::Open(path, ArchiveStream::Mode::Read, 512);
    Outcome o;
    std::string buffer(passing ? kRead : 1 << 16, '\0');
    for (size_t got; (got = stream->Read(buffer.data(), buffer.size())) > 0;) {
        o.bytes.append(buffer, 0, got);
        if (passing)
            stream->Skip(kPassed);
    }
    o.corrupt = stream->DataCorrupt();
    o.cut = stream->DataCutShort();
    EXPECT_FALSE(stream->ReadFailed());
    return o;
}

// The bytes that ThroughTheStream reads of `all`.
std::string Read(const std::string& all, bool passing)
{
    if (!passing)
        return all;
    std::string read;
    for (size_t at = 0; at < all.size(); at += kRead + kPassed)
        read += all.substr(at, kRead);
    return read;
}

// One decoder, from the first byte to the end, a thread ahead of the
// reader: how the stream read every file before.
Outcome InOrder(const std::string& path, Compression compression)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Outcome o;
    {
        DecodeAhead decoder(Decompressor::Make(compression, fd));
        std::string buffer(1 << 16, '\0');
        size_t got = 0;
        Decompressor::Status status;
        while ((status = decoder.Decode(reinterpret_cast<unsigned char*>(buffer.data()), buffer.size(), got)) ==
               Decompressor::Status::Ok)
            o.bytes.append(buffer, 0, got);
        o.corrupt = status == Decompressor::Status::Corrupt || status == Decompressor::Status::Cut;
        o.cut = status == Decompressor::Status::Cut;
    }
    ::close(fd);
    return o;
}

// Text and random stretches, a few MiB.
std::string Content()
{
    std::mt19937 random(11);
    std::string bytes;
    for (int block = 0; block < 40; ++block)
        for (int i = 0; i < 65536; ++i)
            bytes += static_cast<char>(block % 4 ? 'a' + random() % 9 : random() & 0xff);
    return bytes;
}

struct Case {
    const char* what;
    // Makes `packed` from `plain` (and its pieces `piece.*`); none: the
    // program's own writer on four threads makes it from the long content.
    const char* command;
    Compression compression;
};

const Case kCases[] = {
    {"xz of many blocks", "xz -T0 --block-size=256KiB -c plain > packed", Compression::Xz},
    {"xz of one block", "xz -T1 -c plain > packed", Compression::Xz},
    {"bzip2 streams one after another",
     "for p in piece.*; do bzip2 -c < $p; done > packed", Compression::Bzip2},
    {"bzip2 of one stream", "bzip2 -c plain > packed", Compression::Bzip2},
    {"zstd frames one after another", "for p in piece.*; do zstd -q -c < $p; done > packed",
     Compression::Zstd},
    {"zstd frames with skippable frames between",
     "for p in piece.*; do zstd -q -c < $p; printf '\\132\\052\\115\\030\\003\\000\\000\\000abc'; done > packed",
     Compression::Zstd},
    {"zstd of one frame", "zstd -q -T0 -c plain > packed", Compression::Zstd},
    {"zstd frames as the program writes them", nullptr, Compression::Zstd},
    {"bzip2 streams as the program writes them", nullptr, Compression::Bzip2},
};

// Long enough for several of the frames the program writes.
std::string LongContent(const std::string& content)
{
    return content + content + content + content;
}

void Make(const Case& c, const TempDir& dir, const std::string& content)
{
    if (c.command) {
        ASSERT_EQ(RunIn(dir.Path(), c.command), 0);
        return;
    }
    const std::string path = dir / "packed";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    auto compressor = Compressor::Make(c.compression, fd, 4);
    ASSERT_TRUE(compressor);
    EXPECT_TRUE(compressor->Write(std::span(reinterpret_cast<const unsigned char*>(content.data()), content.size())));
    EXPECT_TRUE(compressor->Finish());
    compressor.reset();
    ::close(fd);
}

class ParallelDecode : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        s_content = new std::string(Content());
        s_long = new std::string(LongContent(*s_content));
        WriteFile(*s_dir / "plain", *s_content);
        ASSERT_EQ(RunIn(s_dir->Path(), "split -b 300000 plain piece."), 0);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        delete s_content;
        delete s_long;
    }
    static const std::string& ContentOf(const Case& c) { return c.command ? *s_content : *s_long; }

    static TempDir* s_dir;
    static std::string* s_content;
    static std::string* s_long;
};

TempDir* ParallelDecode::s_dir = nullptr;
std::string* ParallelDecode::s_content = nullptr;
std::string* ParallelDecode::s_long = nullptr;

TEST_F(ParallelDecode, SeveralBlocksStreamsOrFramesReadAsTheirToolReadsThem)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Make(c, *s_dir, ContentOf(c));
        for (const bool passing : {false, true}) {
            SCOPED_TRACE(passing ? "passing over" : "reading");
            const Outcome got = ThroughTheStream(*s_dir / "packed", passing);
            EXPECT_TRUE(got.bytes == Read(ContentOf(c), passing));
            EXPECT_FALSE(got.corrupt);
        }
    }
}

TEST_F(ParallelDecode, DamageGivesWhatOneDecoderInOrderGives)
{
    const TempDir& dir = *s_dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Make(c, dir, ContentOf(c));
        const std::string packed = ReadFile(dir / "packed");
        auto changed = [&](size_t at) {
            std::string bytes = packed;
            bytes[at] ^= 0x55;
            return bytes;
        };
        const struct {
            const char* what;
            std::string bytes;
            bool truthful;  // what comes out is the data as far as it goes
        } damages[] = {
            {"cut in the middle", packed.substr(0, packed.size() / 2), true},
            {"cut in the first tenth", packed.substr(0, packed.size() / 10), true},
            {"cut before the last byte", packed.substr(0, packed.size() - 1), true},
            {"a byte changed in the middle", changed(packed.size() / 2), false},
            {"a byte changed near the end", changed(packed.size() - packed.size() / 20), false},
            // What a tool that finds streams by their magic is misled by.
            {"a stream's magic, then nothing of it", packed + "BZh91AY&SY" + std::string(40, 'x'), true},
        };
        for (const auto& d : damages) {
            SCOPED_TRACE(d.what);
            WriteFile(dir / "broken", d.bytes);
            const Outcome want = c.compression == Compression::Xz ? Outcome{} : InOrder(dir / "broken", c.compression);
            for (const bool passing : {false, true}) {
                SCOPED_TRACE(passing ? "passing over" : "reading");
                const Outcome got = ThroughTheStream(dir / "broken", passing);
                EXPECT_TRUE(got.corrupt);
                if (c.compression == Compression::Xz) {
                    // The library decodes its blocks side by side itself.
                    if (d.truthful) {
                        EXPECT_TRUE(Read(ContentOf(c), passing).compare(0, got.bytes.size(), got.bytes) == 0);
                    }
                    continue;
                }
                const std::string wanted = Read(want.bytes, passing);
                EXPECT_TRUE(got.bytes == wanted) << got.bytes.size() << " bytes, not " << wanted.size();
                EXPECT_EQ(got.corrupt, want.corrupt);
                EXPECT_EQ(got.cut, want.cut);
            }
        }
    }
}

}  // namespace
}  // namespace ostrel
