#pragma once
// The status record that travels with a member name: filled from a header
// by the listing, or from a file's status by the writers.

#include <cstdint>

namespace ostrel {

inline constexpr uint32_t kModeTypeMask = 0170000;
inline constexpr uint32_t kModeDirectory = 0040000;
inline constexpr uint32_t kModeRegular = 0100000;
inline constexpr uint32_t kModeSymlink = 0120000;
inline constexpr uint32_t kModeFifo = 0010000;
inline constexpr uint32_t kModeSocket = 0140000;

// Sizes and times are 64-bit so members over 2 GiB and dates after 2038
// survive; what fits an on-disk field is the header writers' concern.
struct MemberStat {
    uint32_t dev = 0;
    uint32_t ino = 0;
    uint32_t mode = 0;
    int32_t nlink = 0;
    uint32_t uid = 0;  // unsigned, as Linux and the archive formats hold them
    uint32_t gid = 0;
    uint32_t rdev = 0;
    int64_t size = 0;
    int64_t atime = 0;
    int64_t mtime = 0;
    int64_t ctime = 0;
    // Within the second of atime and mtime, where the file or a pax record
    // gives it: 0 to 999999999.
    uint32_t atimeNsec = 0;
    uint32_t mtimeNsec = 0;
};

}  // namespace ostrel
