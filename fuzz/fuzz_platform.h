#pragma once
// What the harnesses need of the window system: message boxes answered at
// once, a listing held in memory, and the input bytes as a file.

#include <string>
#include <vector>

#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "platform/framework.h"
#include "platform/listbox.h"
#include "platform/platform.h"

namespace ostrel::fuzz {

class MemoryListBox : public CListBox {
public:
    // A bounded list, so that the full-list path is reached too.
    static constexpr size_t kCapacity = 4096;

    int AddString(const std::string& line) override;
    void ResetContent() override { m_lines.clear(); }
    int GetCount() const override { return static_cast<int>(m_lines.size()); }
    int GetSelCount() const override { return 0; }
    std::vector<int> GetSelItems() const override { return {}; }
    void SetSel(int, bool) override {}
    std::string GetText(int index) const override { return m_lines.at(static_cast<size_t>(index)); }

private:
    std::vector<std::string> m_lines;
};

class MemoryFormHost : public FormHost {
public:
    MemoryListBox m_listBox;
    CListBox* ListBox(int) override { return &m_listBox; }
    Rect ClientRect() const override { return {0, 0, 640, 400}; }
    void MoveItem(int, const Rect&, bool) override {}
    void SetFixedFont(int) override {}
};

// Answers every question with `answer` and every dialog with Cancel.
class AnsweringPlatform : public Platform {
public:
    int m_answer = IDOK;
    int m_messages = 0;

    int MessageBox(const std::string&, MsgType) override;
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void SetMessageText(const std::string&) override {}
    int DoModal(CDialog&) override { return IDCANCEL; }
    std::optional<FileChoice> ChooseNewArchive() override { return std::nullopt; }
    std::optional<std::string> ChooseArchiveToOpen() override { return std::nullopt; }
    void PostCommand(int) override {}
    bool OpenTextViewer(const std::string&) override { return true; }
    void WinHelp(int, HelpCommand) override {}
    bool OpenClipboard() override { return false; }
    bool SetClipboardText(std::string) override { return false; }
    void CloseClipboard() override {}
};

// The fuzzer's bytes as a file in memory, named by a path that opens it.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    int m_fd;
    std::string m_path;
};

// The document and its view on a listing in memory, as the program has them.
struct FuzzDocument {
    FuzzDocument();
    AnsweringPlatform platform;
    MemoryFormHost form;
    COstrelDoc doc;
    COstrelView view;
};

}  // namespace ostrel::fuzz
