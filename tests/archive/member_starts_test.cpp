#include "archive/member_starts.h"

#include <gtest/gtest.h>

#include <vector>

namespace ostrel {
namespace {

// Positions whose distances take one to nine groups of seven bits, the same
// position twice, and more entries than one stride, read back in any order.
TEST(MemberStarts, GivesBackEveryPositionAdded)
{
    std::vector<int64_t> positions = {0, 0, 1, 128, 255, 512, 16896, int64_t{1} << 21};
    for (int64_t distance : {int64_t{127}, int64_t{128}, int64_t{1} << 35, int64_t{3} << 60})
        positions.push_back(positions.back() + distance);
    for (int i = 0; positions.size() < 300; ++i)
        positions.push_back(positions.back() + 512 * (1 + i % 5) + (i % 3) * 76);
    MemberStarts starts;
    for (int64_t position : positions)
        starts.Add(position);
    ASSERT_EQ(starts.Size(), positions.size());
    for (size_t i = positions.size(); i-- > 0;)
        EXPECT_EQ(starts.At(i), positions[i]) << i;

    starts.Clear();
    EXPECT_EQ(starts.Size(), 0u);
    starts.Add(7);
    EXPECT_EQ(starts.At(0), 7);
}

}  // namespace
}  // namespace ostrel
