/*
 * Checks that the lower-case style leaves the UTF-8 bytes of a non-ASCII capital unchanged.
 */
#include "platform/dialog.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(EditText, LowerCaseStyleFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(EditText(kLowerCase, "ABC/Def\xC3\x84.TXT"), "abc/def\xC3\x84.txt");
    EXPECT_EQ(EditText(kNoStyle, "ABC"), "ABC");
}

}  // namespace
}  // namespace ostrel
