// Extracts an archive the way the program does in its window, on the
// offscreen platform: the application opens and lists the archive, then the
// Read command runs with its dialog answered "All files" into the target
// directory, its status texts and progress going through the window's own
// path. Prints the times of the listing and of the Read, and the peak memory
// of the process.
//
//   ostrel_extract_bench ARCHIVE TARGET_DIR

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <QApplication>

#include "app/ostrel_app.h"
#include "archive/ostrel_doc.h"
#include "extract/read_command.h"
#include "platform/framework.h"
#include "platform/platform.h"
#include "platform/qt/main_frame.h"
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
        std::fprintf(stderr, "usage: %s ARCHIVE TARGET_DIR\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);
    BenchPlatform platform(argv[2]);
    SetPlatform(&platform);
    COstrelApp app;
    QtMainFrame frame(app);
    platform.SetMainFrame(&frame);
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
