#include "stream/archive_stream.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace ostrel {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(ArchiveStream, OpenRefusesWhatIsNoRegularFileAtOnce)
{
    TempDir dir;
    // Nobody writes to the FIFO: an open that waited for a writer would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    ::mkdir((dir / "sub").c_str(), 0755);
    for (const std::string& path : {dir / "fifo", std::string("/dev/null"), dir / "sub"}) {
        for (auto mode : {ArchiveStream::Mode::Read, ArchiveStream::Mode::ReadWrite})
            EXPECT_EQ(ArchiveStream::Open(path, mode, 512), nullptr) << path;
    }
}

TEST(ArchiveStream, CloseReportsWhatTheFileDidNotTake)
{
    TempDir dir;
    auto good = ArchiveStream::Create(dir / "good", 512);
    ASSERT_TRUE(good);
    ASSERT_TRUE(good->Write("bytes", 5));
    EXPECT_TRUE(good->Close());
    EXPECT_EQ(ReadFile(dir / "good"), "bytes");
    EXPECT_FALSE(good->Write("more", 4)) << "a closed stream takes nothing";

    // The bytes stay in the buffer until the close, which must tell.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    auto full = ArchiveStream::FromDescriptor(::open("/dev/full", O_WRONLY | O_CLOEXEC), 512);
    ASSERT_TRUE(full);
    ASSERT_TRUE(full->Write("bytes", 5));
    EXPECT_FALSE(full->Close());
}

TEST(ArchiveStream, ReadsThatFailAreNoEndOfFile)
{
    TempDir dir;
    WriteFile(dir / "file", std::string(100, 'x'));
    auto writeOnly = ArchiveStream::FromDescriptor(::open((dir / "file").c_str(), O_WRONLY), 512);
    ASSERT_TRUE(writeOnly);
    char buffer[10];
    EXPECT_EQ(writeOnly->Read(buffer, sizeof buffer), 0u);
    EXPECT_TRUE(writeOnly->ReadFailed());

    auto readable = ArchiveStream::Open(dir / "file", ArchiveStream::Mode::Read, 512);
    readable->Skip(200);
    EXPECT_EQ(readable->Read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(readable->ReadFailed()) << "past the end is the end of the file";
}

// A compressed archive whose first bytes could not be read is no plain one:
// reading on, once the file reads again, would give its compressed bytes.
TEST(ArchiveStream, AFailedReadOfTheFirstBytesFailsEveryRead)
{
    TempDir dir;
    ASSERT_EQ(test::RunIn(dir.Path(), "echo some text | zstd -q -c > packed"), 0);
    const int fd = ::open((dir / "packed").c_str(), O_WRONLY | O_CLOEXEC);
    auto stream = ArchiveStream::FromArchive(fd, 512);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->ReadFailed());
    const int readable = ::open((dir / "packed").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::dup2(readable, fd), fd);
    ::close(readable);
    char buffer[10];
    EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0u);
    EXPECT_TRUE(stream->ReadFailed());
}

TEST(ArchiveStream, SkipStopsAtTheLargestPosition)
{
    TempDir dir;
    WriteFile(dir / "file", "abc");
    auto stream = ArchiveStream::Open(dir / "file", ArchiveStream::Mode::Read, 512);
    stream->Skip(1);
    stream->Skip(INT64_MAX);
    EXPECT_EQ(stream->Tell(), INT64_MAX);
    stream->Skip(INT64_MAX);
    EXPECT_EQ(stream->Tell(), INT64_MAX);
    // Beyond what any file can hold there is only the end of the file.
    char byte;
    EXPECT_EQ(stream->Read(&byte, 1), 0u);
    EXPECT_FALSE(stream->ReadFailed());

    auto far = ArchiveStream::Open(dir / "file", ArchiveStream::Mode::Read, 512);
    far->Skip(INT64_MAX - 100);
    EXPECT_EQ(far->Read(&byte, 1), 0u);
    EXPECT_FALSE(far->ReadFailed());
}

TEST(ArchiveStream, IdentityTellsAChangedOrReplacedFile)
{
    TempDir dir;
    WriteFile(dir / "a", "archive");
    auto identity = [&](const std::string& path) {
        return ArchiveStream::Open(path, ArchiveStream::Mode::Read, 512)->Identity();
    };
    const FileIdentity listed = identity(dir / "a");
    EXPECT_EQ(identity(dir / "a"), listed) << "the same file, unchanged";
    EXPECT_EQ(listed.size, 7);

    // Another file of the same size and time put in its place.
    WriteFile(dir / "b", "archive");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a").c_str(), &st), 0);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "b").c_str(), times, 0), 0);
    ASSERT_EQ(::rename((dir / "b").c_str(), (dir / "a").c_str()), 0);
    EXPECT_NE(identity(dir / "a"), listed);

    // The same file, grown, or touched.
    const FileIdentity replaced = identity(dir / "a");
    {
        auto stream = ArchiveStream::Open(dir / "a", ArchiveStream::Mode::ReadWrite, 512);
        stream->Skip(7);
        ASSERT_TRUE(stream->Write("!", 1));
        ASSERT_TRUE(stream->Close());
    }
    EXPECT_NE(identity(dir / "a"), replaced);
    const FileIdentity grown = identity(dir / "a");
    test::SetMtime(dir / "a", 852480000);
    EXPECT_NE(identity(dir / "a"), grown);

    // Rewritten in place, the same size, with its modification time put
    // back: only the change time tells. The file system's clock may be
    // coarse, so the rewrite goes on until that time has moved.
    const FileIdentity touched = identity(dir / "a");
    const struct timespec kept[2] = {{0, UTIME_OMIT}, {touched.mtimeSeconds, touched.mtimeNanoseconds}};
    const auto ctimeMoved = [&] {
        const FileIdentity now = identity(dir / "a");
        return now.ctimeSeconds != touched.ctimeSeconds || now.ctimeNanoseconds != touched.ctimeNanoseconds;
    };
    for (int tries = 0; tries < 1000 && !ctimeMoved(); ++tries) {
        WriteFile(dir / "a", "ARCHIVE!");
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a").c_str(), kept, 0), 0);
        ::usleep(1000);
    }
    const FileIdentity rewritten = identity(dir / "a");
    EXPECT_EQ(rewritten.size, touched.size);
    EXPECT_EQ(rewritten.mtimeSeconds, touched.mtimeSeconds);
    EXPECT_EQ(rewritten.mtimeNanoseconds, touched.mtimeNanoseconds);
    EXPECT_NE(rewritten, touched);
}


// A file read ahead gives the bytes, positions and ends a file read as it
// is gives, whatever the skips between the reads: within a block, across
// blocks, a little ahead, far ahead, to the end and past it.
TEST(ArchiveStream, AFileReadAheadReadsAsOneReadAsItIs)
{
    TempDir dir;
    std::string bytes(3 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4096);
    WriteFile(dir / "file", bytes);
    struct Step {
        int64_t skip;
        size_t read;
    };
    const int64_t block = static_cast<int64_t>(FileAhead::kBlockSize);
    // A skip of -1 goes to 100 bytes before the end of the file.
    const Step steps[] = {{0, 512},      {100, 512},       {block - 1200, 1000}, {0, 70000},
                          {block / 2, 1}, {3 * block, 512}, {0, 300000},         {1 << 20, 512},
                          {0, 1},        {-1, 4096},       {10, 512},            {INT64_MAX, 512}};
    auto plain = ArchiveStream::Open(dir / "file", ArchiveStream::Mode::Read, 512);
    auto ahead = ArchiveStream::Open(dir / "file", ArchiveStream::Mode::Read, 512);
    ASSERT_TRUE(plain && ahead);
    ahead->ReadAhead();
    for (const Step& step : steps) {
        SCOPED_TRACE(plain->Tell());
        const int64_t skip = step.skip < 0 ? static_cast<int64_t>(bytes.size()) - 100 - plain->Tell() : step.skip;
        EXPECT_EQ(ahead->Skip(skip), plain->Skip(skip));
        std::string want(step.read, '\0'), got(step.read, '\0');
        want.resize(plain->Read(want.data(), want.size()));
        got.resize(ahead->Read(got.data(), got.size()));
        EXPECT_EQ(got, want);
        EXPECT_EQ(ahead->Tell(), plain->Tell());
    }
    EXPECT_FALSE(ahead->ReadFailed());

    auto writeOnly = ArchiveStream::FromDescriptor(::open((dir / "file").c_str(), O_WRONLY), 512);
    ASSERT_TRUE(writeOnly);
    writeOnly->ReadAhead();
    char buffer[10];
    EXPECT_EQ(writeOnly->Read(buffer, sizeof buffer), 0u);
    EXPECT_TRUE(writeOnly->ReadFailed());
}

}  // namespace
}  // namespace ostrel
