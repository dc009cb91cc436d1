#pragma once
// A small file system of its own for the faults of a disk: a tmpfs of a
// chosen size mounted on a fresh directory, that can be made read-only. The
// mount lives in a mount namespace private to the test process, so nothing
// outside sees it and it goes with the process, however that ends. Mounting
// needs root with the right to mount; a test skips where that is missing.

#include <string>

#include "support/fixtures.h"

namespace ostrel::test {

class ScratchDisk {
public:
    // `options` as `mount -o` takes them for tmpfs: "size=1m", "nr_inodes=3".
    explicit ScratchDisk(const std::string& options);
    ~ScratchDisk();
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    // Why it is not mounted.
    const std::string& Error() const { return m_error; }
    const std::string& Path() const { return m_dir.Path(); }
    std::string operator/(const std::string& name) const { return m_dir / name; }

    // False when the kernel refuses, as it does while a file on the disk is
    // open for writing.
    bool SetReadOnly(bool readOnly);

private:
    TempDir m_dir;
    std::string m_options;
    bool m_mounted = false;
    std::string m_error;
};

}  // namespace ostrel::test
