/*
 * Checks a store of text lines against a plain vector holding the same lines. Lines are appended
 * or inserted, then read back by index, whole or cut to a limit. Two further tests bound the bytes
 * stored for lines that resemble their neighbours.
 */
#include "platform/line_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ostrel {
namespace {

std::vector<std::string> Lines(const LineStore& store)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < store.Count(); ++i)
        lines.push_back(store.Line(i));
    return lines;
}

// Lines that share prefixes of every length with their neighbours, empty
// ones, and one long enough to need more than one byte for its length.
std::vector<std::string> Sample()
{
    // These nine lines take indices 0 to 8, the numbered ones 9 to 48, the two long ones 49 and
    // 50, and "tail" 51, which makes 52 in all.
    std::vector<std::string> lines = {"", "a", "ab", "abc", "ab", "", "b", "b", "ba"};
    for (int i = 0; i < 40; ++i)
        lines.push_back("000644 1     0     0  dir/file" + std::to_string(i));
    lines.push_back(std::string(70000, 'x'));
    // Differs from the line before only after 70000 shared characters.
    lines.push_back(std::string(70000, 'x') + "y");
    lines.push_back("tail");
    return lines;
}

TEST(LineStore, GivesBackEveryLineInAnyOrder)
{
    const std::vector<std::string> want = Sample();
    LineStore store;
    for (const std::string& line : want)
        store.Append(line);
    ASSERT_EQ(store.Count(), want.size());
    EXPECT_EQ(Lines(store), want);
    // Reading backwards shows that a line does not depend on the one before it having been read
    // first. The decrement inside the condition ends the loop at 0 without wrapping.
    for (size_t i = want.size(); i-- > 0;)
        EXPECT_EQ(store.Line(i), want[i]) << i;
    for (size_t i : {17u, 3u, 48u, 16u, 15u, 31u, 0u})
        EXPECT_EQ(store.Line(i), want[i]) << i;
    // An index past the end gives an empty line.
    EXPECT_EQ(store.Line(want.size()), "");
    // The limits give nothing, cut inside short lines, stop one short of a long line and take the
    // longest one exactly. At 25 a numbered line ends after "dir".
    for (size_t limit : {0u, 2u, 25u, 69999u, 70001u})
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(store.LineStart(i, limit), want[i].substr(0, limit)) << i << " " << limit;
}

TEST(LineStore, InsertsAnywhere)
{
    // Position 0 is the front, 51 lies just before "tail", and 52 equals the count, so it inserts
    // at the end.
    for (size_t at : {0u, 1u, 15u, 16u, 17u, 33u, 51u, 52u}) {
        std::vector<std::string> want = Sample();
        LineStore store;
        for (const std::string& line : want)
            store.Append(line);
        store.Insert(at, "000644 1     0     0  dir/inserted");
        want.insert(want.begin() + static_cast<std::ptrdiff_t>(std::min(at, want.size())),
                    "000644 1     0     0  dir/inserted");
        EXPECT_EQ(Lines(store), want) << "at " << at;
        // An append after an insert must build on the line that is now last, most of all when the
        // insert was at the end.
        store.Append("after");
        EXPECT_EQ(store.Line(store.Count() - 1), "after");
        EXPECT_EQ(store.Line(store.Count() - 2), want.back());
    }
}

TEST(LineStore, ClearEmptiesIt)
{
    LineStore store;
    store.Append("one");
    store.Append("two");
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.StoredBytes(), 0u);
    // Shares its first letter with the cleared "two", so it comes back whole only if nothing of
    // the old lines is still used.
    store.Append("three");
    EXPECT_EQ(Lines(store), std::vector<std::string>{"three"});
}

TEST(LineStore, NeighboursThatShareTheirStartTakeLittleRoom)
{
    LineStore store;
    for (int i = 0; i < 10000; ++i)
        store.Append("100644 1  1000  1000      4096  05-03-1997 14:07  src/dir/file" +
                     std::to_string(100000 + i) + ".c");
    // Each line has 70 characters, 700000 in all, and the bound allows 120000.
    EXPECT_LT(store.StoredBytes(), 10000u * 12);
}

// Sizes and times that change from one member to the next, as in a real
// tree, still share the columns that stay.
TEST(LineStore, MembersOfVariedSizesAndTimesTakeLittleRoom)
{
    LineStore store;
    std::vector<std::string> want;
    unsigned seed = 1;
    // A fixed seed gives the same sequence in every run, and unsigned overflow simply wraps. The
    // result lies between 0 and 99999.
    auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 8) % 100000; };
    for (int i = 0; i < 10000; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "100644 1  1000  1000 %9u  %02u-%02u-20%02u %02u:%02u  src/Dir%02d/file_%u.c",
                      next() * (i % 7 + 1), next() % 28 + 1, next() % 12 + 1, next() % 25,
                      next() % 24, next() % 60, i / 400, next());
        // Kept as printed, because the order in which the next() arguments are evaluated is not
        // fixed.
        want.emplace_back(line);
        store.Append(want.back());
    }
    // A line has at most 72 characters, so 40 bytes each leaves room for the changing digits but
    // not for whole lines.
    EXPECT_LT(store.StoredBytes(), want.size() * 40);
    EXPECT_EQ(Lines(store), want);
}

}  // namespace
}  // namespace ostrel
