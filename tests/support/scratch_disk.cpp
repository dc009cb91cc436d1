/*
 * Mounts a tmpfs on a temporary directory after moving the process into its own mount namespace. A
 * failure at any step is kept as text in m_error and leaves m_mounted false, which turns
 * SetReadOnly and the unmount into no-ops.
 */
#include "support/scratch_disk.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace ostrel::test {

namespace {

// Moves the process into a mount namespace of its own, once; what is
// mounted there no longer reaches the rest of the system.
const std::string& PrivateMounts()
{
    // Runs once per process, so a failure is remembered for later disks too.
    static const std::string error = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("cannot have mounts of its own: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot keep its mounts private: ") + std::strerror(errno);
        return std::string();
    }();
    return error;
}

}  // namespace

ScratchDisk::ScratchDisk(const std::string& options) : m_options(options)
{
    m_error = PrivateMounts();
    if (!m_error.empty())
        return;
    if (::mount("ostrel-test", Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, m_options.c_str()) != 0) {
        m_error = "cannot mount a tmpfs: " + std::string(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

ScratchDisk::~ScratchDisk()
{
    // This runs before m_dir is destroyed, so the directory is no longer a mount point when
    // TempDir removes it.
    if (m_mounted)
        ::umount2(Path().c_str(), MNT_DETACH);
}

bool ScratchDisk::SetReadOnly(bool readOnly)
{
    // A remount sets the flags afresh, so the mount's original ones are repeated.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return m_mounted && ::mount(nullptr, Path().c_str(), nullptr, flags, m_options.c_str()) == 0;
}

}  // namespace ostrel::test
