/*
 * Hands made-up first blocks to DetectFormat and checks which archive type, or none, comes back.
 * Most cases take a block of zeros or of 'x' and lay a magic or a checksum over it with WithAt.
 * The loop at the end turns a null result into kNone, so one comparison serves found and refused
 * alike. Blocks that bear two signs at once pin which of them wins.
 */
#include "archive/archive_format.h"

#include <string>

#include <gtest/gtest.h>

#include "support/archive_bytes.h"

namespace ostrel {
namespace {

std::string Block(size_t size) { return std::string(size, '\0'); }

std::string WithAt(std::string bytes, size_t offset, const std::string& text)
{
    // As many bytes go out as come in, so a patch that ends inside the block leaves its length and
    // the other fields' offsets alone.
    bytes.replace(offset, text.size(), text);
    return bytes;
}

// No format: the document says the file is too short or of no known type.
constexpr int16_t kNone = -1;

struct DetectCase {
    const char* what;
    std::string bytes;
    int16_t want;
};

TEST(DetectFormat, TellsFormatsApartByTheFirstBlock)
{
    const std::string anything(512, 'x');
    // Sealed last, since a tar checksum covers the whole header: clearing the magic at 257
    // afterwards would spoil it.
    const std::string oldTar = test::SealTar(WithAt(test::TarHeader("f", "00000000001 "), 257,
                                                    std::string(8, '\0')));
    // Several sizes sit beside a limit: 511 and 512 for a tar block, 75 for the 76-byte cpio
    // header, 109 and 110 for newc.
    const DetectCase cases[] = {
        {"empty file", "", kNone},
        {"511 zero bytes", Block(511), kNone},
        {"short text", "hello", kNone},
        {"512 zero bytes is old tar", Block(512), ARCHIVE_TAR},
        {"cpio magic", WithAt(anything, 0, "070707"), ARCHIVE_CPIO},
        {"small cpio with one whole header", WithAt(Block(87), 0, "070707"), ARCHIVE_CPIO},
        {"cpio magic but no whole header", WithAt(Block(75), 0, "070707"), kNone},
        {"ustar and NUL", WithAt(Block(512), 257, std::string("ustar\0", 6)), ARCHIVE_USTAR},
        {"ustar and 00", WithAt(Block(512), 257, "ustar00"), ARCHIVE_USTAR},
        {"ustar and two blanks (GNU)", WithAt(Block(512), 257, "ustar  "), ARCHIVE_USTAR},
        {"ustar on a non-zero block", WithAt(anything, 257, "ustar"), ARCHIVE_USTAR},
        {"cpio wins over ustar", WithAt(WithAt(Block(512), 257, "ustar"), 0, "070707"),
         ARCHIVE_CPIO},
        {"newc with zeros in the magic area is no tar", WithAt(Block(512), 0, "070701"), ARCHIVE_NEWC},
        {"newc with its checksum", WithAt(Block(110), 0, "070702"), ARCHIVE_NEWC},
        {"newc magic but no whole header", WithAt(Block(109), 0, "070701"), kNone},
        {"binary cpio", WithAt(Block(512), 0, "\xc7\x71"), kNone},
        {"another cpio magic", WithAt(Block(512), 0, "070703"), kNone},
        {"sound old tar header", oldTar, ARCHIVE_TAR},
        {"old tar header whose checksum fails", WithAt(oldTar, 148, "000001"), kNone},
        {"old tar header without a checksum", WithAt(oldTar, 148, std::string(8, ' ')), kNone},
        {"an end record first is an empty old tar", WithAt(Block(512), 300, "junk"), ARCHIVE_TAR},
        {"newc on other bytes", WithAt(anything, 0, "070701"), ARCHIVE_NEWC},
        {"text file", anything, kNone},
        {"one byte in the magic area", WithAt(Block(512), 261, "x"), kNone},
    };
    for (const auto& c : cases) {
        auto bytes = std::span(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        const ArchiveFormat* format = DetectFormat(bytes);
        EXPECT_EQ(format ? format->type : kNone, c.want) << c.what;
    }
}

}  // namespace
}  // namespace ostrel
