#pragma once
// The command line's actions without a display: what a pass says and every
// message go to standard error, one line each.

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace ostrel {

class ConsolePlatform : public Platform {
public:
    explicit ConsolePlatform(std::FILE* out = stderr) : m_out(out) {}

    int MessageBox(const std::string& text, MsgType type) override;
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    // A text is printed once, however often a pass sets it.
    void SetMessageText(const std::string& text) override;
    int DoModal(CDialog&) override { return IDCANCEL; }
    std::optional<FileChoice> ChooseNewArchive() override { return std::nullopt; }
    std::optional<std::string> ChooseArchiveToOpen() override { return std::nullopt; }
    void PostCommand(int) override {}
    bool OpenTextViewer(const std::string&) override { return false; }
    void WinHelp(int, HelpCommand) override {}
    bool OpenClipboard() override { return false; }
    bool SetClipboardText(std::string) override { return false; }
    void CloseClipboard() override {}

private:
    void Print(const std::string& text);

    std::FILE* m_out;
    std::string m_last;
};

}  // namespace ostrel
