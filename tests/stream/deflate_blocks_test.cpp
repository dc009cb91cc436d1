// The search for block starts finds every dynamic block that zlib meets in
// gzip's output, and no offset of a block of another kind.

#include "stream/deflate_blocks.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace ostrel::deflate {
namespace {

std::span<const unsigned char> Bytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Raw deflate of `text` at `level`, and the bits where its blocks begin,
// as zlib's inflate tells them block by block.
struct Deflated {
    std::string bytes;
    std::vector<uint64_t> starts;
};

Deflated Deflate(const std::string& text, int level, int strategy)
{
    Deflated d;
    z_stream z{};
    ::deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    d.bytes.resize(::deflateBound(&z, text.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(d.bytes.data());
    z.avail_out = static_cast<uInt>(d.bytes.size());
    EXPECT_EQ(::deflate(&z, Z_FINISH), Z_STREAM_END);
    d.bytes.resize(z.total_out);
    ::deflateEnd(&z);

    z_stream in{};
    inflateInit2(&in, -15);
    in.next_in = reinterpret_cast<Bytef*>(d.bytes.data());
    in.avail_in = static_cast<uInt>(d.bytes.size());
    std::vector<unsigned char> out(1 << 16);
    d.starts.push_back(0);
    for (int result = Z_OK; result == Z_OK;) {
        in.next_out = out.data();
        in.avail_out = static_cast<uInt>(out.size());
        result = inflate(&in, Z_BLOCK);
        if (result == Z_OK && (in.data_type & 128) && !(in.data_type & 64))
            d.starts.push_back(in.total_in * 8 - static_cast<uint64_t>(in.data_type & 7));
    }
    inflateEnd(&in);
    return d;
}

std::string Text(size_t size)
{
    const char* words[] = {"tar ", "cpio ", "member ", "name ", "size ", "\n", "0755 ", "ustar "};
    std::mt19937 random(5);
    std::string text;
    while (text.size() < size)
        text += words[random() % 8] + std::to_string(random() % 1000);
    return text;
}

TEST(DeflateBlocks, EveryDynamicBlockStartIsFound)
{
    const Deflated d = Deflate(Text(4 << 20), 6, Z_DEFAULT_STRATEGY);
    const auto bytes = Bytes(d.bytes);
    ASSERT_GT(d.starts.size(), 10u);
    for (size_t i = 0; i + 1 < d.starts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DynamicHeaderAt(bytes, d.starts[i]), HeaderAt::Maybe);
        // A search from just after a start may find false ones, never
        // miss the next start.
        const auto found = FindDynamicHeader(bytes, d.starts[i] + 1, bytes.size() * 8);
        ASSERT_TRUE(found);
        EXPECT_LE(*found, d.starts[i + 1]);
    }
}

TEST(DeflateBlocks, BlocksOfOtherKindsAndCutHeadersAreToldApart)
{
    const Deflated fixed = Deflate(Text(100000), 6, Z_FIXED);
    const Deflated stored = Deflate(Text(100000), 0, Z_DEFAULT_STRATEGY);
    const Deflated dynamic = Deflate(Text(100000), 6, Z_DEFAULT_STRATEGY);
    const std::string cut = dynamic.bytes.substr(0, 20);
    const struct {
        const char* what;
        const std::string& bytes;
        HeaderAt want;
    } cases[] = {
        {"fixed codes", fixed.bytes, HeaderAt::No},
        {"stored", stored.bytes, HeaderAt::No},
        {"dynamic", dynamic.bytes, HeaderAt::Maybe},
        {"a dynamic header cut short", cut, HeaderAt::NeedMore},
        {"nothing", std::string(), HeaderAt::NeedMore},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DynamicHeaderAt(Bytes(c.bytes), 0), c.want) << c.what;
    EXPECT_FALSE(FindDynamicHeader(Bytes(cut), 0, cut.size() * 8)) << "undecided is not found";
}

}  // namespace
}  // namespace ostrel::deflate
