// Extracts an archive the way the program does in its window, on the
// offscreen platform: the application opens and lists the archive, then the
// Read command runs with its dialog answered "All files" into the target
// directory, its status texts and progress going through the window's own
// path. Prints the times of the listing and of the Read, and the peak memory
// of the process. With --last only the last member is selected and read.
//
//   ostrel_extract_bench ARCHIVE TARGET_DIR [--last]

#include <cstring>
#include <string>

#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "bench_window.h"
#include "extract/read_command.h"
#include "resources/resources.h"

namespace ostrel {
namespace {

// The window's platform, with the Read dialog answered "All files" into the
// target and messages printed: a benchmark has no user.
class BenchPlatform : public bench::PrintingPlatform {
public:
    BenchPlatform(std::string target, bool selected)
        : m_target(std::move(target)), m_selected(selected)
    {
    }

    int DoModal(CDialog& dialog) override
    {
        auto* read = dynamic_cast<CReadDlg*>(&dialog);
        if (!read)
            return IDCANCEL;
        read->m_strDirectory = m_target;
        read->m_bSelectedOnly = m_selected ? 1 : 0;
        // The dialog's defaults, whatever a user's settings say.
        read->m_bKeepLongNames = 1;
        read->m_bRestoreTimes = 1;
        return IDOK;
    }

private:
    std::string m_target;
    bool m_selected;
};

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv)
{
    using namespace ostrel;
    using namespace ostrel::bench;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ARCHIVE TARGET_DIR [--last]\n", argv[0]);
        return 2;
    }
    const bool last = argc > 3 && std::strcmp(argv[3], "--last") == 0;
    BenchQt qt(argv);
    BenchPlatform platform(argv[2], last);
    BenchWindow window(platform);
    COstrelApp& app = window.app;
    app.InitInstance("");
    QCoreApplication::processEvents();

    const auto opened = Clock::now();
    app.OpenDocumentFile(argv[1]);
    const double listSeconds = SecondsSince(opened);
    const long listedKiB = StatusKiB("VmHWM:");
    if (last) {
        CListBox& listBox = *app.OstrelView()->m_listBox;
        listBox.SetSel(listBox.GetCount() - 1, true);
    }
    const auto start = Clock::now();
    app.DispatchCommand(ID_ACTIONS_READ);
    const double readSeconds = SecondsSince(start);

    std::printf("list_seconds %.3f\nread_seconds %.3f\npeak_mb_after_listing %.1f\npeak_mb %.1f\n",
                listSeconds, readSeconds, listedKiB / 1024.0, StatusKiB("VmHWM:") / 1024.0);
    return 0;
}
