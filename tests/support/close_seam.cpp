/*
 * Sends each close of the wrapped binary through the living CloseSeam, which picks the ones that
 * must report an error.
 */
#include "support/close_seam.h"

#include <cerrno>
#include <string>

#include "support/fixtures.h"

namespace ostrel::test {
namespace {

CloseSeam* g_seam = nullptr;

}  // namespace

CloseSeam::CloseSeam() { g_seam = this; }

CloseSeam::~CloseSeam() { g_seam = nullptr; }

int CloseSeam::Close(int fd) const
{
    return !m_failing.empty() && PathOfDescriptor(fd).starts_with(m_failing) ? m_error : 0;
}

}  // namespace ostrel::test

extern "C" int __real_close(int fd);

extern "C" int __wrap_close(int fd)
{
    using ostrel::test::g_seam;
    // Asked before the real close, since /proc/self/fd no longer names the descriptor afterwards.
    const int error = g_seam ? g_seam->Close(fd) : 0;
    const int result = __real_close(fd);
    if (error == 0)
        return result;
    // As on Linux: the descriptor is gone whatever close answers.
    errno = error;
    return -1;
}
