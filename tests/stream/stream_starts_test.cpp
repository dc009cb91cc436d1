// Where the next bzip2 stream or zstd frame begins, told from the bytes:
// the magics and headers as the formats lay them out; a zstd frame that
// says its size, decoded at once.

#include "stream/stream_starts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zstd.h>

namespace ostrel {
namespace {

// Lends the finders a view of a test string as unsigned bytes. Nothing is copied, so the string
// must outlive the span; the tests pass members of their case tables, which stay alive through the
// loop. The finders are then checked on hand-made bytes, and the decoder on frames that ZstdFrame
// makes with the library.
std::span<const unsigned char> Bytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// The six bytes that open a bzip2 block, 31 41 59 26 53 59 in hex, which are printable. Straight
// after the four-byte stream header they are aligned to a byte, so a plain string can stand for
// them.
const std::string kBlockMagic = "1AY&SY";
// The six bytes that close a stream. In an empty stream they follow the header directly, so a
// search for the block magic alone would miss it.
const std::string kEndMagic = "\x17\x72\x45\x38\x50\x90";

TEST(StreamStarts, Bzip2StreamsAreFoundByTheirMagicAndFirstBlock)
{
    const struct {
        const char* what;
        std::string bytes;
        size_t from;
        // The offset counts from the start of the bytes, not from `from`: with two streams of 10
        // bytes and a search from 1, the answer is 10. In "xxBZBZh1" the false start at 2 must not
        // hide the real one at 4.
        std::optional<size_t> want;
    } cases[] = {
        {"at the start", "BZh9" + kBlockMagic + "data", 0, 0},
        {"after data", "xxBZ" "BZh1" + kBlockMagic + "data", 0, 4},
        {"an empty stream", "ab" "BZh5" + kEndMagic, 0, 2},
        {"passed over before `from`", "BZh9" + kBlockMagic + "BZh9" + kBlockMagic, 1, 10},
        {"no block size digit", "BZh0" + kBlockMagic, 0, std::nullopt},
        {"no block magic after it", "BZh9 is a name, not a stream", 0, std::nullopt},
        {"cut inside the magic", "dataBZh91AY", 0, std::nullopt},
        {"nothing", "", 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindBzip2Stream(Bytes(c.bytes), c.from), c.want) << c.what;
}

TEST(StreamStarts, ZstdFrameHeadersTellTheirSize)
{
    using Kind = ZstdFrameStart::Kind;
    const std::string magic = "\x28\xb5\x2f\xfd";
    const struct {
        const char* what;
        // Built with explicit lengths where the bytes include zeros, which would otherwise end the
        // string early.
        std::string head;
        Kind kind;
        // Counts the magic too. Descriptor 0xc4 gives 4 + 1 + a window byte + 8 of size = 14, and
        // 0x43 gives 4 + 1 + 1 + 4 of dictionary id + 2 of size = 12, both more than the 8 bytes
        // supplied, so the length has to come from the descriptor. For a skippable frame it spans
        // the content as well: 8 + 5 = 13.
        size_t headerSize;
        bool checksum;
    } cases[] = {
        // Descriptor: content size flag (2 bits), single segment, unused,
        // reserved, checksum, dictionary id flag (2 bits).
        {"a window byte, nothing else", magic + std::string("\x00\x58\0\0", 4), Kind::Frame, 6, false},
        {"single segment, one size byte", magic + std::string("\x20\x10\0\0", 4), Kind::Frame, 6, false},
        {"a checksum and an eight-byte size", magic + std::string("\xc4\x58\0\0", 4), Kind::Frame, 14, true},
        {"a four-byte dictionary id, two-byte size", magic + std::string("\x43\x58\0\0", 4), Kind::Frame, 12, false},
        {"the reserved bit", magic + std::string("\x08\x58\0\0", 4), Kind::NoFrame, 0, false},
        {"a skippable frame", std::string("\x5f\x2a\x4d\x18\x05\0\0\0", 8), Kind::Skippable, 13, false},
        {"too short to tell", magic + "\x00", Kind::NeedMore, 0, false},
        {"no magic", "not zstd", Kind::NoFrame, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ZstdFrameStart start = ReadZstdFrameStart(Bytes(c.head));
        EXPECT_EQ(start.kind, c.kind);
        EXPECT_EQ(start.headerSize, c.headerSize);
        EXPECT_EQ(start.checksum, c.checksum);
    }
}

TEST(StreamStarts, ZstdBlockHeadersTellTheirContent)
{
    const struct {
        const char* what;
        // Three bytes, lowest first: one bit for last, two for the type, 21 for the size. 0x21
        // 0x03 is 801 = 100 * 8 + 1, so raw and last; 0x42 0x9c is 40002 = 5000 * 8 + 2, so a run.
        unsigned char header[3];
        // The bytes that follow the header in the frame, not the decoded ones, which is why a run
        // of 5000 counts as 1.
        std::optional<size_t> size;
        bool last;
    } cases[] = {
        {"raw, 100 bytes, last", {0x21, 0x03, 0x00}, 100, true},
        {"a run of 5000, one byte stored", {0x42, 0x9c, 0x00}, 1, false},
        {"compressed, 131071 bytes", {0xfc, 0xff, 0x0f}, 131071, false},
        {"the reserved type", {0x06, 0x00, 0x00}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ZstdBlock> block = ReadZstdBlock(c.header);
        // The presence must agree before either value is read; for the reserved type there is
        // nothing further to compare.
        ASSERT_EQ(block.has_value(), c.size.has_value());
        if (block) {
            EXPECT_EQ(block->contentSize, *c.size);
            EXPECT_EQ(block->last, c.last);
        }
    }
}

// A frame of the text, saying its size or, as a writer on a pipe makes
// it, not.
std::string ZstdFrame(const std::string& text, bool saysSize)
{
    ZSTD_CCtx* context = ZSTD_createCCtx();
    // Puts a four-byte check at the end of the frame, which the damaged case relies on.
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    // Has to come before compression starts, since the size is written in the frame header.
    if (saysSize)
        ZSTD_CCtx_setPledgedSrcSize(context, text.size());
    std::string frame(ZSTD_compressBound(text.size()) + 64, '\0');
    ZSTD_inBuffer in{text.data(), text.size(), 0};
    ZSTD_outBuffer out{frame.data(), frame.size(), 0};
    // Given all at once with the end, the library would know the size.
    if (!saysSize)
        ZSTD_compressStream2(context, &out, &in, ZSTD_e_continue);
    // Zero means that the frame is complete and flushed; until then the call is repeated.
    while (ZSTD_compressStream2(context, &out, &in, ZSTD_e_end) != 0) {
    }
    ZSTD_freeCCtx(context);
    frame.resize(out.pos);
    return frame;
}

TEST(StreamStarts, ZstdFramesThatSayTheirSizeDecodeAtOnce)
{
    const std::string text(100000, 'a');
    std::string damaged = ZstdFrame(text, true);
    // The second byte from the end lies in the four-byte check, so the blocks still decode and the
    // comparison of the check alone fails.
    damaged[damaged.size() - 2] ^= 1;  // in the check
    const struct {
        const char* what;
        std::string frame;
        // The limit is inclusive: a frame stating 100000 bytes is decoded with a limit of 100000
        // and declined with 99999.
        size_t most;
        // Three answers: true for a frame dealt with whole, false for one that proves damaged or
        // cut, and nothing where decoding at once does not apply, because the size is absent or
        // too large or there is no frame.
        std::optional<bool> want;
        std::string bytes;  // when whole
    } cases[] = {
        {"saying its size", ZstdFrame(text, true), 1 << 20, true, text},
        {"empty", ZstdFrame("", true), 1 << 20, true, ""},
        {"saying exactly the most", ZstdFrame(text, true), text.size(), true, text},
        {"saying more than the most", ZstdFrame(text, true), text.size() - 1, std::nullopt, ""},
        {"not saying its size", ZstdFrame(text, false), 1 << 20, std::nullopt, ""},
        {"a wrong check", damaged, 1 << 20, false, ""},
        {"cut", ZstdFrame(text, true).substr(0, 20), 1 << 20, false, ""},
        {"skippable", std::string("\x50\x2a\x4d\x18\x03\0\0\0abc", 11), 1 << 20, true, ""},
        {"no frame", "not a frame at all", 1 << 20, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> out;
        const std::optional<bool> got = DecodeZstdFrame(Bytes(c.frame), c.most, out);
        EXPECT_EQ(got, c.want);
        // The output is compared only on success; after the other answers the test makes no demand
        // on what `out` holds. A skippable frame succeeds with no bytes.
        if (got == std::optional<bool>(true)) {
            EXPECT_TRUE(std::string(out.begin(), out.end()) == c.bytes);
        }
    }
}

}  // namespace
}  // namespace ostrel
