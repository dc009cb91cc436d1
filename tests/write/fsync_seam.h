#pragma once
// The write tests are linked with fsync wrapped (tests/CMakeLists.txt): each
// fsync of the code they link passes here, so that a test sees what reached
// the disk and in which order, or has the disk fail a sync.

#include <string>
#include <vector>

namespace ostrel::test {

// Watches the syncs for as long as it lives.
class FsyncSeam {
public:
    FsyncSeam();
    ~FsyncSeam();
    FsyncSeam(const FsyncSeam&) = delete;
    FsyncSeam& operator=(const FsyncSeam&) = delete;

    // The paths of the files synced so far, folders too, in order.
    const std::vector<std::string>& Synced() const { return m_synced; }
    // From now on a sync of the file at `path` fails as a failing disk's
    // does, with EIO.
    void FailFor(const std::string& path) { m_failing = path; }

    // Called for each fsync: false when it is to fail.
    bool Sync(int fd);

private:
    std::vector<std::string> m_synced;
    std::string m_failing;
};

}  // namespace ostrel::test
