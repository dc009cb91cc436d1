/*
 * Checks the parsing of pax records and of sparse file maps in their two written forms, and the
 * test of whether a map makes sense. Parsing and soundness are separate steps: the parsers turn
 * text into records or regions, and SparseMapSound then holds the regions against the file's real
 * size and the bytes stored. ParseSparseDataMap has a third outcome besides a map and a malformed
 * one, namely that more data is needed.
 */
#include "archive/tar_extensions.h"

#include <string>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

std::span<const unsigned char> Bytes(const std::string& text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(ParsePaxRecords, TakesRecordsWhoseLengthEndsThemAtTheirNewline)
{
    // The length counts the whole record, its own digits and the newline included: "11 path=ab\n"
    // is 2 + 1 + 4 + 1 + 2 + 1 = 11 bytes. Only the first "=" divides keyword from value, so
    // "path=a=b c" keeps the second one. NULs after the last record are padding.
    const struct {
        std::string data;
        std::optional<PaxRecords> want;
    } cases[] = {
        {"11 path=ab\n16 size=1234567\n", PaxRecords{{"path", "ab"}, {"size", "1234567"}}},
        {"8 path=\n", PaxRecords{{"path", ""}}},
        {"14 path=a=b c\n", PaxRecords{{"path", "a=b c"}}},
        {std::string("11 path=ab\n\0\0\0", 14), PaxRecords{{"path", "ab"}}},
        {"", PaxRecords{}},
        {"12 path=ab\n", std::nullopt},    // reaches past the data
        {"10 path=ab\n", std::nullopt},    // ends short of the newline
        {"11 path=abX", std::nullopt},     // no newline where it ends
        {"9 pathab\n", std::nullopt},      // no "="
        {"7 =abc\n", std::nullopt},        // no keyword
        {"x path=ab\n", std::nullopt},
        {"-11 path=ab\n", std::nullopt},
        {"3 \n", std::nullopt},
        {"99999999999999999999999 a=b\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePaxRecords(Bytes(c.data)), c.want) << c.data;
}

TEST(ParseSparseMapText, PairsOfNumbers)
{
    using Regions = std::vector<SparseRegion>;
    EXPECT_EQ(ParseSparseMapText("0,10,4096,3"), (Regions{{0, 10}, {4096, 3}}));
    EXPECT_EQ(ParseSparseMapText(""), Regions{});
    EXPECT_EQ(ParseSparseMapText("0,10,4096"), std::nullopt);
    EXPECT_EQ(ParseSparseMapText("0,-10"), std::nullopt);
    EXPECT_EQ(ParseSparseMapText("0,,1"), std::nullopt);
    EXPECT_EQ(ParseSparseMapText("0,10,"), std::nullopt);
}

TEST(ParseSparseDataMap, CompleteOnlyOnceEveryNumberIsThere)
{
    // A number may run on into the next record.
    bool malformed = true;
    // The flag starts out true so that the call itself must clear it. No map with the flag false
    // means "read on": the last number, 12, has no newline yet and may have more digits.
    EXPECT_EQ(ParseSparseDataMap("2\n0\n10\n4096\n12", malformed), std::nullopt);
    EXPECT_FALSE(malformed);

    std::string whole = "2\n0\n10\n4096\n3\n";
    whole.resize(512, '\0');
    const auto map = ParseSparseDataMap(whole, malformed);
    ASSERT_TRUE(map);
    EXPECT_FALSE(malformed);
    EXPECT_EQ(map->regions, (std::vector<SparseRegion>{{0, 10}, {4096, 3}}));
    EXPECT_EQ(map->bytes, 512);

    // A map that runs into a second record.
    std::string two = "1\n" + std::string(509, '0') + "\n" + "5\n";
    // The count line, 509 zeros and a newline fill the first 512 bytes exactly, so "5" opens the
    // second record and the map takes 1024 bytes.
    two.resize(1024, '\0');
    const auto longer = ParseSparseDataMap(two, malformed);
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->bytes, 1024);

    // Padding before the last number, a number that is none or runs on
    // too long.
    std::string early = "2\n0\n10\n4096\n";
    early.resize(512, '\0');
    for (const std::string& bad : {early, std::string("x\n"), std::string("1\n-5\n"), std::string(30, '7')}) {
        EXPECT_EQ(ParseSparseDataMap(bad, malformed), std::nullopt);
        EXPECT_TRUE(malformed) << bad;
    }
}

TEST(SparseMapSound, RegionsInOrderApartInsideTheFileHoldingTheData)
{
    using Regions = std::vector<SparseRegion>;
    // Regions may touch but not overlap, and their sizes must add up to the data size: 10 + 5 =
    // 15. An empty region at the very end is sound. The region at INT64_MAX with size 1 has an end
    // that no int64_t can hold, so it must be refused without computing that sum.
    const struct {
        Regions regions;
        int64_t realSize, dataSize;
        bool sound;
    } cases[] = {
        {{{0, 10}, {20, 5}}, 25, 15, true},
        {{{0, 10}, {10, 5}}, 100, 15, true},
        {{{100, 0}}, 100, 0, true},
        {{}, 100, 0, true},
        {{{0, 10}, {5, 5}}, 100, 15, false},
        {{{20, 5}, {0, 10}}, 100, 15, false},
        {{{95, 10}}, 100, 10, false},
        {{{0, 10}}, 100, 11, false},
        {{{INT64_MAX, 1}}, INT64_MAX, 1, false},
        {{{0, -1}}, 100, -1, false},
        {{}, -1, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SparseMapSound(c.regions, c.realSize, c.dataSize), c.sound)
            << c.regions.size() << " regions in " << c.realSize;
}

}  // namespace
}  // namespace ostrel
