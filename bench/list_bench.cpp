// Opens an archive the way the program does when it is named on the command
// line: the Qt platform, the main window and the application's start-up, on
// the offscreen platform, so the listing reports its progress through the
// same path as in the window. Prints the time until the listing is complete
// and shown, the CPU time, the memory the lines hold, the peak memory and
// the time one paint of the rows in view takes.
//
//   ostrel_list_bench ARCHIVE [--short]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <QApplication>

#include "app/ostrel_app.h"
#include "archive/ostrel_doc.h"
#include "platform/qt/main_frame.h"
#include "platform/qt/qt_form_view.h"
#include "platform/qt/qt_listbox.h"
#include "platform/qt/qt_platform.h"
#include "resources/resources.h"

namespace ostrel {
namespace {

// Messages are printed and answered: a benchmark has no user.
class BenchPlatform : public QtPlatform {
public:
    int MessageBox(const std::string& text, MsgType) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return IDOK;
    }
};

// A line of /proc/self/status in KiB: VmRSS now, VmHWM at its peak.
long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");  // QT_QPA_PLATFORM=xcb measures a real display
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);
    BenchPlatform platform;
    SetPlatform(&platform);
    COstrelApp app;
    QtMainFrame frame(app);
    platform.SetApp(&app);
    platform.SetMainFrame(&frame);
    if (argc > 2 && std::strcmp(argv[2], "--short") == 0)
        app.Doc()->m_bVerbose = 0;
    auto& listBox = *static_cast<QtListBox*>(frame.Form()->Control(IDC_LISTBOX));

    const long before = StatusKiB("VmRSS:");
    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    app.InitInstance(argv[1]);
    listBox.Sync();
    QCoreApplication::processEvents();
    frame.repaint();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;
    const long after = StatusKiB("VmRSS:");
    // One paint of the rows in view, the work of every scroll step.
    const auto paintStart = std::chrono::steady_clock::now();
    listBox.viewport()->repaint();
    const double paintMs = std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - paintStart)
                               .count();

    std::printf("lines %d\nseconds %.3f\ncpu_seconds %.3f\nlisting_memory_mib %.1f\n"
                "peak_memory_mib %.1f\npaint_ms %.1f\n",
                listBox.GetCount(), seconds, cpu, (after - before) / 1024.0,
                StatusKiB("VmHWM:") / 1024.0, paintMs);
    return 0;
}
