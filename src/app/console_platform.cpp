#include "app/console_platform.h"

#include <unistd.h>

namespace ostrel {

namespace {

// Held lines go out at this many bytes, or when the first is this old.
constexpr size_t kHeldMost = 64 * 1024;
constexpr auto kHeldLongest = std::chrono::milliseconds(100);

}  // namespace

ConsolePlatform::ConsolePlatform(std::FILE* out) : m_out(out), m_hold(!::isatty(::fileno(out))) {}

ConsolePlatform::~ConsolePlatform() { WriteHeld(); }

void ConsolePlatform::Print(const std::string& text)
{
    if (m_held.empty())
        m_heldSince = std::chrono::steady_clock::now();
    // A message of several lines keeps them, each after the program's name.
    size_t start = 0;
    do {
        const size_t end = text.find('\n', start);
        m_held += "ostrel: ";
        m_held.append(text, start, end == std::string::npos ? end : end - start);
        m_held += '\n';
        start = end == std::string::npos ? end : end + 1;
    } while (start != std::string::npos);
    if (m_hold)
        WriteHeldWhenDue();
    else
        WriteHeld();
}

void ConsolePlatform::WriteHeld()
{
    if (m_held.empty())
        return;
    std::fwrite(m_held.data(), 1, m_held.size(), m_out);
    std::fflush(m_out);
    m_held.clear();
}

void ConsolePlatform::WriteHeldWhenDue()
{
    // A second signal ends the program at once: after the first nothing waits.
    if (!m_held.empty()
        && (m_held.size() >= kHeldMost || QuitSignals::Raised()
            || std::chrono::steady_clock::now() - m_heldSince >= kHeldLongest))
        WriteHeld();
}

int ConsolePlatform::MessageBox(const std::string& text, MsgType type)
{
    Print(text);
    WriteHeld();
    return type == MsgType::Ok || type == MsgType::Information ? IDOK : IDNO;
}

void ConsolePlatform::SetMessageText(const std::string& text)
{
    if (text == m_last)
        return;
    m_last = text;
    Print(text);
}

void ConsolePlatform::ShowProgress(int64_t, int64_t) { WriteHeldWhenDue(); }

bool ConsolePlatform::CancelRequested()
{
    WriteHeldWhenDue();
    return false;
}

}  // namespace ostrel
