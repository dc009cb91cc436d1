#pragma once
// The command line's actions without a display: what a pass says and every
// message go to standard error, one line each.

#include <cstdio>
#include <string>

#include "platform/windowless_platform.h"

namespace ostrel {

class ConsolePlatform : public WindowlessPlatform {
public:
    explicit ConsolePlatform(std::FILE* out = stderr) : m_out(out) {}

    int MessageBox(const std::string& text, MsgType type) override;
    // A text is printed once, however often a pass sets it.
    void SetMessageText(const std::string& text) override;

private:
    void Print(const std::string& text);

    std::FILE* m_out;
    std::string m_last;
};

}  // namespace ostrel
