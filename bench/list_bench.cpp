// Lists an archive through the same code as the window: the application,
// the document, the listing routines and the Qt list box model, on the
// offscreen platform. Prints the time the listing took and the memory the
// lines hold.
//
//   ostrel_list_bench ARCHIVE [--short]

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <QApplication>

#include "app/ostrel_app.h"
#include "archive/ostrel_doc.h"
#include "platform/framework.h"
#include "platform/platform.h"
#include "platform/qt/qt_listbox.h"

namespace ostrel {
namespace {

// Answers nothing: a benchmark has no user. Messages are printed.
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

// Resident memory of this process, in KiB.
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv)
{
    using namespace ostrel;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ARCHIVE [--short]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    BenchPlatform platform;
    SetPlatform(&platform);
    COstrelApp app;
    BenchForm form;
    form.listBox.show();
    app.View()->Attach(&form);
    app.InitInstance("");
    if (argc > 2 && std::strcmp(argv[2], "--short") == 0)
        app.Doc()->m_bVerbose = 0;
    QCoreApplication::processEvents();

    const long before = ResidentKiB();
    const auto start = std::chrono::steady_clock::now();
    app.OpenDocumentFile(argv[1]);
    form.listBox.Sync();
    QCoreApplication::processEvents();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = ResidentKiB();

    std::printf("lines %d\nseconds %.3f\nlisting_memory_mb %.1f\n", form.listBox.GetCount(),
                seconds, (after - before) / 1024.0);
    return 0;
}
