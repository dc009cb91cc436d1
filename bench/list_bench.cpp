// Opens an archive the way the program does when it is named on the command
// line: the Qt platform, the main window and the application's start-up, on
// the offscreen platform, so the listing reports its progress through the
// same path as in the window. Prints the time until the listing is complete
// and shown, the CPU time, the memory the lines hold, the peak memory and
// the time one paint of the rows in view takes. With --copy-all it then runs
// Copy All and prints the size of the text and the memory the copy took at
// its peak beyond what the process held before it. With --find TEXT it then
// types TEXT into the find bar, a key at a time as a user does, and prints
// how long until the matches were selected, the longest the window went
// without answering, and how many lines matched.
//
//   ostrel_list_bench ARCHIVE [--short] [--copy-all] [--find TEXT]

#include <algorithm>
#include <cstring>
#include <fstream>

#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>

#include "archive/ostrel_doc.h"
#include "bench_window.h"
#include "qt/find_bar.h"
#include "qt/qt_form_view.h"
#include "qt/qt_listbox.h"
#include "resources/resources.h"

namespace {

bool HasOption(int argc, char** argv, const char* option)
{
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return true;
    return false;
}

// Copy All, with the peak memory taken from here on.
void CopyAll(ostrel::COstrelApp& app)
{
    using namespace ostrel::bench;
    std::ofstream("/proc/self/clear_refs") << "5";  // VmHWM starts again at VmRSS
    const long before = StatusKiB("VmRSS:");
    const auto start = Clock::now();
    app.DispatchCommand(ostrel::ID_ACTIONS_COPYALL);
    const double seconds = SecondsSince(start);
    const long peak = StatusKiB("VmHWM:") - before;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const double text = data ? data->data(QStringLiteral("text/plain;charset=utf-8")).size() : 0;
    std::printf("copy_seconds %.3f\ncopy_text_mib %.1f\ncopy_peak_mib %.1f\ncopy_peak_per_text %.2f\n",
                seconds, text / (1 << 20), peak / 1024.0, text > 0 ? peak * 1024.0 / text : 0);
}

const char* OptionValue(int argc, char** argv, const char* option)
{
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return argv[i + 1];
    return nullptr;
}

// Each key as the window gets it; a pause is one turn of the event loop.
void Find(ostrel::QtMainFrame& frame, const QString& text)
{
    using namespace ostrel::bench;
    ostrel::FindBar& bar = *frame.Form()->Find();
    const auto start = Clock::now();
    double longest = 0;
    auto turn = [&](auto&& step) {
        const auto at = Clock::now();
        step();
        longest = std::max(longest, SecondsSince(at));
    };
    turn([&] { frame.Action(ostrel::ID_ACTIONS_FIND)->trigger(); });
    for (const QChar c : text) {
        turn([&] {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(bar.Edit(), &press);
        });
        turn([] { QCoreApplication::processEvents(); });
    }
    while (!bar.Done())
        turn([] { QCoreApplication::processEvents(); });
    const double seconds = SecondsSince(start);
    std::printf("find_seconds %.3f\nfind_longest_pause_ms %.1f\nfind_matches %zu\n", seconds,
                longest * 1000, bar.Matches().size());
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace ostrel;
    using namespace ostrel::bench;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ARCHIVE [--short] [--copy-all]\n", argv[0]);
        return 2;
    }
    BenchQt qt(argv);
    PrintingPlatform platform;
    BenchWindow window(platform);
    COstrelApp& app = window.app;
    QtMainFrame& frame = window.frame;
    if (HasOption(argc, argv, "--short"))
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

    const int lines = listBox.GetCount();
    std::printf("lines %d\nseconds %.3f\ncpu_seconds %.3f\nlisting_memory_mib %.1f\n"
                "listing_bytes_per_member %.1f\npeak_memory_mib %.1f\npaint_ms %.1f\n",
                lines, seconds, cpu, (after - before) / 1024.0,
                lines > 0 ? (after - before) * 1024.0 / lines : 0, StatusKiB("VmHWM:") / 1024.0,
                paintMs);
    if (HasOption(argc, argv, "--copy-all"))
        CopyAll(app);
    if (const char* text = OptionValue(argc, argv, "--find")) {
        frame.UpdateIdle();
        Find(frame, QString::fromUtf8(text));
    }
    return 0;
}
