#pragma once
// What the benchmark drivers stand on: a platform with no user, which
// prints its messages, and the main window's form holding a real Qt list box.

#include <cstdio>
#include <string>

#include "platform/framework.h"
#include "platform/platform.h"
#include "platform/qt/qt_listbox.h"

namespace ostrel {

class BenchPlatform : public Platform {
public:
    int MessageBox(const std::string& text, MsgType) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return IDOK;
    }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void SetMessageText(const std::string&) override {}
    int DoModal(CDialog&) override { return IDCANCEL; }
    std::optional<FileChoice> ChooseNewArchive() override { return std::nullopt; }
    std::optional<std::string> ChooseArchiveToOpen() override { return std::nullopt; }
    void PostCommand(int) override {}
    void OpenTextViewer(const std::string&) override {}
    void WinHelp(int, HelpCommand) override {}
    bool OpenClipboard() override { return false; }
    void EmptyClipboard() override {}
    bool SetClipboardText(const std::string&) override { return false; }
    void CloseClipboard() override {}
};

class BenchForm : public FormHost {
public:
    QtListBox listBox;
    CListBox* ListBox(int) override { return &listBox; }
    Rect ClientRect() const override { return {0, 0, 800, 600}; }
    void MoveItem(int, const Rect& r, bool) override { listBox.setGeometry(r.x, r.y, r.cx, r.cy); }
    void SetFixedFont(int) override {}
};

}  // namespace ostrel
