#pragma once
// What every benchmark driver shares: the program as its window runs it, on
// the offscreen platform unless QT_QPA_PLATFORM names another, with a
// platform that prints and answers messages (a benchmark has no user), and
// the clocks and memory readings the drivers print.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <QApplication>

#include "app/ostrel_app.h"
#include "qt/main_frame.h"
#include "qt/qt_platform.h"

namespace ostrel::bench {

class PrintingPlatform : public QtPlatform {
public:
    int MessageBox(const std::string& text, MsgType) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return IDOK;
    }
};

// The Qt application, given no arguments; QT_QPA_PLATFORM=xcb measures a
// real display.
struct BenchQt {
    explicit BenchQt(char** argv) : qt(UseOffscreen(argc), argv) {}
    static int& UseOffscreen(int& argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
    int argc = 1;
    QApplication qt;
};

// The application and its main window over `platform`.
struct BenchWindow {
    explicit BenchWindow(QtPlatform& platform) : frame(app)
    {
        SetPlatform(&platform);
        platform.SetApp(&app);
        platform.SetMainFrame(&frame);
    }
    COstrelApp app;
    QtMainFrame frame;
};

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A line of /proc/self/status in KiB: VmRSS now, VmHWM at its peak.
inline long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}

inline double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace ostrel::bench
