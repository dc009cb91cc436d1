#pragma once
// Telling the three archive formats apart by the first block of a file.

#include <cstdint>
#include <span>

namespace ostrel {

inline constexpr int16_t ARCHIVE_CPIO = 0;
inline constexpr int16_t ARCHIVE_USTAR = 1;
inline constexpr int16_t ARCHIVE_TAR = 2;

inline constexpr size_t kDetectBlockSize = 512;

enum class Detected { Cpio, Ustar, Tar, TooShort, Unknown };

// `block` holds the first bytes of the file, at most kDetectBlockSize.
Detected DetectArchiveType(std::span<const unsigned char> block);

}  // namespace ostrel
