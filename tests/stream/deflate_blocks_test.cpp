// The search for block starts finds every dynamic block that zlib meets in
// gzip's output, and no offset of a block of another kind.

#include "stream/deflate_blocks.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "stream/sample_data.h"

namespace ostrel::deflate {
namespace {

using test::Deflate;
using test::Deflated;

// The span only points into the string, which must outlive it and stay unchanged.
std::span<const unsigned char> Bytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

std::string Text(size_t size)
{
    const char* words[] = {"tar ", "cpio ", "member ", "name ", "size ", "\n", "0755 ", "ustar "};
    std::mt19937 random(5);
    std::string text;
    // The size is a minimum: the last word and number may run a little past it.
    while (text.size() < size)
        text += words[random() % 8] + std::to_string(random() % 1000);
    return text;
}

TEST(DeflateBlocks, EveryDynamicBlockStartIsFound)
{
    const Deflated d = Deflate(Text(4 << 20), 6, Z_DEFAULT_STRATEGY);
    const auto bytes = Bytes(d.bytes);
    // Without enough blocks the loop below would check little or nothing.
    ASSERT_GT(d.starts.size(), 10u);
    // The last start has no next one to bound the search, so the loop stops before it.
    for (size_t i = 0; i + 1 < d.starts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DynamicHeaderAt(bytes, d.starts[i].bit), HeaderAt::Maybe);
        // A search from just after a start may find false ones, never
        // miss the next start.
        const auto found = FindDynamicHeader(bytes, d.starts[i].bit + 1, bytes.size() * 8);
        ASSERT_TRUE(found);
        // An earlier hit is allowed, since a false candidate may lie between, but the next true
        // start is itself a candidate, so the first hit can never lie beyond it.
        EXPECT_LE(*found, d.starts[i + 1].bit);
    }
}

TEST(DeflateBlocks, BlocksOfOtherKindsAndCutHeadersAreToldApart)
{
    // Z_FIXED makes zlib use its fixed codes, and level 0 below stores the text uncompressed.
    const Deflated fixed = Deflate(Text(100000), 6, Z_FIXED);
    const Deflated stored = Deflate(Text(100000), 0, Z_DEFAULT_STRATEGY);
    const Deflated dynamic = Deflate(Text(100000), 6, Z_DEFAULT_STRATEGY);
    const std::string cut = dynamic.bytes.substr(0, 20);
    const struct {
        const char* what;
        // The temporary empty string in the last case lives as long as the array, because brace
        // initialization binds it directly to this reference.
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
    // Positions are counted in bits, so the end is eight times the size.
    EXPECT_FALSE(FindDynamicHeader(Bytes(cut), 0, cut.size() * 8)) << "undecided is not found";
}

}  // namespace
}  // namespace ostrel::deflate
