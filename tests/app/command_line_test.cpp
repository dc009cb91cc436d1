// The command line of the built program, run in a child process as a shell
// or the desktop would start it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "support/fixtures.h"

extern char** environ;

namespace ostrel::test {
namespace {

constexpr int kOpenTimeoutMs = 60000;  // only a bound: a start takes far less

struct Outcome {
    int exitCode = -1;  // -1 when the test ended the program
    std::string out, err;
    bool opened = false;  // the program opened the awaited file
};

// Reads until end of file. On a pipe that comes only once each write end is closed, so the caller
// must close its own copies first or this never returns.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

// The test's environment without a display, and with the given settings.
std::vector<std::string> Environment(const std::vector<std::string>& settings)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string setting = *e;
        // rfind with position 0 can match only at the start, which makes it a test for a prefix: a
        // variable that merely contains one of these names is kept.
        if (setting.rfind("DISPLAY=", 0) != 0 && setting.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            setting.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(setting);
    }
    // The settings are added after the filter, so a QT_QPA_PLATFORM given here is the only one the
    // program sees.
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
}

// The pointers lead into the strings of `words`, which must outlive them and stay unchanged while
// they are used. The null at the end is how execve finds the end of a list.
std::vector<char*> Pointers(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Waits until a file named `name` in the watched directory is opened.
bool AwaitOpen(int watch, const std::string& name)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenTimeoutMs);
    alignas(inotify_event) char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{watch, POLLIN, 0};
        // The wait is cut into steps of 100 ms so that the deadline is checked even when nothing
        // happens in the directory.
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        // One read may bring several events. Each is a fixed header followed by `len` bytes of
        // name, padding included, so the next one starts at the header's size plus `len`.
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An event about the watched directory itself has no name and a `len` of 0, so `name`
            // is looked at only when there is one.
            if (event->len > 0 && name == event->name)
                return true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

// Runs the program in dir. With `opens`, waits until the program opens
// that file of dir and then ends it; otherwise waits for it to end.
Outcome RunProgram(const TempDir& dir, std::vector<std::string> args,
            const std::vector<std::string>& settings, const std::string& opens = "")
{
    Outcome outcome;
    int out[2], err[2];
    // With O_CLOEXEC the program does not inherit the pipe ends themselves. The copies that dup2
    // makes lack the flag and stay open as its standard output and error.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes";
        return outcome;
    }
    // The watch is in place before the fork, so even an open right after the start is seen. It
    // does not block, as AwaitOpen polls before it reads.
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || ::inotify_add_watch(watch, dir.Path().c_str(), IN_OPEN) < 0) {
        ADD_FAILURE() << "cannot watch " << dir.Path() << ": " << std::strerror(errno);
        return outcome;
    }
    // By convention the first argument is the program itself; execve below also takes its path
    // from there.
    args.insert(args.begin(), OSTREL_PROGRAM);
    std::vector<std::string> env = Environment(settings);
    // The lists are built before the fork, which leaves the child with nothing but system calls to
    // make before the program replaces it.
    std::vector<char*> argv = Pointers(args), envp = Pointers(env);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // The child moves into dir, so the cases can name files without a path. If this or execve
        // fails, it exits with 127, as a shell does for a command it cannot find.
        if (::chdir(dir.Path().c_str()) == 0)
            ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent has closed its write ends by now, so the pipes reach their end when the child's
    // copies close.
    if (!opens.empty()) {
        outcome.opened = AwaitOpen(watch, opens);
        ::kill(child, SIGTERM);
    }
    // The output is read before waitpid, because a child stuck on a full pipe would not exit.
    outcome.out = ReadAll(out[0]);
    outcome.err = ReadAll(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status, and exitCode then stays -1.
    if (WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    ::close(out[0]);
    ::close(err[0]);
    ::close(watch);
    return outcome;
}

// The lines of a text that the program wrote itself; Qt's own warnings on
// the offscreen platform are left out.
std::vector<std::string> OwnLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Only lines closed by a line feed count, and they are returned without it. The 8 is the
    // length of "ostrel: ", which stays in the line.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        if (text.compare(start, 8, "ostrel: ") == 0)
            lines.push_back(text.substr(start, end - start));
    return lines;
}

// Environment drops the display variables in any case, so an empty list is enough to leave the
// program without a display.
const std::vector<std::string> kNoDisplay = {};
// Qt's offscreen platform lets the window start without a display server.
const std::vector<std::string> kOffscreen = {"QT_QPA_PLATFORM=offscreen"};

// The exit codes fall into three groups: 0 for a text that was asked for, 1 for a window that
// cannot start, 2 for an unknown option. Both streams are compared whole, so an extra line on
// either fails the case.
TEST(CommandLine, WithoutADisplayHelpAndVersionPrintAndTheWindowDoesNotStart)
{
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {{"--version"}, 0, "ostrel 1.0.0.1\n", ""},
        {{"--help"},
         0,
         "Usage: ostrel [ARCHIVE]\n"
         "Opens ARCHIVE in the Ostrel window. Ostrel reads old tar, ustar, pax and\n"
         "GNU tar archives and portable ASCII and newc cpio archives, plain or\n"
         "compressed with gzip, bzip2, xz or zstd. It writes old tar, ustar, pax and\n"
         "portable ASCII cpio, plain or compressed with any of the four. Regular files,\n"
         "directories, symbolic links, hard links and FIFOs are written and extracted,\n"
         "with their owners (restored when run as root); devices and sockets are left\n"
         "out. Without ARCHIVE the window opens with no archive.\n"
         "\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n"
         "  --         take the next argument as the archive, even if it begins with -\n"
         "\n"
         "Without the window (a small progress window on a desktop, standard error\n"
         "elsewhere; the exit status is 0 only when everything was done):\n"
         "  ostrel --extract-here ARCHIVE...   extract each archive beside itself, into\n"
         "        a new folder named after it, or as its one top-level entry\n"
         "  ostrel --extract-to DIR ARCHIVE... extract each archive into DIR\n"
         "  ostrel --compress NAME FILE...     write FILEs into the new archive NAME:\n"
         "        .tar pax, .tar.gz .tar.bz2 .tar.xz .tar.zst pax compressed, .cpio odc\n",
         ""},
        {{"x.tar", "--version"}, 0, "ostrel 1.0.0.1\n", ""},
        // An option the program does not know is never taken for an archive.
        {{"-h"}, 2, "",
         "ostrel: unknown option '-h'; usage: ostrel [--help | --version | [--] ARCHIVE]\n"},
        {{"x.tar", "--bogus"}, 2, "",
         "ostrel: unknown option '--bogus'; usage: ostrel [--help | --version | [--] ARCHIVE]\n"},
        {{"-"}, 2, "",
         "ostrel: unknown option '-'; usage: ostrel [--help | --version | [--] ARCHIVE]\n"},
        {{},
         1,
         "",
         "ostrel: no graphical session (DISPLAY and WAYLAND_DISPLAY are not set); Ostrel needs "
         "a desktop to show its window\n"},
        {{"x.tar"},
         1,
         "",
         "ostrel: no graphical session (DISPLAY and WAYLAND_DISPLAY are not set); Ostrel needs "
         "a desktop to show its window\n"},
    };
    for (const auto& c : cases) {
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        // No file to await is given, so the call returns only when the program ends by itself. A
        // window that did start would hold the test up here.
        const Outcome got = RunProgram(dir, c.args, kNoDisplay);
        EXPECT_EQ(got.exitCode, c.exitCode) << shown;
        EXPECT_EQ(got.out, c.out) << shown;
        EXPECT_EQ(got.err, c.err) << shown;
    }
}

TEST(CommandLine, TheFirstArgumentIsTheArchiveWholeAndTheRestIsIgnored)
{
    TempDir dir;
    // The files named like options really exist, so a case with "--" can show that the name was
    // opened. The content is 20 blocks of 512 zero bytes, a tar archive with no members.
    for (const char* name : {"My Archive.tar", "a.tar", "b.tar", "--help", "-x.tar"})
        WriteFile(dir / name, std::string(10240, '\0'));
    const struct {
        std::vector<std::string> args;
        std::string opens;
        std::vector<std::string> said;
    } cases[] = {
        {{"My Archive.tar"}, "My Archive.tar", {}},
        {{"a.tar", "b.tar"}, "a.tar", {"ostrel: one archive is opened; ignored: b.tar"}},
        {{"--", "--help"}, "--help", {}},
        {{"--", "-x.tar"}, "-x.tar", {}},
    };
    for (const auto& c : cases) {
        // The exit code is not compared here, since RunProgram ends the program once the archive
        // has been opened.
        const Outcome got = RunProgram(dir, c.args, kOffscreen, c.opens);
        EXPECT_TRUE(got.opened) << c.opens << " was not opened; stderr: " << got.err;
        EXPECT_EQ(OwnLines(got.err), c.said) << c.opens;
        EXPECT_EQ(got.out, "") << c.opens;
    }
}

TEST(CommandLine, ParsedAsATable)
{
    using Request = CommandLine::Request;
    // Options are looked for after the archive too: "a.tar", "--help" gives Help and no archive.
    // An unknown option wins over a later --help. After "--" the words are plain names, so "--",
    // "--version", "x" gives the archive "--version" and ignores "x".
    const struct {
        std::vector<std::string> args;
        Request request;
        std::string archive;
        std::vector<std::string> ignored;
    } cases[] = {
        {{}, Request::Window, "", {}},
        {{"a b.tar"}, Request::Window, "a b.tar", {}},
        {{"a.tar", "b.tar", "c d"}, Request::Window, "a.tar", {"b.tar", "c d"}},
        {{"a.tar", "--help"}, Request::Help, "", {}},
        {{"--", "--version", "x"}, Request::Window, "--version", {"x"}},
        {{"-x.tar"}, Request::UsageError, "", {}},
        {{"--", "-x.tar"}, Request::Window, "-x.tar", {}},
        {{"--bogus", "--help"}, Request::UsageError, "", {}},
        {{"--help=x"}, Request::UsageError, "", {}},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.request, c.request) << (c.args.empty() ? "" : c.args.front());
        EXPECT_EQ(line.archive, c.archive);
        EXPECT_EQ(line.ignored, c.ignored);
        // An error text must be there exactly when the request is a usage error.
        EXPECT_EQ(line.error.empty(), c.request != Request::UsageError);
    }
}

}  // namespace
}  // namespace ostrel::test
