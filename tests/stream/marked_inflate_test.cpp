// Deflate decoded from a block in the middle of the data, its window not
// known: with the marks put in from the real window, the bytes are those
// that zlib decodes from the start; what ISA-L would refuse is refused.

#include "stream/marked_inflate.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "stream/deflate_writer.h"
#include "stream/sample_data.h"

namespace ostrel::deflate {
namespace {

using test::BlockStart;
using test::Deflate;
using test::Deflated;
using test::DeflateWriter;
using test::RandomBytes;
using test::WordText;

// A view, not a copy: the string must outlive every input built on it, so the tests keep the data
// in a named variable.
std::span<const unsigned char> Bytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Decodes from `bit` to the data's end; each mark put in from `before`,
// the decoded bytes that come before the bit. Also how many marks there were.
struct Decoded {
    // A mark whose place lies further back than `before` reaches becomes '?', so a wrong mark
    // shows up as a wrong byte.
    std::string bytes;
    size_t marks = 0;
    // The last answer of Run; Full and Block only continue the loop, so DecodeFrom never returns
    // either.
    MarkedInflate::Stop stop = MarkedInflate::Stop::Full;
};

Decoded DecodeFrom(const std::string& data, uint64_t bit, const std::string& before, size_t piece = 4096)
{
    CompressedInput input(Bytes(data));
    MarkedInflate inflate(input, bit);
    Decoded d;
    for (;;) {
        // A small piece makes Run stop often inside blocks, so matches and marks must survive
        // being split between calls.
        d.stop = inflate.Run(piece);
        for (Symbol s : inflate.Fresh()) {
            if (s < kMarked) {
                d.bytes += static_cast<char>(s);
                continue;
            }
            ++d.marks;
            // A mark counts from the window's oldest byte, so the distance back from the start is
            // the window's size less that place. With "0123456789" before the bit, the mark
            // kMarked + kWindowSize - 10 gives back = 10, which is '0'.
            const size_t back = kWindowSize - (s - kMarked);
            d.bytes += back <= before.size() ? before[before.size() - back] : '?';
        }
        // Fresh is read before Taken gives the symbols up, and this comes before the return so
        // that the last piece is counted too.
        inflate.Taken();
        if (d.stop != MarkedInflate::Stop::Full && d.stop != MarkedInflate::Stop::Block)
            return d;
    }
}

TEST(MarkedInflate, FromAnyBlockGivesTheBytesOnceTheMarksArePutIn)
{
    const std::string text = WordText(3 << 20, 1);
    const std::string mixed = WordText(200000, 2) + RandomBytes(200000, 3) + WordText(200000, 4);
    const struct {
        const char* what;
        // A reference, so the large texts are not copied. The last case binds a temporary, which
        // the braces of this aggregate keep alive as long as `cases`.
        const std::string& data;
        int level;
        int strategy;
    } cases[] = {
        {"dynamic blocks", text, 6, Z_DEFAULT_STRATEGY},
        {"dynamic blocks, fastest", text, 1, Z_DEFAULT_STRATEGY},
        {"fixed blocks", mixed, 6, Z_FIXED},
        {"stored blocks", mixed, 0, Z_DEFAULT_STRATEGY},
        {"text, then random, then text", mixed, 9, Z_DEFAULT_STRATEGY},
        {"runs of one byte", std::string(1 << 20, 'x') + text.substr(0, 100000), 6, Z_RLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Deflated d = Deflate(c.data, c.level, c.strategy);
        // With at least four blocks the indices below are four different ones: for four they are
        // 0, 1, 2 and 3, while three would give 1 twice.
        ASSERT_GT(d.starts.size(), 3u);
        for (size_t i : {size_t{0}, size_t{1}, d.starts.size() / 2, d.starts.size() - 1}) {
            SCOPED_TRACE(i);
            const BlockStart& start = d.starts[i];
            const Decoded got = DecodeFrom(d.bytes, start.bit, c.data.substr(0, start.out));
            EXPECT_EQ(got.stop, MarkedInflate::Stop::Final);
            // Compared inside EXPECT_TRUE so that a failure prints a size and not megabytes of
            // data.
            EXPECT_TRUE(got.bytes == c.data.substr(start.out)) << got.bytes.size() << " bytes";
            if (start.out == 0) {
                // Nothing stands before the first byte of output, so no match can reach out of
                // what was decoded.
                EXPECT_EQ(got.marks, 0u);
            }
        }
    }
}

TEST(MarkedInflate, MarksGoOnceAWindowFreeOfThemFollows)
{
    // A match reaches back before the first block decoded, then 40 KiB of
    // literals follow: the window is known from there.
    const auto literals = DeflateWriter::FixedLiterals();
    const auto distances = DeflateWriter::FixedDistances();
    DeflateWriter w;
    w.Stored("0123456789", false);
    // Bit 120: three header bits padded to 8, 32 for the length and its complement, 80 for the ten
    // digits.
    const uint64_t second = w.BitCount();
    w.FixedHeader(false);
    // Length 10 is symbol 264 with no extra bits; distance 10 is symbol 6, base 9, with 1 in two
    // extra bits. The copy is exactly the ten stored digits.
    w.Match(literals, distances, 10, 10);
    w.Literals(literals, WordText(40000, 5));
    w.Symbol(literals, 256);
    const uint64_t third = w.BitCount();
    w.FixedHeader(true);
    w.Literals(literals, "end");
    w.Symbol(literals, 256);
    const std::string data = w.Finished();

    CompressedInput input(Bytes(data));
    MarkedInflate inflate(input, second);
    EXPECT_FALSE(inflate.MarkFree());
    // The limit is far above the block's 40010 symbols, so the stop must come from the block's end
    // and not from a full piece.
    ASSERT_EQ(inflate.Run(1 << 20), MarkedInflate::Stop::Block);
    EXPECT_EQ(inflate.Bit(), third);
    ASSERT_EQ(inflate.Fresh().size(), 40010u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(inflate.Fresh()[i], kMarked + kWindowSize - 10 + i);
    EXPECT_TRUE(inflate.MarkFree());
    EXPECT_EQ(inflate.Window().size(), kWindowSize);
    inflate.Taken();
    EXPECT_EQ(inflate.Run(1 << 20), MarkedInflate::Stop::Final);
    // Only "end": the end-of-block symbol gives no output, and the earlier 40010 symbols went with
    // Taken.
    EXPECT_EQ(inflate.Fresh().size(), 3u);
}

// Blocks that no decoder should take, and data that ends inside a block.
TEST(MarkedInflate, RefusesWhatISALRefusesAndTellsACut)
{
    const auto fixed = DeflateWriter::FixedLiterals();
    const auto fixedDistances = DeflateWriter::FixedDistances();
    // The fixed distance code here has 30 symbols. With 32 of five bits, symbol 30 gets the code
    // 11110, and the lower symbols keep the codes they have there.
    const DeflateWriter::Code allDistances(std::vector<uint8_t>(32, 5));
    std::vector<uint8_t> three(258, 0);
    // Three codes of one bit, where only two fit. The distance code below is complete, so the
    // literal lengths alone are at fault.
    three['a'] = three['b'] = three[256] = 1;
    const DeflateWriter::Code oversubscribed(three);
    const DeflateWriter::Code twoDistances(std::vector<uint8_t>{1, 1});

    auto fixedWith = [&](auto body) {
        DeflateWriter w;
        w.FixedHeader(true);
        // Two bytes of output come first, so distance symbol 0, one byte back, stays inside the
        // data and cannot be the reason for a refusal.
        w.Literals(fixed, "ab");
        body(w);
        w.Symbol(fixed, 256);
        return w.Finished();
    };
    const std::string text = Deflate(WordText(100000, 6), 6, Z_DEFAULT_STRATEGY).bytes;
    // Code 284 with extra bits 31 means 227 + 31 = 258, which Match would write as code 285; it
    // must be accepted. The stored block cut to 500 bytes has a five-byte header and 495 of its
    // 1000 bytes.
    const struct {
        const char* what;
        std::string data;
        MarkedInflate::Stop want;
    } cases[] = {
        {"length symbol 286", fixedWith([&](DeflateWriter& w) { w.Symbol(fixed, 286); w.Symbol(fixedDistances, 0); }),
         MarkedInflate::Stop::Broken},
        {"distance symbol 30", fixedWith([&](DeflateWriter& w) { w.Symbol(fixed, 257); w.Symbol(allDistances, 30); }),
         MarkedInflate::Stop::Broken},
        {"block type 3", [] { DeflateWriter w; w.Bits(7, 3); return w.Finished() + std::string(600, '\0'); }(),
         MarkedInflate::Stop::Broken},
        {"stored length without its complement", [] { DeflateWriter w; w.Stored("abc", true, true); return w.Finished(); }(),
         MarkedInflate::Stop::Broken},
        {"over-subscribed code", [&] {
             DeflateWriter w;
             w.DynamicHeader(oversubscribed, twoDistances, true);
             w.Literals(oversubscribed, "ab");
             return w.Finished();
         }(), MarkedInflate::Stop::Broken},
        {"the longest length by code 284", fixedWith([&](DeflateWriter& w) { w.Symbol(fixed, 284); w.Bits(31, 5); w.Symbol(fixedDistances, 0); }),
         MarkedInflate::Stop::Final},
        {"cut inside a block", text.substr(0, text.size() / 2), MarkedInflate::Stop::Cut},
        {"cut inside a stored block", [] { DeflateWriter w; w.Stored(std::string(1000, 's'), true); return w.Finished().substr(0, 500); }(),
         MarkedInflate::Stop::Cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the stop is compared, so the empty `before` does no harm.
        EXPECT_EQ(DecodeFrom(c.data, 0, "").stop, c.want);
    }
}

TEST(MarkedInflate, AnInputThatIsNotFinalAsksForMore)
{
    const Deflated d = Deflate(WordText(300000, 7), 6, Z_DEFAULT_STRATEGY);
    CompressedInput input(Bytes(d.bytes));
    // The input ends halfway for now but is not final, so running out must give NeedMore where a
    // final input gives Cut.
    input.SetEnd(static_cast<int64_t>(d.bytes.size() / 2), false);
    MarkedInflate inflate(input, 0);
    MarkedInflate::Stop stop;
    std::string got;
    while ((stop = inflate.Run(1 << 16)) == MarkedInflate::Stop::Full || stop == MarkedInflate::Stop::Block) {
        // Decoding began at bit 0, so there are no marks and each symbol fits a char.
        for (Symbol s : inflate.Fresh())
            got += static_cast<char>(s);
        inflate.Taken();
    }
    // Symbols still in Fresh at this stop are not collected here; the comparison at the end holds
    // only if the next Run keeps them.
    ASSERT_EQ(stop, MarkedInflate::Stop::NeedMore);
    input.SetEnd(static_cast<int64_t>(d.bytes.size()), true);
    // The same decoder goes on from where it stopped, inside a block or not, with no new start
    // bit.
    while ((stop = inflate.Run(1 << 16)) == MarkedInflate::Stop::Full || stop == MarkedInflate::Stop::Block) {
        for (Symbol s : inflate.Fresh())
            got += static_cast<char>(s);
        inflate.Taken();
    }
    EXPECT_EQ(stop, MarkedInflate::Stop::Final);
    // The loop ends on Final before its body runs, so the last piece is collected here.
    for (Symbol s : inflate.Fresh())
        got += static_cast<char>(s);
    EXPECT_TRUE(got == WordText(300000, 7));
}

}  // namespace
}  // namespace ostrel::deflate
