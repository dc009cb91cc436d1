// The built program under a real Wayland compositor: Weston's headless
// backend, with Qt's wayland platform. The protocol log of the client
// (WAYLAND_DEBUG) shows what the window told the compositor.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixtures.h"

// Starts one headless Weston for the suite and runs the built program against it as a separate
// process, judging it by its exit status, its log and the files it leaves. Child owns a process
// from fork to reaping, and AwaitText polls the file that takes its output. The runtime folder
// must exist before Weston starts, and SetUp skips a test when the socket is not there. Start
// hands the client the same folder and socket name.
extern char** environ;

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartBound = 30s;  // only a bound: each start takes far less
constexpr char kSocket[] = "ostrel-weston-test";

// A program started with its own environment, its output to a file.
class Child {
public:
    Child(std::vector<std::string> args, const std::vector<std::string>& settings,
          const std::string& dir, const std::string& log)
    {
        std::vector<std::string> env;
        // Inherited values are dropped because getenv finds the first of two entries with one
        // name, so an appended setting would lose. The prefix WAYLAND_ has no '=', so
        // WAYLAND_DISPLAY and WAYLAND_DEBUG both go.
        for (char** e = environ; *e; ++e) {
            const std::string setting = *e;
            if (setting.rfind("DISPLAY=", 0) != 0 && setting.rfind("WAYLAND_", 0) != 0 &&
                setting.rfind("QT_QPA_PLATFORM=", 0) != 0 && setting.rfind("XDG_RUNTIME_DIR=", 0) != 0)
                env.push_back(setting);
        }
        env.insert(env.end(), settings.begin(), settings.end());
        std::vector<char*> argv = Pointers(args), envp = Pointers(env);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Opened before the chdir, so a relative log path counts from the parent's folder;
            // dup2 then carries it across exec as stdout and stderr.
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            // If the chdir or the exec fails, the parent sees status 127. Plain exit would run the
            // test process's exit handlers in the forked copy.
            if (::chdir(dir.c_str()) == 0)
                ::execvpe(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~Child()
    {
        if (Running()) {
            ::kill(m_pid, SIGKILL);
            Wait(kStartBound);
        }
    }

    bool Running()
    {
        // A negative pid means that fork failed; without this test waitpid(-1) would take the
        // status of some other child. An ended child's status can be collected once, so later
        // calls answer from m_status.
        if (m_pid <= 0 || m_status)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return true;
        m_status = status;
        return false;
    }

    // The status once it has ended, or nothing within the bound.
    std::optional<int> Wait(std::chrono::milliseconds bound)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return m_status;
    }
    // Call it while Running() is true: a reaped pid may belong to another process, and kill with
    // -1 addresses every process the user may signal.
    void Signal(int signal) { ::kill(m_pid, signal); }

private:
    // The result borrows the strings' buffers, so words must outlive it unchanged. Two words give
    // three entries, as exec needs a null at the end.
    static std::vector<char*> Pointers(std::vector<std::string>& words)
    {
        std::vector<char*> pointers;
        for (std::string& word : words)
            pointers.push_back(word.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Waits until the file holds `text`.
bool AwaitText(const std::string& file, const std::string& text, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        // The child creates the file itself after the fork, so it may not exist at the first look.
        if (fs::exists(file) && ReadFile(file).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

class UnderWeston : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        // The compositor's socket lives in a runtime folder of the user's own.
        s_runtime = *s_dir / "runtime";
        fs::create_directory(s_runtime);
        ::chmod(s_runtime.c_str(), 0700);
        s_weston = new Child({"weston", "--backend=headless-backend.so", "--no-config",
                              std::string("--socket=") + kSocket, "--idle-time=0"},
                             {"XDG_RUNTIME_DIR=" + s_runtime}, s_dir->Path(), WestonLog());
        // The loop ends on the socket, on Weston's death or at the deadline, without failing here;
        // SetUp looks again and decides.
        const auto deadline = std::chrono::steady_clock::now() + kStartBound;
        while (!fs::exists(s_runtime + "/" + kSocket) && s_weston->Running() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
    }
    static void TearDownTestSuite()
    {
        // Weston must be gone before s_dir, which holds its socket and log. If it outlasts the
        // bound after SIGTERM, deleting the Child kills it.
        if (s_weston->Running())
            s_weston->Signal(SIGTERM);
        s_weston->Wait(kStartBound);
        delete s_weston;
        delete s_dir;
    }
    static std::string WestonLog() { return *s_dir / "weston.log"; }

    void SetUp() override
    {
        // Where weston is not installed, exec fails, the child ends with 127 and the tests are
        // skipped instead of failing.
        if (!s_weston->Running() || !fs::exists(s_runtime + "/" + kSocket))
            GTEST_SKIP() << "weston did not start: " << ReadFile(WestonLog());
        for (const char* member : {"a", "b"})
            WriteFile(dir / member, std::string("data of ") + member);
        ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf a.tar a b"), 0);
    }

    // The program as a Wayland client of the compositor, its protocol logged.
    std::unique_ptr<Child> Start(const std::vector<std::string>& args, const std::string& log)
    {
        std::vector<std::string> argv = {OSTREL_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        // libwayland writes the protocol log to stderr, which Child sends to log. The child runs
        // in dir, so a plain a.tar in args is the archive SetUp made.
        return std::make_unique<Child>(argv,
                                       std::vector<std::string>{"XDG_RUNTIME_DIR=" + s_runtime,
                                                                std::string("WAYLAND_DISPLAY=") + kSocket,
                                                                "QT_QPA_PLATFORM=wayland",
                                                                "WAYLAND_DEBUG=client"},
                                       dir.Path(), log);
    }

    TempDir dir;
    static TempDir* s_dir;
    static std::string s_runtime;
    static Child* s_weston;
};

TempDir* UnderWeston::s_dir = nullptr;
std::string UnderWeston::s_runtime;
Child* UnderWeston::s_weston = nullptr;

TEST_F(UnderWeston, TheMainWindowOpensTheArchiveNamedOnTheCommandLine)
{
    const std::string log = dir / "client.log";
    // Destroyed before the fixture's dir, so a failed assertion leaves no program running in it.
    auto program = Start({"a.tar"}, log);
    // The title names the archive once it is open and listed.
    EXPECT_TRUE(AwaitText(log, "set_title(\"Ostrel - a.tar\")", kStartBound)) << ReadFile(log);
    EXPECT_TRUE(AwaitText(log, ".attach(wl_buffer", kStartBound)) << "the window never painted";
    ASSERT_TRUE(program->Running()) << ReadFile(log);
    // The session's end asks the program to quit, as a desktop's logout does.
    program->Signal(SIGTERM);
    const auto status = program->Wait(kStartBound);
    ASSERT_TRUE(status) << "the program did not quit";
    // SIGTERM's default action would end the program by signal and fail WIFEXITED; status 0 shows
    // that it handled the signal and exited by itself.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << ReadFile(log);
    EXPECT_EQ(ReadFile(log).find("Wayland connection broke"), std::string::npos);
}

TEST_F(UnderWeston, AnExtractionShowsItsWindowOpensTheArchiveAndQuits)
{
    const std::string log = dir / "client.log";
    auto program = Start({"--extract-to", "out", "a.tar"}, log);
    const auto status = program->Wait(kStartBound);
    ASSERT_TRUE(status) << "still running: " << ReadFile(log);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadFile(log);
    // Exit status 0 could also come from a run without a window system; this Wayland global's name
    // in the log shows that the program connected.
    EXPECT_NE(ReadFile(log).find("wl_compositor"), std::string::npos) << "no Wayland client";
    EXPECT_EQ(ReadFile(dir / "out/a"), "data of a");
    EXPECT_EQ(ReadFile(dir / "out/b"), "data of b");
}

}  // namespace
}  // namespace ostrel::test
