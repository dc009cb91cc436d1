#pragma once
// A platform with no main window behind it, as the command line's actions
// have: dialogs and choosers are cancelled, and there is no text viewer,
// help or clipboard to offer.

#include <optional>
#include <string>

#include "platform/platform.h"

namespace ostrel {

class WindowlessPlatform : public Platform {
public:
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    int DoModal(CDialog&) override { return IDCANCEL; }
    std::optional<FileChoice> ChooseNewArchive() override { return std::nullopt; }
    std::optional<std::string> ChooseArchiveToOpen() override { return std::nullopt; }
    void PostCommand(int) override {}
    bool OpenTextViewer(const std::string&) override { return false; }
    void WinHelp(int, HelpCommand) override {}
    bool OpenClipboard() override { return false; }
    bool SetClipboardText(std::string) override { return false; }
    void CloseClipboard() override {}
};

}  // namespace ostrel
