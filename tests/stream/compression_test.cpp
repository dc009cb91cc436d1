// Compressed archives as written: each tool reads what the library wrote,
// and so does the program's own stream.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "stream/archive_stream.h"
#include "stream/compression.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

// Text that compresses and bytes that do not, past the libraries' blocks.
std::string Mixed()
{
    std::string data;
    // Whole lines are added until the size reaches 3 MiB, so this part may run past that by less
    // than one line.
    for (int i = 0; data.size() < (3u << 20); ++i)
        data += "line " + std::to_string(i) + " of a text that repeats itself\n";
    // The fixed seed gives the same bytes on every run. The unsigned 32-bit product wraps, which
    // is well defined, and the top byte is taken because the low bits of such a generator repeat
    // after short periods.
    uint32_t x = 12345;
    for (int i = 0; i < (1 << 20); ++i) {
        x = x * 1103515245 + 12345;
        data += static_cast<char>(x >> 24);
    }
    return data;
}

TEST(Compression, EachToolReadsWhatTheStreamWrote)
{
    const std::string data = Mixed();
    const std::pair<Compression, const char*> cases[] = {
        {Compression::Gzip, "gzip -dc"},
        {Compression::Bzip2, "bzip2 -dc"},
        {Compression::Xz, "xz -dc"},
        {Compression::Zstd, "zstd -dcq"},
    };
    for (const auto& [compression, tool] : cases) {
        SCOPED_TRACE(tool);
        TempDir dir;
        const std::string path = dir / "out";
        {
            auto stream = ArchiveStream::Create(path, kTarBufferSize);
            ASSERT_TRUE(stream);
            // The compression is chosen before the first byte is written, so all the data goes
            // through it.
            ASSERT_TRUE(stream->CompressWith(compression));
            // In pieces of every size, and from a file, as the writers give them.
            ASSERT_TRUE(stream->Write(data.data(), 1));
            // The first two writes cover 1 + 999999 bytes, and the copy below takes over at offset
            // 1000000, so the three pieces join without a gap or an overlap.
            ASSERT_TRUE(stream->Write(data.data() + 1, 999999));
            WriteFile(dir / "rest", data.substr(1000000));
            const int fd = ::open((dir / "rest").c_str(), O_RDONLY | O_CLOEXEC);
            int64_t copied = 0;
            EXPECT_EQ(stream->CopyFrom(fd, static_cast<int64_t>(data.size()) - 1000000, copied),
                      ArchiveStream::Copy::Done);
            ::close(fd);
            // The position counts the bytes handed in, not the fewer compressed bytes that reach
            // the file.
            EXPECT_EQ(stream->Tell(), static_cast<int64_t>(data.size()));
            EXPECT_FALSE(stream->Seek(0)) << "compressed data is written forward only";
            // The output is complete only after a successful close, so the size check, the tool
            // and the second stream all come after it.
            ASSERT_TRUE(stream->Close());
        }
        EXPECT_LT(ReadFile(path).size(), data.size());
        ASSERT_EQ(RunIn(dir.Path(), std::string(tool) + " < out > back"), 0);
        // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of binary data.
        EXPECT_TRUE(ReadFile(dir / "back") == data);
        auto back = ArchiveStream::Open(path, ArchiveStream::Mode::Read, kTarBufferSize);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetCompression(), compression);
        // One byte more than the data is asked for: a read that still returns exactly data.size()
        // shows that nothing follows the end.
        std::string read(data.size() + 1, '\0');
        EXPECT_EQ(back->Read(read.data(), read.size()), data.size());
        read.resize(data.size());
        EXPECT_TRUE(read == data);
    }
}

TEST(Compression, AFileThatDoesNotTakeTheOutputFails)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    auto stream = ArchiveStream::FromDescriptor(::open("/dev/full", O_WRONLY | O_CLOEXEC), kTarBufferSize);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->CompressWith(Compression::Gzip));
    const std::string data = Mixed();
    // The result is left unchecked on purpose: whether the device's refusal shows here or only
    // later depends on how much is still buffered. Close must return false in either case.
    stream->Write(data.data(), data.size());
    EXPECT_FALSE(stream->Close());
}

TEST(Compression, TheNameAsksForItsCompression)
{
    // An extension needs its dot, so the bare name "gz" asks for nothing.
    const std::pair<const char*, Compression> cases[] = {
        {"a.tar.gz", Compression::Gzip},   {"a.tgz", Compression::Gzip},
        {"A.TAR.GZ", Compression::Gzip},   {"a.cpio.gz", Compression::Gzip},
        {"a.tar.bz2", Compression::Bzip2}, {"a.tbz2", Compression::Bzip2},
        {"a.tar.xz", Compression::Xz},     {"a.txz", Compression::Xz},
        {"a.tar.zst", Compression::Zstd},  {"a.tzst", Compression::Zstd},
        {"a.tar", Compression::None},      {"gz", Compression::None},
        {"a.gz.tar", Compression::None},   {"/dir.gz/a.tar", Compression::None},
    };
    for (const auto& [name, want] : cases)
        EXPECT_EQ(CompressionOfName(name), want) << name;
}

}  // namespace
}  // namespace ostrel::test
