#include "app/unattended_platform.h"

#include <csignal>

namespace ostrel {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void NoteInterrupt(int) { g_interrupted = 1; }

}  // namespace

UnattendedPlatform::UnattendedPlatform(Platform& shown) : m_shown(shown), m_previous(InstalledPlatform())
{
    SetPlatform(this);
    g_interrupted = 0;
    struct sigaction note {};
    note.sa_handler = NoteInterrupt;
    sigemptyset(&note.sa_mask);
    // A write under way is finished, not failed.
    note.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGINT, &note, &m_interrupt);
    ::sigaction(SIGTERM, &note, &m_terminate);
}

UnattendedPlatform::~UnattendedPlatform()
{
    ::sigaction(SIGINT, &m_interrupt, nullptr);
    ::sigaction(SIGTERM, &m_terminate, nullptr);
    SetPlatform(m_previous);
}

int UnattendedPlatform::MessageBox(const std::string& text, MsgType type)
{
    switch (type) {
    case MsgType::Ok:
        ++m_faults;
        return m_shown.MessageBox(text, type);
    case MsgType::Information: return m_shown.MessageBox(text, type);
    // A member whose header is damaged is passed over, and that is a fault.
    case MsgType::YesNoCancel: ++m_faults; return IDNO;
    // Nothing is replaced, restored or run that the user did not ask for.
    case MsgType::YesNo:
    case MsgType::YesNoDefaultNo: break;
    }
    return IDNO;
}

void UnattendedPlatform::EndProgress()
{
    m_cancelled = m_cancelled || g_interrupted || m_shown.CancelRequested();
    m_shown.EndProgress();
}

bool UnattendedPlatform::CancelRequested()
{
    m_cancelled = m_cancelled || g_interrupted || m_shown.CancelRequested();
    return m_cancelled;
}

}  // namespace ostrel
