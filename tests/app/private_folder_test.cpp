// The private folders of runs: one that a killed run left goes at the next
// start, one of a run that goes on stays.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/private_folder.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

TEST(PrivateFolders, OnlyThoseOfKilledRunsAreRemoved)
{
    TempDir runtime;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string before = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);

    PrivateFolder running;
    const auto open = running.NewFolder();
    ASSERT_TRUE(open);
    WriteFile(*open + "/member.txt", "in use");
    // A run killed with its folder: nothing of it removes the folder.
    const pid_t child = ::fork();
    if (child == 0) {
        auto* killed = new PrivateFolder;
        const auto made = killed->NewFolder();
        ::_exit(made ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    size_t folders = 0;
    for (const auto& entry : fs::directory_iterator(runtime.Path()))
        folders += entry.is_directory() ? 1 : 0;
    ASSERT_EQ(folders, 2u);

    RemoveLeftPrivateFolders();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(runtime.Path()))
        left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{running.Path()});
    EXPECT_EQ(ReadFile(*open + "/member.txt"), "in use");

    if (saved)
        ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace ostrel::test
