#pragma once
// The command line's actions without a display: what a pass says and every
// message go to standard error, one line each. Into a terminal each line
// goes at once; into a pipe or a file the lines are held and written
// together, since a write for each member's line can cost as much as the
// member: they still come out in order, within a short while, at once
// with a message or once a signal asks the program to end, and all of
// them before the platform goes.

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/windowless_platform.h"

namespace ostrel {

class ConsolePlatform : public WindowlessPlatform {
public:
    explicit ConsolePlatform(std::FILE* out = stderr);
    ~ConsolePlatform() override;
    ConsolePlatform(const ConsolePlatform&) = delete;
    ConsolePlatform& operator=(const ConsolePlatform&) = delete;

    int MessageBox(const std::string& text, MsgType type) override;
    // A text is printed once, however often a pass sets it.
    void SetMessageText(const std::string& text) override;
    // Polled all through a pass: lines held too long go out.
    void ShowProgress(int64_t done, int64_t total) override;
    bool CancelRequested() override;
    void EndProgress() override { WriteHeld(); }

private:
    void Print(const std::string& text);
    void WriteHeld();
    void WriteHeldWhenDue();

    std::FILE* m_out;
    const bool m_hold;  // not a terminal
    std::string m_held;
    std::chrono::steady_clock::time_point m_heldSince;
    std::string m_last;
};

}  // namespace ostrel
