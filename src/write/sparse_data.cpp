#include "write/sparse_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ostrel {

std::vector<SparseRegion> DataRegions(int fd, int64_t size)
{
    // One call tells most files apart: their first hole is their end.
    // Seeking moves the offset, which the copy starts from.
    const off_t first = size > 0 ? ::lseek(fd, 0, SEEK_HOLE) : -1;
    if (first < 0 || first >= size) {
        ::lseek(fd, 0, SEEK_SET);
        return {};
    }
    std::vector<SparseRegion> regions;
    bool known = true;
    for (int64_t at = 0; at < size;) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0 || data >= size) {
            known = data >= 0 || errno == ENXIO;  // ENXIO: a hole to the end
            break;
        }
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0) {
            known = false;
            break;
        }
        const int64_t end = std::min<int64_t>(hole, size);
        regions.push_back({data, end - data});
        at = end;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0 || !known)
        return {};
    regions.push_back({size, 0});
    return regions;
}

bool SeekInput(int fd, int64_t offset) { return ::lseek(fd, offset, SEEK_SET) == offset; }

}  // namespace ostrel
