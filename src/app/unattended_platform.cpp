#include "app/unattended_platform.h"

namespace ostrel {

UnattendedPlatform::UnattendedPlatform(Platform& shown) : m_shown(shown), m_previous(InstalledPlatform())
{
    SetPlatform(this);
}

UnattendedPlatform::~UnattendedPlatform() { SetPlatform(m_previous); }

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
    // The shown platform forgets its Cancel as its progress ends: it is noted first.
    UnattendedPlatform::CancelRequested();
    m_shown.EndProgress();
}

bool UnattendedPlatform::CancelRequested()
{
    m_cancelled = m_cancelled || QuitSignals::Raised() || m_shown.CancelRequested();
    return m_cancelled;
}

}  // namespace ostrel
