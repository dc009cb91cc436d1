/*
 * Sends wrapped fsync calls through the live FsyncSeam, found by a global pointer: it records the
 * path first, then a path marked as failing gives -1 with EIO and skips the real fsync.
 */
#include "write/fsync_seam.h"

#include <cerrno>
#include <string>
#include <unistd.h>

#include "support/fixtures.h"

namespace ostrel::test {
namespace {

FsyncSeam* g_seam = nullptr;

}  // namespace

FsyncSeam::FsyncSeam() { g_seam = this; }

FsyncSeam::~FsyncSeam() { g_seam = nullptr; }

bool FsyncSeam::Sync(int fd)
{
    m_synced.push_back(PathOfDescriptor(fd));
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
