// A gzip file decoded in stretches side by side gives the bytes, the
// outcome and the kind of restart points that one decoder in order gives,
// whatever wrote it, and however it is damaged or cut. Small stretches make
// small files cover many.

#include "stream/parallel_gunzip.h"

#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "stream/deflate_writer.h"
#include "stream/sample_data.h"
#include "support/fixtures.h"

namespace ostrel {
namespace {

using test::DeflateWriter;
using test::RandomBytes;
using test::ReadFile;
using test::RunIn;
using test::TempDir;
using test::WordText;
using test::WriteFile;

// Two ways of decoding one file end up here and are compared member by member. InOrder fills it
// from a single decoder, SideBySide from ParallelGunzip, both by way of ReadAll, and the fixture's
// Expect sets the in-order result as the standard. The bytes are those given before the status
// stopped being Ok, and `status` is the one that stopped it. `fellBack` stays false for a single
// decoder, since SideBySide alone sets it.
struct Outcome {
    std::string bytes;
    Decompressor::Status status = Decompressor::Status::Ok;
    int64_t checked = 0;
    std::vector<RestartPoint> points;
    bool fellBack = false;
};

// Drains the source, then lists the points. `points` must be the object that the source was told
// to fill; an unrelated empty one simply leaves the list empty.
Outcome ReadAll(DecodedSource& source, const RestartPoints& points)
{
    Outcome o;
    std::string buffer(100000, '\0');
    size_t got = 0;
    // The assignment inside the condition keeps the status that ends the loop. Bytes count only
    // when their call returned Ok, so whatever `got` holds on the final call is left out for both
    // kinds of decoder alike.
    while ((o.status = source.Decode(reinterpret_cast<unsigned char*>(buffer.data()), buffer.size(), got)) ==
           Decompressor::Status::Ok)
        o.bytes.append(buffer, 0, got);
    // Asked after the loop, when decoding has gone as far as it will.
    o.checked = source.CheckedUpTo();
    // Starting from -1 lets a point at any offset from 0 on be found; passing on the offset just
    // found moves the walk forward.
    for (auto point = points.After(-1); point; point = points.After(point->out))
        o.points.push_back(*point);
    return o;
}

// Owns the descriptor. Callers declare it ahead of the decoder that borrows fd(), so destruction
// in reverse order closes it after the decoder is gone.
class File {
public:
    explicit File(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() { ::close(m_fd); }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

Outcome InOrder(const std::string& path)
{
    File file(path);
    RestartPoints points;
    auto decoder = Decompressor::Make(Compression::Gzip, file.fd());
    // Told before the move below, because afterwards `decoder` is empty and DecodeAhead holds the
    // object.
    decoder->KeepRestartPoints(&points);
    DecodeAhead ahead(std::move(decoder));
    return ReadAll(ahead, points);
}

// With 64 KiB stretches, 1 MiB of random bytes, which hardly shrinks, already spans about 16 of
// them, so files of a few MiB exercise many joins between stretches. The boundary interval of 256
// KiB is four pieces.
ParallelGunzip::Settings Small()
{
    ParallelGunzip::Settings settings;
    settings.threads = 4;
    settings.stretch = 64 * 1024;
    settings.memory = 16 << 20;
    settings.sizes.piece = 64 * 1024;
    settings.sizes.boundaryEvery = 256 * 1024;
    return settings;
}

Outcome SideBySide(const std::string& path, const ParallelGunzip::Settings& settings = Small())
{
    File file(path);
    RestartPoints points;
    // Built after `file` and `points`, so it is destroyed before the descriptor and the list that
    // it was given.
    ParallelGunzip parallel(file.fd(), static_cast<int64_t>(ReadFile(path).size()), &points, settings);
    Outcome o = ReadAll(parallel, points);
    // Read once the decoding is over, since the change to one decoder can come in the middle of a
    // pass.
    o.fellBack = parallel.FellBack();
    return o;
}

// Each point, resumed from, gives the rest of the bytes and the outcome.
void ExpectSoundPoints(const std::string& path, const Outcome& want, const Outcome& got)
{
    // Stops here on a mismatch, because the loop indexes `want.points` by positions taken from
    // `got.points`.
    ASSERT_EQ(got.points.size(), want.points.size());
    File file(path);
    // Starting at 0 holds the first point to the same spacing as the later ones: it must lie at
    // least 8 MiB into the decoded data.
    int64_t last = 0;
    for (size_t i = 0; i < got.points.size(); ++i) {
        SCOPED_TRACE(i);
        const RestartPoint& point = got.points[i];
        EXPECT_GE(point.out - last, int64_t{8} << 20) << "the spacing of one decoder";
        // The two ways need not pick the same block boundary, so a distance of less than 2 MiB
        // between their points is accepted.
        EXPECT_LT(std::abs(point.out - want.points[i].out), int64_t{2} << 20);
        last = point.out;
        // The resumed decoder is not told of this list, so it stays empty; ReadAll merely needs
        // one to walk.
        RestartPoints none;
        auto resumed = Decompressor::Resume(Compression::Gzip, file.fd(), point);
        ASSERT_TRUE(resumed);
        DecodeAhead ahead(std::move(resumed));
        const Outcome rest = ReadAll(ahead, none);
        // Compared with a plain == so that a failure does not print megabytes of data. For a
        // damaged or cut file, the rest has to stop at the same byte as the whole read did.
        EXPECT_TRUE(rest.bytes == want.bytes.substr(static_cast<size_t>(point.out)));
        EXPECT_EQ(rest.status, want.status);
    }
}

// The same 30 KiB of random bytes again and again, a few changed each
// time: every stretch refers back into the one before.
std::string Repeated(size_t size)
{
    // 30 KiB is less than deflate's 32 KiB window, so the previous copy is still within reach of a
    // match.
    const std::string unit = RandomBytes(30 * 1024, 9);
    std::mt19937 random(10);
    std::string bytes;
    // Whole copies are added, so the result may exceed `size`: 2 MiB takes 69 copies, which is
    // 2119680 bytes.
    while (bytes.size() < size) {
        std::string copy = unit;
        for (int i = 0; i < 20; ++i)
            copy[random() % copy.size()] = static_cast<char>(random());
        bytes += copy;
    }
    return bytes;
}

// Packs in one call, without a gzip or zlib wrapping, so that Member can put its own header and
// trailer around the result.
std::string RawDeflate(const std::string& data, int level, int strategy)
{
    // Negative window bits ask zlib for raw deflate, here with the full 32 KiB window.
    z_stream z{};
    ::deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy);
    // deflateBound needs the initialised stream, as its answer depends on the settings. Room for
    // the worst case lets a single Z_FINISH call reach Z_STREAM_END.
    std::string out(::deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(::deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    ::deflateEnd(&z);
    return out;
}

// Appends the least significant byte first, as the gzip trailer wants it: 0x12345678 becomes 78 56
// 34 12.
void Little32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A gzip member around raw deflate of `data`; with `fields`, an extra
// field, a name, a comment and the header's own check.
std::string Member(const std::string& deflated, const std::string& data, bool fields = false)
{
    // The ten fixed bytes: magic, method 8 for deflate, flags, four bytes of time, extra flags and
    // the system. Flags 0x1e are 2 + 4 + 8 + 16: header check, extra field, name and comment. The
    // optional parts must follow in the order that the format sets, which is not the order of the
    // bits.
    std::string member = {'\x1f', '\x8b', '\x08', static_cast<char>(fields ? 0x1e : 0), 0, 0, 0, 0, 0, '\x03'};
    if (fields) {
        const std::string extra = "AB\x04\x00" "abcd";
        member += static_cast<char>(extra.size());
        member += '\0';
        member += extra;
        member += std::string("name.tar") + '\0';
        member += std::string("a comment, long enough to span a few bytes") + '\0';
        // The header check is the low 16 bits of a CRC-32 over the header so far, so it is
        // computed after the optional fields are in place and before the deflate data is added.
        const auto check = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(member.data()),
                                                         static_cast<uInt>(member.size())));
        member += static_cast<char>(check & 0xff);
        member += static_cast<char>((check >> 8) & 0xff);
    }
    member += deflated;
    // The trailer describes the decoded bytes, so `data` must be what `deflated` decodes to, or
    // the member fails its check.
    Little32(member, static_cast<uint32_t>(
                         ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()))));
    Little32(member, static_cast<uint32_t>(data.size()));
    return member;
}

// One fixed block of literals, far longer than a stretch.
std::string OneLongBlock(const std::string& data)
{
    DeflateWriter w;
    const auto literals = DeflateWriter::FixedLiterals();
    w.FixedHeader(true);
    // The text is ASCII, and fixed codes spend 8 bits on such literals, so 1 MiB of it stays 1 MiB
    // packed: 16 stretches of 64 KiB with no block start after the first.
    w.Literals(literals, data);
    // Symbol 256 ends a deflate block.
    w.Symbol(literals, 256);
    return w.Finished();
}

// Stored blocks whose bytes are themselves deflate data: a search for
// block starts finds its dynamic blocks and decodes them well, though no
// block of the file begins there.
std::string ForgedInStored(const std::string& inner)
{
    // A stored block holds at most 65535 bytes, its length being a 16-bit field. The flag is true
    // for the final piece: 200000 bytes give pieces at 0, 65535, 131070 and 196605, the last with
    // 3395 bytes. An exact multiple ends with a full piece, not an empty one.
    DeflateWriter w;
    for (size_t at = 0; at < inner.size(); at += 65535)
        w.Stored(inner.substr(at, 65535), at + 65535 >= inner.size());
    return w.Finished();
}

// A member of text, one of stored blocks, where no stretch may begin, then
// one whose first block, where the next stretch begins, refers back before
// the member's start, which a decoder in order refuses once it has given
// what that match copied.
std::string ReachingBack()
{
    // Both codes are complete, as inflate demands. 256 literals of 9 bits fill half the code space
    // and two symbols of 2 bits the other half; 28 distances of 5 bits fill 28/32 and two of 4
    // bits the remaining 4/32.
    std::vector<uint8_t> literals(258, 9);
    literals[256] = literals[257] = 2;
    std::vector<uint8_t> distances(30, 5);
    distances[28] = distances[29] = 4;
    const DeflateWriter::Code literalCode(literals), distanceCode(distances);
    DeflateWriter w;
    w.DynamicHeader(literalCode, distanceCode, true);
    w.Literals(literalCode, "abcdefghij");
    // Ten bytes have been given when this match asks for distance 100, which is 90 bytes before
    // the member's start.
    w.Match(literalCode, distanceCode, 3, 100);
    const std::string rest = RandomBytes(20000, 12);
    w.Literals(literalCode, rest);
    w.Symbol(literalCode, 256);
    const std::string text = WordText(50000, 14);
    // Stored data does not shrink, so these 70000 bytes cover offset 65536 of the file, where the
    // second stretch is due. Its start has to be looked for further on, in the third member.
    const std::string stored = RandomBytes(70000, 13);
    return Member(RawDeflate(text, 6, Z_DEFAULT_STRATEGY), text) +
           Member(RawDeflate(stored, 0, Z_DEFAULT_STRATEGY), stored) + Member(w.Finished(), "abcdefghij" + rest);
}

class ParallelGunzipTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string Path(const std::string& name) const { return dir / name; }
    // Whether the pass went on in order.
    bool Expect(const std::string& path, Decompressor::Status status)
    {
        // The expected outcome comes from the file itself, decoded in order; `status` then guards
        // against both ways being wrong alike.
        const Outcome want = InOrder(path);
        const Outcome got = SideBySide(path);
        EXPECT_EQ(want.status, status);
        EXPECT_EQ(got.status, want.status);
        EXPECT_TRUE(got.bytes == want.bytes) << got.bytes.size() << " bytes, not " << want.bytes.size();
        EXPECT_EQ(got.checked, want.checked);
        ExpectSoundPoints(path, want, got);
        return got.fellBack;
    }
};

TEST_F(ParallelGunzipTest, WhateverWroteTheFileTheBytesOutcomeAndPointsAreThoseOfOneDecoder)
{
    const std::string text = WordText(3 << 20, 1);
    WriteFile(Path("text"), text);
    // The other inputs decode to less than 8 MiB, too little for a restart point. 18 MiB leaves
    // room for two.
    WriteFile(Path("big"), WordText(18 << 20, 2));
    WriteFile(Path("random"), RandomBytes(1 << 20, 3));
    WriteFile(Path("repeated"), Repeated(2 << 20));
    const std::string small = WordText(100000, 4);
    const std::string inner = RawDeflate(text.substr(0, 600000), 6, Z_DEFAULT_STRATEGY);
    // A case is given either as a shell command or as ready bytes, and both end up in the file
    // `packed`, which the next case overwrites.
    const struct {
        const char* what;
        std::string command;  // makes `packed`, or empty when `bytes` are it
        std::string bytes;
        bool inOrder = false;  // the stretches cannot serve: one decoder goes on
    } cases[] = {
        {"dynamic blocks by gzip -6, past two restart points", "gzip -6 -c big > packed", ""},
        {"gzip -1", "gzip -1 -c text > packed", ""},
        {"pigz, in independent blocks with empty stored ones between", "pigz -p 4 -b 128 -c text > packed", ""},
        {"pigz -i", "pigz -p 4 -i -b 128 -c text > packed", ""},
        {"fixed blocks", "", Member(RawDeflate(text, 6, Z_FIXED), text)},
        {"stored blocks", "", Member(RawDeflate(text, 0, Z_DEFAULT_STRATEGY), text)},
        {"random data", "gzip -9 -c random > packed", ""},
        {"text 30 KiB apart again and again", "gzip -9 -c repeated > packed", ""},
        {"one block longer than many stretches", "", Member(OneLongBlock(text.substr(0, 1 << 20)), text.substr(0, 1 << 20))},
        {"members one after another, some tiny",
         "head -c 700000 text > a; head -c 3 text > b; : > c; "
         "gzip -c a > packed; gzip -c b >> packed; gzip -c c >> packed; gzip -c text >> packed; gzip -c b >> packed",
         ""},
        {"members with an extra field, a name, a comment and a header check", "",
         Member(RawDeflate(text, 6, Z_DEFAULT_STRATEGY), text, true) + Member(RawDeflate(small, 6, Z_DEFAULT_STRATEGY), small, true)},
        {"a block start forged inside stored data", "",
         Member(ForgedInStored(inner), inner), true},
        {"bytes after the last member that begin no other", "gzip -c text > packed; printf 'not gzip at all' >> packed", ""},
        {"zeros after the last member", "gzip -c text > packed; head -c 10000 /dev/zero >> packed", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.command.empty())
            WriteFile(Path("packed"), c.bytes);
        else
            ASSERT_EQ(RunIn(dir.Path(), c.command), 0);
        // Falling back is part of the expectation: a case that the stretches should manage fails
        // if one decoder had to take over, even when the bytes are right.
        EXPECT_EQ(Expect(Path("packed"), Decompressor::Status::End), c.inOrder);
    }
}

TEST_F(ParallelGunzipTest, DamageAndCutsGiveWhatOneDecoderGives)
{
    const std::string text = WordText(2 << 20, 5);
    WriteFile(Path("text"), text);
    // Two members, so that damage can fall in a trailer or a header in the middle of the file as
    // well as at its end.
    ASSERT_EQ(RunIn(dir.Path(), "head -c 300000 text > a; gzip -6 -c a > packed; gzip -6 -c text >> packed"), 0);
    const std::string packed = ReadFile(Path("packed"));
    // Works on a fresh copy, so damages do not add up. XOR with a value other than zero is sure to
    // change the byte.
    auto changed = [&](size_t at) {
        std::string bytes = packed;
        bytes[at] ^= 0x55;
        return bytes;
    };
    struct Damage {
        std::string what;
        std::string bytes;
        Decompressor::Status status;
    };
    // A member ends with four bytes of CRC-32 and four of size, so -8 is the first byte of the
    // check and -2 lies in the size. The search for the magic starts at 10 to pass the first
    // member's own header; what it finds is the second member, with the first one's check 8 bytes
    // before. Three bytes into that header are the flags, where 0x55 turns on a reserved bit.
    std::vector<Damage> damages = {
        {"the last member's CRC-32", changed(packed.size() - 8), Decompressor::Status::Corrupt},
        {"the last member's size", changed(packed.size() - 2), Decompressor::Status::Corrupt},
        {"the first member's CRC-32", changed(ReadFile(Path("packed")).find("\x1f\x8b\x08", 10) - 8),
         Decompressor::Status::Corrupt},
        {"a byte in the middle", changed(packed.size() / 2), Decompressor::Status::Corrupt},
        {"a byte near the start", changed(200), Decompressor::Status::Corrupt},
        {"the second member's header", changed(ReadFile(Path("packed")).find("\x1f\x8b\x08", 10) + 3),
         Decompressor::Status::Corrupt},
    };
    damages.push_back({"a member whose match reaches back before its start", ReachingBack(),
                       Decompressor::Status::Corrupt});
    // Cut in each stretch, and inside the last trailer.
    for (size_t at = 1000; at < packed.size(); at += 64 * 1024 + 777)
        damages.push_back({"cut at " + std::to_string(at), packed.substr(0, at), Decompressor::Status::Cut});
    // Five of the eight trailer bytes remain: the whole CRC-32 and one byte of the size.
    damages.push_back({"cut inside the trailer", packed.substr(0, packed.size() - 3), Decompressor::Status::Cut});
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        WriteFile(Path("broken"), d.bytes);
        // The result is ignored, as a damaged file may be finished either way provided that the
        // outcome agrees.
        Expect(Path("broken"), d.status);
    }
}

TEST_F(ParallelGunzipTest, AStretchThatDecodesToMoreThanItsShareWaitsForTheReader)
{
    // Zeros compress a thousandfold: each stretch would hold far more than
    // its share, so it waits for the reader.
    ASSERT_EQ(RunIn(dir.Path(), "head -c 60000000 /dev/zero | gzip -9 > packed"), 0);
    // At about a thousand to one, 8 KiB of packed zeros decode to some 8 MB, while the 2 MiB set
    // here are meant for the stretches together.
    ParallelGunzip::Settings settings = Small();
    settings.stretch = 8 * 1024;
    settings.memory = 2 << 20;
    const Outcome got = SideBySide(Path("packed"), settings);
    EXPECT_EQ(got.status, Decompressor::Status::End);
    // Checked along with the content, since an empty result would also pass the search for a byte
    // other than zero.
    EXPECT_EQ(got.bytes.size(), 60000000u);
    EXPECT_EQ(got.bytes.find_first_not_of('\0'), std::string::npos);
}

TEST_F(ParallelGunzipTest, BytesPassedOverAreDroppedAndWhatFollowsComesRight)
{
    // A listing reads headers and passes over the data between them.
    const std::string text = WordText(3 << 20, 15);
    WriteFile(Path("text"), text);
    ASSERT_EQ(RunIn(dir.Path(), "gzip -c text > packed; head -c 1500000 packed > cut"), 0);
    for (const char* name : {"packed", "cut"}) {
        SCOPED_TRACE(name);
        const Outcome whole = InOrder(Path(name));
        File file(Path(name));
        // No restart points are wanted here, hence the null pointer.
        ParallelGunzip parallel(file.fd(), static_cast<int64_t>(ReadFile(Path(name)).size()), nullptr, Small());
        // A little more than the 64 KiB piece, so reads do not line up with pieces and the turns
        // between Decode and Pass fall at shifting places.
        std::string buffer(70000, '\0');
        size_t at = 0, got = 0;
        Decompressor::Status status;
        // Decode goes first, then the two take turns until a status other than Ok comes from
        // either.
        for (bool pass = false;; pass = !pass) {
            auto* out = reinterpret_cast<unsigned char*>(buffer.data());
            status = pass ? parallel.Pass(out, buffer.size(), got) : parallel.Decode(out, buffer.size(), got);
            if (status != Decompressor::Status::Ok)
                break;
            // After Pass the buffer is not looked at; its count alone matters.
            if (!pass) {
                EXPECT_TRUE(whole.bytes.compare(at, got, buffer, 0, got) == 0) << at;
            }
            // Moves on for both calls, so a wrong count from Pass shows up as a mismatch in the
            // next Decode.
            at += got;
        }
        EXPECT_EQ(at, whole.bytes.size());
        EXPECT_EQ(status, whole.status);
    }
}

}  // namespace
}  // namespace ostrel
