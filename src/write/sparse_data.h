#pragma once
// Where a file keeps its data, as the file system tells it: the regions
// between its holes, for the pax writer's sparse members.

#include <cstdint>
#include <vector>

#include "archive/member_entry.h"

namespace ostrel {

// The regions of data of the open file `fd` of `size` bytes, in order, and
// after them an empty region at its end, as GNU tar maps them; nothing
// when the file has no hole or the file system cannot say. The file's
// offset is back at its start.
std::vector<SparseRegion> DataRegions(int fd, int64_t size);

// Moves the file's offset to `offset`; false, with errno set, when it
// cannot.
bool SeekInput(int fd, int64_t offset);

}  // namespace ostrel
