#include "write/fsync_seam.h"

#include <cerrno>
#include <climits>
#include <string>
#include <unistd.h>

namespace ostrel::test {
namespace {

FsyncSeam* g_seam = nullptr;

std::string PathOf(int fd)
{
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : "?";
}

}  // namespace

FsyncSeam::FsyncSeam() { g_seam = this; }

FsyncSeam::~FsyncSeam() { g_seam = nullptr; }

bool FsyncSeam::Sync(int fd)
{
    m_synced.push_back(PathOf(fd));
    return m_failing.empty() || m_synced.back() != m_failing;
}

}  // namespace ostrel::test

extern "C" int __real_fsync(int fd);

extern "C" int __wrap_fsync(int fd)
{
    using ostrel::test::g_seam;
    if (g_seam && !g_seam->Sync(fd)) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}
