#pragma once
// The extraction and write tests are linked with close wrapped
// (tests/CMakeLists.txt): a test can have the disk fail the close of a file
// it names, as a file system that writes out at close (NFS, FUSE) does when
// it cannot.

#include <string>

namespace ostrel::test {

// Fails closes for as long as it lives.
class CloseSeam {
public:
    CloseSeam();
    ~CloseSeam();
    CloseSeam(const CloseSeam&) = delete;
    CloseSeam& operator=(const CloseSeam&) = delete;

    // From now on a close of a file whose path (with every symbolic link
    // followed) begins with `prefix` releases it but fails with `error`.
    void FailFor(const std::string& prefix, int error)
    {
        m_failing = prefix;
        m_error = error;
    }

    // Called for each close: the errno it is to fail with, 0 when it passes.
    int Close(int fd) const;

private:
    std::string m_failing;
    int m_error = 0;
};

}  // namespace ostrel::test
