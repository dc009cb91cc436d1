// Extracts an archive through the same code as the window: the application
// opens and lists it into the Qt list box, then the Read command runs with
// its dialog answered "All files" into the target directory. Prints the
// times of the listing and of the Read, and the peak memory of the process.
// With --window the main window is there too, offscreen, and shows the
// status text and the progress of the Read.
//
//   ostrel_extract_bench ARCHIVE TARGET_DIR [--window]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>

#include "app/ostrel_app.h"
#include "archive/ostrel_doc.h"
#include "extract/read_command.h"
#include "platform/framework.h"
#include "platform/platform.h"
#include "platform/qt/main_frame.h"
#include "platform/qt/qt_listbox.h"
#include "platform/qt/qt_platform.h"
#include "resources/resources.h"

namespace ostrel {
namespace {

// The window's platform, with the Read dialog answered "All files" into the
// target and messages printed: a benchmark has no user.
class BenchPlatform : public QtPlatform {
public:
    explicit BenchPlatform(std::string target) : m_target(std::move(target)) {}

    int MessageBox(const std::string& text, MsgType) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return IDOK;
    }
    int DoModal(CDialog& dialog) override
    {
        auto* read = dynamic_cast<CReadDlg*>(&dialog);
        if (!read)
            return IDCANCEL;
        read->m_strDirectory = m_target;
        read->m_bSelectedOnly = 0;
        return IDOK;
    }

private:
    std::string m_target;
};

// The listing alone, for a Read without the window.
class BenchForm : public FormHost {
public:
    QtListBox listBox;
    CListBox* ListBox(int) override { return &listBox; }
    Rect ClientRect() const override { return {0, 0, 800, 600}; }
    void MoveItem(int, const Rect& r, bool) override { listBox.setGeometry(r.x, r.y, r.cx, r.cy); }
    void SetFixedFont(int) override {}
};

long PeakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv)
{
    using namespace ostrel;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ARCHIVE TARGET_DIR [--window]\n", argv[0]);
        return 2;
    }
    const bool window = argc > 3 && std::string(argv[3]) == "--window";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    BenchPlatform platform(argv[2]);
    SetPlatform(&platform);
    COstrelApp app;
    std::unique_ptr<QtMainFrame> frame;
    BenchForm form;
    if (window) {
        frame = std::make_unique<QtMainFrame>(app);
        platform.SetMainFrame(frame.get());
    } else {
        app.View()->Attach(&form);
    }
    app.InitInstance("");
    QCoreApplication::processEvents();
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point since) {
        return std::chrono::duration<double>(Clock::now() - since).count();
    };

    const auto opened = Clock::now();
    app.OpenDocumentFile(argv[1]);
    const double listSeconds = seconds(opened);
    const long listedKiB = PeakKiB();
    const auto start = Clock::now();
    app.DispatchCommand(ID_ACTIONS_READ);
    const double readSeconds = seconds(start);

    std::printf("list_seconds %.3f\nread_seconds %.3f\npeak_mb_after_listing %.1f\npeak_mb %.1f\n",
                listSeconds, readSeconds, listedKiB / 1024.0, PeakKiB() / 1024.0);
    return 0;
}
