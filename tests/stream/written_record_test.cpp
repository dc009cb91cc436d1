// A compressed archive's writer records what it writes besides the
// members' data; a stream of that same file then gives those bytes from
// the record and decodes the file only for member data. The parallel gzip
// writer's restart points take the decoding up anywhere.

#include "stream/archive_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stream/compression.h"
#include "stream/stream_reads.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

// Text-like bytes that differ from one member to the next.
std::string Content(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    uint32_t x = seed;
    for (char& c : bytes) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>('a' + (x >> 16) % 7);
    }
    return bytes;
}

struct Region {
    int64_t at;
    int64_t size;
};

// An archive written as a Write writes one: for each member a header
// ending in zeros, its data copied from a file, padding; then end records.
struct Written {
    std::string decoded;
    std::vector<Region> data;
    std::shared_ptr<const WrittenRecord> record;
};

Written WriteArchive(const TempDir& dir, const std::string& path, Compression compression)
{
    Written w;
    auto stream = ArchiveStream::Create(path, 10240);
    EXPECT_TRUE(stream && stream->CompressWith(compression));
    w.record = stream->RecordWrites();
    EXPECT_TRUE(w.record);
    const auto put = [&](const std::string& bytes) {
        EXPECT_TRUE(stream->Write(bytes.data(), bytes.size()));
        w.decoded += bytes;
    };
    // Empty, small, past the size copied through the buffer, and large.
    const size_t sizes[] = {0, 100, 70000, 3 << 20, 1};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        std::string header(512, '\0');
        header.replace(0, 9, "member " + std::to_string(i) + "\n");
        header[300] = 'u';
        put(header);
        const std::string content = Content(sizes[i], static_cast<uint32_t>(i));
        WriteFile(dir / "member", content);
        const int fd = ::open((dir / "member").c_str(), O_RDONLY | O_CLOEXEC);
        int64_t copied = 0;
        EXPECT_EQ(stream->CopyFrom(fd, static_cast<int64_t>(sizes[i]), copied), ArchiveStream::Copy::Done);
        ::close(fd);
        w.data.push_back({static_cast<int64_t>(w.decoded.size()), static_cast<int64_t>(sizes[i])});
        w.decoded += content;
        put(std::string((512 - sizes[i] % 512) % 512, '\0'));
    }
    put(std::string(1024, '\0'));
    EXPECT_TRUE(stream->Close());
    return w;
}

// The stream read as a listing reads it: what lies between the members'
// data read, the data skipped. What was read, in order.
std::string ReadAroundData(ArchiveStream& stream, const Written& w)
{
    std::string got;
    for (const Region& data : w.data) {
        std::string before(static_cast<size_t>(data.at - stream.Tell()), '\0');
        before.resize(stream.Read(before.data(), before.size()));
        got += before;
        EXPECT_EQ(stream.Skip(data.size), data.size);
    }
    return got + ReadRest(stream);
}

std::string AroundData(const Written& w)
{
    std::string around;
    int64_t at = 0;
    for (const Region& data : w.data) {
        around += w.decoded.substr(static_cast<size_t>(at), static_cast<size_t>(data.at - at));
        at = data.at + data.size;
    }
    return around + w.decoded.substr(static_cast<size_t>(at));
}

const Compression kCompressions[] = {Compression::Gzip, Compression::Bzip2, Compression::Xz,
                                     Compression::Zstd};

TEST(WrittenRecord, TheFileAsWrittenIsReadFromTheRecordAndItsData)
{
    for (const Compression compression : kCompressions) {
        SCOPED_TRACE(CompressionName(compression));
        TempDir dir;
        const std::string path = dir / "a";
        const Written w = WriteArchive(dir, path, compression);
        {
            auto stream = OpenRead(path);
            ASSERT_TRUE(stream->ServeWritten(w.record));
            EXPECT_TRUE(ReadAroundData(*stream, w) == AroundData(w));
            EXPECT_FALSE(stream->DataCorrupt());
            EXPECT_EQ(stream->Progress(), std::pair(stream->Tell(), stream->Tell()));
        }
        // Reading data hands over to decoding the file, from a read of the
        // first member's data on, wherever that read begins.
        for (const int64_t from : {w.data[1].at, w.data[1].at + 7, w.data[3].at + 100000}) {
            auto stream = OpenRead(path);
            ASSERT_TRUE(stream->ServeWritten(w.record));
            ASSERT_EQ(stream->Skip(from), from);
            EXPECT_TRUE(ReadRest(*stream, 4096) == w.decoded.substr(static_cast<size_t>(from)));
            EXPECT_FALSE(stream->DataCorrupt());
        }
    }
}

TEST(WrittenRecord, OnlyTheFileAsWrittenIsServed)
{
    TempDir dir;
    const std::string path = dir / "a";
    const Written w = WriteArchive(dir, path, Compression::Zstd);
    // The rename that puts an archive in place changes the change time only.
    ASSERT_EQ(::rename(path.c_str(), (dir / "b").c_str()), 0);
    ASSERT_EQ(::rename((dir / "b").c_str(), path.c_str()), 0);
    EXPECT_TRUE(OpenRead(path)->ServeWritten(w.record));

    // Read already, or another file.
    auto read = OpenRead(path);
    char byte;
    ASSERT_EQ(read->Read(&byte, 1), 1u);
    EXPECT_FALSE(read->ServeWritten(w.record));
    const std::string copy = dir / "copy";
    WriteFile(copy, ReadFile(path));
    EXPECT_FALSE(OpenRead(copy)->ServeWritten(w.record));
    // Changed since.
    SetMtime(path, 1000);
    EXPECT_FALSE(OpenRead(path)->ServeWritten(w.record));
    // A plain file has nothing to serve.
    WriteFile(copy, w.decoded);
    EXPECT_FALSE(OpenRead(copy)->ServeWritten(w.record));
}

TEST(WrittenRecord, TooMuchToHoldIsNotRecorded)
{
    TempDir dir;
    const std::string path = dir / "a";
    auto stream = ArchiveStream::Create(path, 10240);
    ASSERT_TRUE(stream->CompressWith(Compression::Zstd));
    const auto record = stream->RecordWrites();
    // Headers of many small members, or one record too large at once.
    const std::string header = Content(512, 1);
    for (size_t held = 0; held <= WrittenRecord::kMostHeld; held += header.size())
        ASSERT_TRUE(stream->Write(header.data(), header.size()));
    ASSERT_TRUE(stream->Close());
    EXPECT_FALSE(OpenRead(path)->ServeWritten(record));
    stream = ArchiveStream::Create(path, 10240);
    ASSERT_TRUE(stream->CompressWith(Compression::Zstd));
    const auto large = stream->RecordWrites();
    const std::string names = Content(2 << 20, 2);
    ASSERT_TRUE(stream->Write(names.data(), names.size()));
    ASSERT_TRUE(stream->Close());
    EXPECT_FALSE(OpenRead(path)->ServeWritten(large));
    // A plain file records nothing.
    auto plain = ArchiveStream::Create(dir / "plain", 10240);
    EXPECT_FALSE(plain->RecordWrites());
}

// A file damaged inside a member's data, its time put back as it was: the
// record still gives what lies between the data, and the data read shows
// the damage, since it comes from the file.
TEST(WrittenRecord, MemberDataComesFromTheFile)
{
    TempDir dir;
    const std::string path = dir / "a";
    const Written w = WriteArchive(dir, path, Compression::Gzip);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string packed = ReadFile(path);
    packed[packed.size() / 2] ^= 0x55;
    WriteFile(path, packed);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    auto around = OpenRead(path);
    ASSERT_TRUE(around->ServeWritten(w.record));
    EXPECT_TRUE(ReadAroundData(*around, w) == AroundData(w));
    EXPECT_FALSE(around->DataCorrupt());
    auto whole = OpenRead(path);
    ASSERT_TRUE(whole->ServeWritten(w.record));
    ReadRest(*whole);
    EXPECT_TRUE(whole->DataCorrupt());
}

TEST(WrittenRecord, TheGzipWritersRestartPointsTakeUpTheDecoding)
{
    TempDir dir;
    const std::string path = dir / "a.gz";
    // Some that compresses and some that does not, so that blocks differ.
    const std::string data = Content(20 << 20, 1) + Content(1 << 20, 2).replace(0, 1000, 1000, '\xff') +
                             Content(10 << 20, 3);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    {
        auto compressor = Compressor::Make(Compression::Gzip, fd, 4);
        const auto points = compressor->KeepRestartPoints();
        ASSERT_TRUE(points);
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        for (size_t at = 0; at < data.size(); at += 300000)
            ASSERT_TRUE(compressor->Write(std::span(bytes + at, std::min<size_t>(300000, data.size() - at))));
        ASSERT_TRUE(compressor->Finish());
        int count = 0;
        for (auto point = points->After(0); point; point = points->After(point->out), ++count) {
            SCOPED_TRACE(point->out);
            auto decoder = Decompressor::Resume(Compression::Gzip, fd, *point);
            ASSERT_TRUE(decoder);
            std::string rest(data.size(), '\0');
            size_t got = 0, all = 0;
            Decompressor::Status status;
            while ((status = decoder->Decode(reinterpret_cast<unsigned char*>(rest.data()) + all,
                                             rest.size() - all, got)) == Decompressor::Status::Ok)
                all += got;
            EXPECT_EQ(status, Decompressor::Status::End) << "the member's check passes";
            rest.resize(all);
            EXPECT_TRUE(rest == data.substr(static_cast<size_t>(point->out)));
        }
        EXPECT_EQ(count, 3) << "one each 8 MiB";
    }
    ::close(fd);
    EXPECT_EQ(RunIn(dir.Path(), "gzip -t a.gz"), 0);
}

}  // namespace
}  // namespace ostrel::test
