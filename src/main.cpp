// Ostrel: reads the command line, then starts the Qt application, the
// platform, the application object and its main window, and opens the
// archive named on the command line.

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/console_platform.h"
#include "app/file_actions.h"
#include "app/ostrel_app.h"
#include "platform/platform.h"
#include "platform/private_folder.h"
#include "resources/resources.h"
#include "qt/main_frame.h"
#include "qt/qt_platform.h"
#include "qt/qt_progress_platform.h"
#include "qt/translation.h"

namespace {

constexpr int kAnswerInterval = 50;  // ms

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Without one Qt aborts; QT_QPA_PLATFORM names a platform that may need none.
bool HaveDisplay()
{
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

// A file manager's action: a progress window on a desktop, standard
// error elsewhere.
int RunAction(const ostrel::CommandLine& line, char** argv)
{
    if (!HaveDisplay()) {
        ostrel::ConsolePlatform console;
        ostrel::SetPlatform(&console);
        return ostrel::RunFileAction(line);
    }
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);
    QApplication::setApplicationName("ostrel");
    QApplication::setDesktopFileName("ostrel");
    ostrel::InstallTranslation(QLocale::system());
    ostrel::QtProgressPlatform progress;
    ostrel::SetPlatform(&progress);
    return ostrel::RunFileAction(line);
}

// A termination, an interrupt or a hang-up: the pass that runs stops as
// Cancel stops it, every question or message shown from then on is
// answered as Escape answers it, and the window closes once the command
// has ended, so that the application goes as at any close, its private
// folder with it.
void Quit(QSocketNotifier& notifier, QTimer& answer, ostrel::QtMainFrame& frame)
{
    notifier.setEnabled(false);
    frame.RequestCancel();
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (QWidget* shown = QApplication::activeModalWidget())
            shown->close();
    });
    answer.start(kAnswerInterval);
    frame.close();
}

}  // namespace

int main(int argc, char** argv)
{
    using ostrel::CommandLine;
    const CommandLine line = ostrel::ParseCommandLine({argv + 1, argv + argc});
    switch (line.request) {
    case CommandLine::Request::Help:
        std::fputs(ostrel::kUsage.c_str(), stdout);
        return 0;
    case CommandLine::Request::Version:
        std::fputs(ostrel::kVersionLine.c_str(), stdout);
        return 0;
    case CommandLine::Request::UsageError:
        std::fprintf(stderr, "%s\n", line.error.c_str());
        return ostrel::kUsageErrorStatus;
    case CommandLine::Request::ExtractHere:
    case CommandLine::Request::ExtractTo:
    case CommandLine::Request::Compress: break;
    case CommandLine::Request::Window: break;
    }
    // What killed runs left goes at the next start.
    ostrel::RemoveLeftPrivateFolders();
    if (line.request != CommandLine::Request::Window)
        return RunAction(line, argv);
    if (!line.ignored.empty())
        std::fprintf(stderr, "%s\n", ostrel::IgnoredArgumentsLine(line.ignored).c_str());
    if (!HaveDisplay()) {
        std::fprintf(stderr, "%s\n", ostrel::msg::kNoDisplay.c_str());
        return 1;
    }

    // Qt is given no arguments: every one of them was the program's.
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);
    QApplication::setApplicationName("ostrel");
    QApplication::setApplicationVersion(QString::fromStdString(ostrel::kVersion));
    QApplication::setDesktopFileName("ostrel");
    // The menus and dialogs speak the language that LANG or LC_MESSAGES names.
    ostrel::InstallTranslation(QLocale::system());

    ostrel::QtPlatform platform;
    ostrel::SetPlatform(&platform);
    ostrel::COstrelApp app;
    ostrel::QtMainFrame frame(app);
    platform.SetApp(&app);
    platform.SetMainFrame(&frame);
    const ostrel::QuitSignals quitSignals;
    QSocketNotifier quit(quitSignals.Descriptor(), QSocketNotifier::Read);
    QTimer answer;
    QObject::connect(&quit, &QSocketNotifier::activated, [&] { Quit(quit, answer, frame); });
    app.InitInstance(line.archive);
    return QApplication::exec();
}
