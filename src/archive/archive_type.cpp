#include "archive/archive_type.h"

#include <algorithm>
#include <cstring>

#include "archive/cpio_header.h"

namespace ostrel {

namespace {

constexpr size_t kMagicOffset = 257;
constexpr size_t kMagicLength = 5;

bool StartsWith(std::span<const unsigned char> bytes, size_t offset, const char* text)
{
    const size_t length = std::strlen(text);
    return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, text, length) == 0;
}

}  // namespace

Detected DetectArchiveType(std::span<const unsigned char> block)
{
    // A cpio archive of one small file is shorter than a block; one whole
    // header is enough to call it cpio.
    if (StartsWith(block, 0, "070707") && block.size() >= kCpioHeaderSize)
        return Detected::Cpio;
    if (block.size() < kDetectBlockSize)
        return Detected::TooShort;
    if (StartsWith(block, kMagicOffset, "ustar"))
        return Detected::Ustar;
    auto magic = block.subspan(kMagicOffset, kMagicLength);
    if (std::all_of(magic.begin(), magic.end(), [](unsigned char c) { return c == 0; }))
        return Detected::Tar;
    return Detected::Unknown;
}

}  // namespace ostrel
