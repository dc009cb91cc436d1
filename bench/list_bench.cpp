// Opens an archive the way the program does when it is named on the command
// line: the Qt platform, the main window and the application's start-up, on
// the offscreen platform, so the listing reports its progress through the
// same path as in the window. Prints the time until the listing is complete
// and shown, the CPU time, the memory the lines hold, the peak memory and
// the time one paint of the rows in view takes.
//
//   ostrel_list_bench ARCHIVE [--short]

#include <cstring>

#include "archive/ostrel_doc.h"
#include "bench_window.h"
#include "qt/qt_form_view.h"
#include "qt/qt_listbox.h"
#include "resources/resources.h"

int main(int argc, char** argv)
{
    using namespace ostrel;
    using namespace ostrel::bench;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ARCHIVE [--short]\n", argv[0]);
        return 2;
    }
    BenchQt qt(argv);
    PrintingPlatform platform;
    BenchWindow window(platform);
    COstrelApp& app = window.app;
    QtMainFrame& frame = window.frame;
    if (argc > 2 && std::strcmp(argv[2], "--short") == 0)
        app.Doc()->m_bVerbose = 0;
    auto& listBox = *static_cast<QtListBox*>(frame.Form()->Control(IDC_LISTBOX));

    const long before = StatusKiB("VmRSS:");
    const double cpuBefore = CpuSeconds();
    const auto start = Clock::now();
    app.InitInstance(argv[1]);
    listBox.Sync();
    QCoreApplication::processEvents();
    frame.repaint();
    const double seconds = SecondsSince(start);
    const double cpu = CpuSeconds() - cpuBefore;
    const long after = StatusKiB("VmRSS:");
    // One paint of the rows in view, the work of every scroll step.
    const auto paintStart = Clock::now();
    listBox.viewport()->repaint();
    const double paintMs = SecondsSince(paintStart) * 1000;

    std::printf("lines %d\nseconds %.3f\ncpu_seconds %.3f\nlisting_memory_mib %.1f\n"
                "peak_memory_mib %.1f\npaint_ms %.1f\n",
                listBox.GetCount(), seconds, cpu, (after - before) / 1024.0,
                StatusKiB("VmHWM:") / 1024.0, paintMs);
    return 0;
}
