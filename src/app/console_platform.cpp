/*
 * Sends message boxes and status texts through one printer that prefixes each line and flushes at
 * once. A message box returns its answer immediately, and m_last suppresses a status text equal to
 * the one before it.
 */
#include "app/console_platform.h"

namespace ostrel {

void ConsolePlatform::Print(const std::string& text)
{
    // A message of several lines keeps them, each after the program's name.
    size_t start = 0;
    // Runs at least once, so an empty text still prints one prefixed line.
    do {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        std::fprintf(m_out, "ostrel: %s\n", line.c_str());
        start = end == std::string::npos ? end : end + 1;
    } while (start != std::string::npos);
    std::fflush(m_out);
}

int ConsolePlatform::MessageBox(const std::string& text, MsgType type)
{
    Print(text);
    return type == MsgType::Ok || type == MsgType::Information ? IDOK : IDNO;
}

void ConsolePlatform::SetMessageText(const std::string& text)
{
    if (text == m_last)
        return;
    m_last = text;
    Print(text);
}

}  // namespace ostrel
