/*
 * Keeps a pointer to the installed platform, which it does not own, and turns quit signals into a
 * flag and a byte in a pipe. A signal handler is handed no object, so QuitSignals shares both with
 * NoteQuit through file-level variables.
 */
#include "platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace ostrel {

namespace {
Platform* g_platform = nullptr;
}

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t g_quitRaised = 0;
int g_quitPipe = -1;

void NoteQuit(int)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    g_quitRaised = 1;
    if (g_quitPipe >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_quitPipe, &byte, 1);
    }
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals()
{
    g_quitRaised = 0;
    // Non-blocking, so a full pipe cannot stall the handler. If pipe2 fails, only the flag tells
    // of a signal.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) == 0)
        g_quitPipe = m_pipe[1];
    struct sigaction note {};
    note.sa_handler = NoteQuit;
    sigemptyset(&note.sa_mask);
    // A write under way is finished, not failed; the next signal is the
    // default one again, which ends the program.
    note.sa_flags = SA_RESTART | SA_RESETHAND;
    for (size_t i = 0; i < std::size(kQuitSignals); ++i)
        ::sigaction(kQuitSignals[i], &note, &m_previous[i]);
}

QuitSignals::~QuitSignals()
{
    for (size_t i = 0; i < std::size(kQuitSignals); ++i)
        ::sigaction(kQuitSignals[i], &m_previous[i], nullptr);
    // Reset before the close, so NoteQuit is not left with a stale descriptor.
    g_quitPipe = -1;
    for (const int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
}

bool QuitSignals::Raised() { return g_quitRaised != 0; }


Platform& ThePlatform()
{
    assert(g_platform && "no platform installed");
    return *g_platform;
}

void SetPlatform(Platform* platform) { g_platform = platform; }

Platform* InstalledPlatform() { return g_platform; }

}  // namespace ostrel
