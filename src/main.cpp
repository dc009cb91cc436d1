// Ostrel: starts the Qt application, the platform, the application object
// and its main window, then opens the archive named on the command line.

#include <QApplication>
#include <string>

#include "app/ostrel_app.h"
#include "platform/qt/main_frame.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    QApplication::setApplicationName("ostrel");
    QApplication::setApplicationVersion(OSTREL_VERSION);
    QApplication::setDesktopFileName("ostrel");

    ostrel::QtPlatform platform;
    ostrel::SetPlatform(&platform);
    ostrel::COstrelApp app;
    ostrel::QtMainFrame frame(app);
    platform.SetApp(&app);
    platform.SetMainFrame(&frame);

    // The whole command tail is one archive path, taken as the bytes given.
    std::string path;
    for (int i = 1; i < argc; ++i)
        path += (i > 1 ? " " : "") + std::string(argv[i]);
    app.InitInstance(path);
    return QApplication::exec();
}
