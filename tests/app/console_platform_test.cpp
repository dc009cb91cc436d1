// The command line's lines on standard error: at once into a terminal,
// held into a pipe, and never lost or out of order.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/console_platform.h"

namespace ostrel::test {
namespace {

// Where the platform writes, and what has come out of it so far.
class Console {
public:
    // Makes a pair of connected ends: a pseudo-terminal, or a pipe. When a step fails the write
    // end stays -1 and File() returns null, which each test checks before it goes on.
    explicit Console(bool terminal)
    {
        int read = -1, write = -1;
        if (terminal) {
            // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
            // process.
            read = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (read >= 0 && ::grantpt(read) == 0 && ::unlockpt(read) == 0)
                write = ::open(::ptsname(read), O_RDWR | O_NOCTTY);
            termios raw{};
            if (write >= 0 && ::tcgetattr(write, &raw) == 0) {
                ::cfmakeraw(&raw);  // "\n" stays "\n"
                ::tcsetattr(write, TCSANOW, &raw);
            }
        } else {
            int ends[2];
            if (::pipe(ends) == 0) {
                read = ends[0];
                write = ends[1];
                // Room for all that a test writes, which is read only after.
                ::fcntl(write, F_SETPIPE_SZ, 1 << 20);
            }
        }
        m_read = read;
        // From here the stream owns the write descriptor, and fclose in the destructor closes it;
        // only the read end is closed by number.
        m_file = write >= 0 ? ::fdopen(write, "w") : nullptr;
    }
    ~Console()
    {
        if (m_file)
            std::fclose(m_file);
        if (m_read >= 0)
            ::close(m_read);
    }
    std::FILE* File() const { return m_file; }

    // All that has come out, waiting a little for it in a terminal.
    std::string Out()
    {
        // Ends after 50 ms with nothing new. The text is added to m_out, so each call returns
        // everything since the start and not just the latest part.
        for (pollfd ready{m_read, POLLIN, 0}; ::poll(&ready, 1, 50) > 0; ready.revents = 0) {
            char buffer[4096];
            const ssize_t got = ::read(m_read, buffer, sizeof buffer);
            if (got <= 0)
                break;
            m_out.append(buffer, static_cast<size_t>(got));
        }
        return m_out;
    }

private:
    int m_read = -1;
    std::FILE* m_file = nullptr;
    std::string m_out;
};

const std::string kFirst = "ostrel: Reading a.txt\n";
const std::string kBoth = kFirst + "ostrel: Reading b.txt\n";

TEST(ConsolePlatform, LinesGoAtOnceIntoATerminalOrOnceAQuitSignalCame)
{
    const struct {
        const char* name;
        bool terminal;
        bool quit;
        std::string atOnce;
    } cases[] = {
        {"terminal", true, false, kFirst},
        {"pipe", false, false, ""},
        {"pipe after a quit signal", false, true, kFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Console console(c.terminal);
        ASSERT_NE(console.File(), nullptr);
        std::optional<QuitSignals> signals;
        // The object is made before the raise, because SIGTERM would by default end the test
        // program.
        if (c.quit) {
            signals.emplace();
            ::raise(SIGTERM);
        }
        {
            // The platform lives in a block of its own, so that the check after the block sees
            // what its destructor sent out, while the console is still there to read from.
            ConsolePlatform platform(console.File());
            platform.SetMessageText("Reading a.txt");
            EXPECT_EQ(console.Out(), c.atOnce);
            platform.SetMessageText("Reading b.txt");
        }
        EXPECT_EQ(console.Out(), kBoth) << "all lines, in order, once the platform went";
        if (c.quit)
            QuitSignals forget;  // a new one forgets the signal, for the cases after
    }
}

TEST(ConsolePlatform, HeldLinesGoOutWithAMessageAtTheEndOfAPassAndWhenTheyAreOld)
{
    // Each line of a message gets its own "ostrel: ", and the held line must come out ahead of
    // both to keep the order.
    const std::string message = "ostrel: Cannot write b.txt\nostrel: Disk full\n";
    const struct {
        const char* name;
        void (*then)(ConsolePlatform&);
        std::string out;
    } cases[] = {
        {"a message of two lines", [](ConsolePlatform& p) { p.MessageBox("Cannot write b.txt\nDisk full", MsgType::Ok); },
         kFirst + message},
        {"the end of the pass", [](ConsolePlatform& p) { p.EndProgress(); }, kFirst},
        {"a poll of Cancel while fresh", [](ConsolePlatform& p) { p.CancelRequested(); }, ""},
        {"a poll of Cancel once old",
         [](ConsolePlatform& p) {
             // After 150 ms the held line must count as old; the case before this one polls at
             // once and must find it still held.
             std::this_thread::sleep_for(std::chrono::milliseconds(150));
             p.CancelRequested();
         },
         kFirst},
        {"progress once old",
         [](ConsolePlatform& p) {
             std::this_thread::sleep_for(std::chrono::milliseconds(150));
             p.ShowProgress(1, 2);
         },
         kFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Console console(false);
        ASSERT_NE(console.File(), nullptr);
        ConsolePlatform platform(console.File());
        platform.SetMessageText("Reading a.txt");
        c.then(platform);
        // Checked while the platform still exists, so its destructor cannot be what sent the line.
        EXPECT_EQ(console.Out(), c.out);
    }
}

TEST(ConsolePlatform, ManyHeldLinesGoOutAsTheyFillTheHoldAndNoneIsLost)
{
    Console console(false);
    ASSERT_NE(console.File(), nullptr);
    std::string all;
    {
        ConsolePlatform platform(console.File());
        // The lines come to 143890 bytes: 25 for the fixed text and line feed of each, and 18890
        // digits. That is more than the 64 KiB a Linux pipe usually holds, and well within the 1
        // MiB that Console asks for, so the writes do not block.
        for (int i = 0; i < 5000; ++i) {
            const std::string name = "Reading dir/file" + std::to_string(i);
            platform.SetMessageText(name);
            all += "ostrel: " + name + "\n";
        }
        EXPECT_FALSE(console.Out().empty()) << "nothing went out while the lines were made";
        // Some lines have come out but not all: the rest are still held and must follow when the
        // platform goes.
        EXPECT_LT(console.Out().size(), all.size());
    }
    EXPECT_EQ(console.Out(), all);
}

}  // namespace
}  // namespace ostrel::test
