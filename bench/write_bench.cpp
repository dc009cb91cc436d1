// Writes a new archive from a directory the way the program does: the Qt
// platform and the main window on the offscreen platform, New, then the
// Write that New queues, with the Write Archive dialog answered as a user
// would (no log, every file, subdirectories too), ending with the listing of
// the new archive. With --append the archive is opened, as a user would
// open it, and the Write appends to it. The archive's name chooses its
// compression, as it does in the dialog. Prints the time taken.
//
//   ostrel_write_bench SOURCE_DIR ARCHIVE ustar|tar|pax|cpio [--append]

#include <cstring>
#include <filesystem>
#include <string>

#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "bench_window.h"
#include "resources/resources.h"
#include "write/write_dialog.h"

namespace ostrel {
namespace {

// Plays the user: the new archive's path and the Write Archive dialog.
// Messages are printed and answered.
class BenchPlatform : public bench::PrintingPlatform {
public:
    std::string m_archive;
    std::string m_source;
    int m_format = ARCHIVE_USTAR;
    bool m_append = false;

    int DoModal(CDialog& dialog) override
    {
        // The dialog's OK step would turn "Any" into no criterion.
        auto& write = dynamic_cast<CWriteDlg&>(dialog);
        write.m_strDirectory = m_source;
        write.m_nFormat = ChoiceOfFormat(static_cast<int16_t>(m_format));
        write.m_strMtime.clear();
        write.m_strSize.clear();
        write.m_bWriteLog = 0;
        write.m_bDescend = 1;
        write.m_nAction = m_append ? 1 : 0;
        return IDOK;
    }
    std::optional<FileChoice> ChooseNewArchive() override { return FileChoice{m_archive, "bench"}; }
};

int FormatCode(const char* name)
{
    if (std::strcmp(name, "cpio") == 0)
        return ARCHIVE_CPIO;
    if (std::strcmp(name, "pax") == 0)
        return ARCHIVE_PAX;
    return std::strcmp(name, "tar") == 0 ? ARCHIVE_TAR : ARCHIVE_USTAR;
}

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv)
{
    using namespace ostrel;
    using namespace ostrel::bench;
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR ARCHIVE ustar|tar|pax|cpio [--append]\n", argv[0]);
        return 2;
    }
    BenchQt qt(argv);
    BenchPlatform platform;
    // The chooser and the dialog give full paths.
    platform.m_source = std::filesystem::absolute(argv[1]).string();
    platform.m_archive = std::filesystem::absolute(argv[2]).string();
    platform.m_format = FormatCode(argv[3]);
    platform.m_append = argc > 4 && std::strcmp(argv[4], "--append") == 0;
    BenchWindow window(platform);
    COstrelApp& app = window.app;
    app.InitInstance("");
    QCoreApplication::processEvents();

    const auto start = Clock::now();
    if (platform.m_append) {
        app.OpenDocumentFile(platform.m_archive);
        window.frame.RunCommand(ID_ACTIONS_WRITE);
    } else {
        window.frame.RunCommand(ID_FILE_NEW);
        QCoreApplication::processEvents();  // the Write that New queued
    }
    const double seconds = SecondsSince(start);
    std::printf("members %d\nseconds %.3f\n", app.OstrelView()->m_listBox->GetCount(), seconds);
    return 0;
}
