// Compression on several threads: each tool tests and restores what was
// written, the sizes stay near those of the tools on one thread, a full
// disk is told, and GNU tar reads the archive a Write made.

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "stream/compression.h"
#include "support/fixtures.h"
#include "write/write_harness.h"

namespace ostrel::test {
namespace {

// Words picked from a vocabulary, which compress as text does, and bytes
// that do not compress at all.
std::string Words(size_t size, uint32_t seed)
{
    uint32_t x = seed;
    const auto next = [&x] { return x = x * 1103515245 + 12345, x >> 8; };
    std::vector<std::string> vocabulary(3000);
    for (std::string& word : vocabulary)
        for (uint32_t length = 2 + next() % 8; word.size() < length;)
            word += static_cast<char>('a' + next() % 26);
    std::string text;
    while (text.size() < size)
        text += vocabulary[next() % vocabulary.size()] + (next() % 12 == 0 ? "\n" : " ");
    text.resize(size);
    return text;
}

std::string Random(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    uint32_t x = seed;
    for (char& c : bytes) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

struct Tool {
    Compression compression;
    const char* name;
    const char* single;  // the tool's own command at its default level
    double bound;        // the largest size allowed beside it
};

const Tool kTools[] = {
    {Compression::Gzip, "gzip", "gzip -6 -c", 1.01},
    {Compression::Bzip2, "bzip2", "bzip2 -9 -c", 1.01},
    {Compression::Xz, "xz", "xz -6 -T1 -c", 1.05},
    {Compression::Zstd, "zstd", "zstd -3 -q -c", 1.02},
};

// Writes the data to `path` on `threads` threads, in the pieces the archive
// stream gives; false when the compressor failed.
bool WriteCompressed(Compression compression, const std::string& path, const std::string& data,
                     unsigned threads)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    auto compressor = Compressor::Make(compression, fd, threads);
    EXPECT_TRUE(compressor);
    constexpr size_t kPiece = 256 << 10;
    bool ok = compressor != nullptr;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    for (size_t at = 0; ok && at < data.size(); at += kPiece)
        ok = compressor->Write(std::span(bytes + at, std::min(kPiece, data.size() - at)));
    ok = ok && compressor->Finish();
    compressor.reset();
    ::close(fd);
    return ok;
}

TEST(ParallelCompression, EachToolTestsAndRestoresWhatWasWritten)
{
    const std::pair<const char*, std::string> inputs[] = {
        {"empty", ""},
        {"one byte", "a"},
        {"two gzip blocks exactly", Words(256 << 10, 1)},
        {"two zstd frames exactly", Words(8 << 20, 9)},
        {"many blocks of each", Words(5 << 20, 2) + Random(1 << 20, 3)},
        {"random", Random(3 << 20, 4)},
    };
    for (const Tool& tool : kTools) {
        for (const auto& [what, data] : inputs) {
            SCOPED_TRACE(std::string(tool.name) + ", " + what);
            TempDir dir;
            ASSERT_TRUE(WriteCompressed(tool.compression, dir / "out", data, 4));
            EXPECT_EQ(RunIn(dir.Path(), std::string(tool.name) + " -tq out"), 0);
            ASSERT_EQ(RunIn(dir.Path(), std::string(tool.name) + " -dcq < out > back"), 0);
            EXPECT_TRUE(ReadFile(dir / "back") == data);
        }
    }
}

TEST(ParallelCompression, SizesStayNearTheToolsOnOneThread)
{
    const std::string data = Words(4 << 20, 5);
    TempDir dir;
    WriteFile(dir / "data", data);
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.name);
        ASSERT_TRUE(WriteCompressed(tool.compression, dir / "out", data, 16));
        ASSERT_EQ(RunIn(dir.Path(), std::string(tool.single) + " data > single"), 0);
        const double ours = static_cast<double>(ReadFile(dir / "out").size());
        const double single = static_cast<double>(ReadFile(dir / "single").size());
        EXPECT_LE(ours, single * tool.bound) << ours / single;
    }
}

TEST(ParallelCompression, AFullDiskIsTold)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    const std::string data = Words(3 << 20, 6);
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.name);
        errno = 0;
        EXPECT_FALSE(WriteCompressed(tool.compression, "/dev/full", data, 4));
        EXPECT_EQ(errno, ENOSPC);
    }
}

// New with each compression on a tree with a file of many blocks: GNU tar
// extracts the very files.
TEST(ParallelCompression, GnuTarReadsTheArchiveAWriteMade)
{
    TempDir src, out;
    WriteFile(src / "text", Words(6 << 20, 7));
    WriteFile(src / "noise", Random(1 << 20, 8));
    WriteFile(src / "small", "small");
    for (const char* name : {"a.tar.gz", "a.tar.bz2", "a.tar.xz", "a.tar.zst"}) {
        SCOPED_TRACE(name);
        WriteHarness h;
        h.Doc().m_bVerbose = 0;
        h.New(out / name, {.directory = src.Path(), .format = IDC_WRITE_USTAR});
        TempDir into;
        ASSERT_EQ(RunIn(into.Path(), "tar -xf " + Quote(out / name)), 0);
        for (const char* file : {"text", "noise", "small"})
            EXPECT_TRUE(ReadFile(into / file) == ReadFile(src / file)) << file;
    }
}

}  // namespace
}  // namespace ostrel::test
