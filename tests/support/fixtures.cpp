/*
 * Gives tests real files to work on and a shell to run commands against them. Failures in making a
 * directory or file are reported to gtest rather than returned. A TempDir owns its tree until its
 * destructor removes it.
 */
#include "support/fixtures.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ostrel::test {

std::string PathOfDescriptor(int fd)
{
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards pattern itself holds the new path.
    char* made = ::mkdtemp(pattern.data());
    if (!made)
        ADD_FAILURE() << "cannot make a temporary directory";
    m_path = pattern;
}

TempDir::~TempDir()
{
    // Errors go into this code because a destructor must not throw. Each directory gets its mode
    // before the increment that descends into it, so even one of mode 0000 can be entered and
    // emptied.
    std::error_code ignored;
    // Read-only files and directories must go too.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        ::chmod(it->path().c_str(), it->is_directory(ignored) ? 0700 : 0600);
    std::filesystem::remove_all(m_path, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void SetMtime(const std::string& path, int64_t mtime)
{
    struct timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string Quote(const std::string& word)
{
    // A quote inside closes the word, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int RunIn(const std::string& dir, const std::string& command)
{
    // The group keeps the command's own redirections to files.
    const std::string line = "cd " + Quote(dir) + " && { " + command + "; } >/dev/null 2>&1";
    int status = std::system(line.c_str());
    // A shell ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ostrel::test
