// A pass over a gzip file keeps restart points; a later pass over the same
// file skips by starting at one, and still gives every byte, every check
// and every failure that decoding from the start would.

#include "stream/archive_stream.h"

#include <random>
#include <string>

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

// Enough decoded data for a few restart points, partly random so that the
// deflate blocks are of many sizes.
std::string Content(size_t mebibytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes;
    bytes.reserve(mebibytes << 20);
    for (size_t block = 0; block < mebibytes * 16; ++block)
        for (int i = 0; i < 65536; ++i)
            bytes += static_cast<char>(block % 3 ? 'a' + (random() % 5) : random() & 0xff);
    return bytes;
}

// The points a whole pass over the file keeps.
std::shared_ptr<const RestartPoints> PointsOf(const std::string& path)
{
    auto stream = OpenRead(path);
    auto points = stream->KeepRestartPoints();
    ReadRest(*stream, 1 << 20);
    EXPECT_FALSE(stream->DataCorrupt());
    return points;
}

// Two gzip members one after the other, as `cat a.gz b.gz` makes, and the
// points of a pass over them, made once; each test works on its own copy.
class RestartPointsTest : public ::testing::Test {
protected:
    struct Made {
        TempDir dir;
        std::string first, second;
        size_t firstPacked = 0;
        std::shared_ptr<const RestartPoints> points;
    };

    static void SetUpTestSuite()
    {
        s_made = new Made;
        Made& m = *s_made;
        m.first = Content(20, 1);
        m.second = Content(12, 2);
        WriteFile(m.dir / "a", m.first);
        WriteFile(m.dir / "b", m.second);
        ASSERT_EQ(RunIn(m.dir.Path(), "gzip -1 -c a > a.gz && gzip -1 -c b > b.gz && cat a.gz b.gz > packed"), 0);
        m.firstPacked = ReadFile(m.dir / "a.gz").size();
        m.points = PointsOf(m.dir / "packed");
    }
    static void TearDownTestSuite() { delete s_made; }

    void SetUp() override
    {
        ASSERT_TRUE(s_made->points);
        WriteFile(path, ReadFile(s_made->dir / "packed"));
    }

    static Made* s_made;
    TempDir dir;
    const std::string& first = s_made->first;
    const std::string& second = s_made->second;
    const std::shared_ptr<const RestartPoints>& points = s_made->points;
    const std::string path = dir / "packed";
};

RestartPointsTest::Made* RestartPointsTest::s_made = nullptr;

TEST_F(RestartPointsTest, ASkipStartsAtAPointAndGivesTheSameBytesToTheEnd)
{
    const std::string all = first + second;
    for (int64_t skip : {int64_t{1}, int64_t{9} << 20, int64_t{17} << 20, int64_t{19} << 20,
                         static_cast<int64_t>(first.size()) + 1, int64_t{29} << 20}) {
        SCOPED_TRACE(skip);
        auto stream = OpenRead(path);
        stream->UseRestartPoints(points);
        char byte;
        ASSERT_EQ(stream->Read(&byte, 1), 1u);
        EXPECT_EQ(stream->Skip(skip), skip);
        EXPECT_EQ(stream->Tell(), skip + 1);
        EXPECT_TRUE(ReadRest(*stream, 1 << 20) == all.substr(static_cast<size_t>(skip) + 1));
        EXPECT_FALSE(stream->DataCorrupt());
        EXPECT_FALSE(stream->ReadFailed());
        const auto size = static_cast<int64_t>(ReadFile(path).size());
        EXPECT_EQ(stream->Progress(), std::pair(size, size));
    }
}

TEST_F(RestartPointsTest, AWholeReadDecodesTheStretchesSideBySideAndTellsDamage)
{
    {
        auto stream = OpenRead(path);
        stream->UseRestartPoints(points);
        EXPECT_TRUE(ReadRest(*stream, 1 << 20) == first + second);
        EXPECT_FALSE(stream->DataCorrupt());
    }
    // A flipped byte in the middle of the file, whichever stretch holds it.
    std::string packed = ReadFile(path);
    packed[packed.size() / 2] ^= 0x55;
    WriteFile(path, packed);
    auto stream = OpenRead(path);
    stream->UseRestartPoints(points);
    const std::string got = ReadRest(*stream, 1 << 20);
    EXPECT_TRUE(stream->DataCorrupt());
    EXPECT_LT(got.size(), first.size() + second.size());
    ASSERT_GE(got.size(), 8u << 20);
    EXPECT_TRUE(got.substr(0, 8 << 20) == first.substr(0, 8 << 20))
        << "the stretch before the damage comes whole";
}

TEST_F(RestartPointsTest, DecodingFromAPointPassesWhatLiesBefore)
{
    // Damage early in the file: a skip that starts at a point never meets
    // it, one without points does.
    std::string packed = ReadFile(path);
    packed[packed.size() / 20] ^= 0x55;
    WriteFile(path, packed);
    for (bool usePoints : {false, true}) {
        SCOPED_TRACE(usePoints ? "from a point" : "from the start");
        auto stream = OpenRead(path);
        if (usePoints)
            stream->UseRestartPoints(points);
        stream->Skip(18 << 20);
        const std::string rest = ReadRest(*stream, 1 << 20);
        EXPECT_EQ(stream->DataCorrupt(), !usePoints);
        if (usePoints) {
            EXPECT_TRUE(rest == (first + second).substr(18 << 20));
        }
    }
}

TEST_F(RestartPointsTest, TheMembersCheckIsStillMadeAfterAPoint)
{
    // The first member's stored CRC-32, the eight bytes before the second
    // member, no longer matches.
    std::string packed = ReadFile(path);
    packed[s_made->firstPacked - 8] ^= 1;
    WriteFile(path, packed);
    auto stream = OpenRead(path);
    stream->UseRestartPoints(points);
    stream->Skip(18 << 20);
    ReadRest(*stream, 1 << 20);
    EXPECT_TRUE(stream->DataCorrupt());
}

TEST(RestartPoints, StayFewWhateverTheFileSize)
{
    RestartPoints points;
    int64_t out = 0;
    for (int i = 0; i < 5000; ++i) {
        out += 8 << 20;
        if (points.Due(out))
            points.Add({.in = out / 3, .out = out, .window = std::vector<unsigned char>(32768)});
    }
    const auto last = points.Before(out);
    ASSERT_TRUE(last);
    EXPECT_GE(last->out, out / 2) << "the points reach far into the file";
    int kept = 0;
    for (int64_t at = out; points.Before(at); at = points.Before(at)->out - 1)
        ++kept;
    EXPECT_LE(kept, static_cast<int>(RestartPoints::kMostPoints));
    EXPECT_FALSE(points.Before((8 << 20) - 1));
}

}  // namespace
}  // namespace ostrel
