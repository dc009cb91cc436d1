#include "archive/archive_type.h"

#include <string>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

std::string Block(size_t size) { return std::string(size, '\0'); }

std::string WithAt(std::string bytes, size_t offset, const std::string& text)
{
    bytes.replace(offset, text.size(), text);
    return bytes;
}

struct DetectCase {
    const char* what;
    std::string bytes;
    Detected want;
};

TEST(DetectArchiveType, TellsFormatsApartByTheFirstBlock)
{
    const std::string anything(512, 'x');
    const DetectCase cases[] = {
        {"empty file", "", Detected::TooShort},
        {"511 zero bytes", Block(511), Detected::TooShort},
        {"short text", "hello", Detected::TooShort},
        {"512 zero bytes is old tar", Block(512), Detected::Tar},
        {"cpio magic", WithAt(anything, 0, "070707"), Detected::Cpio},
        {"small cpio with one whole header", WithAt(Block(87), 0, "070707"), Detected::Cpio},
        {"cpio magic but no whole header", WithAt(Block(75), 0, "070707"), Detected::TooShort},
        {"ustar and NUL", WithAt(Block(512), 257, std::string("ustar\0", 6)), Detected::Ustar},
        {"ustar and 00", WithAt(Block(512), 257, "ustar00"), Detected::Ustar},
        {"ustar and two blanks (GNU)", WithAt(Block(512), 257, "ustar  "), Detected::Ustar},
        {"ustar on a non-zero block", WithAt(anything, 257, "ustar"), Detected::Ustar},
        {"cpio wins over ustar", WithAt(WithAt(Block(512), 257, "ustar"), 0, "070707"),
         Detected::Cpio},
        {"new ascii cpio with zero magic area is taken for tar", WithAt(Block(512), 0, "070701"),
         Detected::Tar},
        {"new ascii cpio otherwise unknown", WithAt(anything, 0, "070701"), Detected::Unknown},
        {"text file", anything, Detected::Unknown},
        {"one byte in the magic area", WithAt(Block(512), 261, "x"), Detected::Unknown},
    };
    for (const auto& c : cases) {
        auto bytes = std::span(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(DetectArchiveType(bytes), c.want) << c.what;
    }
}

}  // namespace
}  // namespace ostrel
