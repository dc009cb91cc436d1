// The command line extracts an archive of a million members in one walk
// with memory that does not grow with the member count: the built program,
// run under a bound on its address space far below what a listing of them
// would take.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/fixtures.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kMembers = 1000000;
constexpr int kPerFolder = 1000;
constexpr int kAddressSpaceKib = 192 * 1024;

// A ustar header of an empty member.
std::string Header(const std::string& name, char type)
{
    std::string h(512, '\0');
    const auto put = [&](size_t at, const std::string& text) { h.replace(at, text.size(), text); };
    put(0, name);
    put(100, std::string("0000644\0", 8));
    put(108, std::string("0001750\0", 8));
    put(116, std::string("0001750\0", 8));
    put(124, std::string("00000000000\0", 12));
    put(136, std::string("13710000000\0", 12));
    put(148, std::string(8, ' '));
    h[156] = type;
    put(257, std::string("ustar\0" "00", 8));
    unsigned sum = 0;
    for (unsigned char c : h)
        sum += c;
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum);
    put(148, std::string(field, 6) + std::string("\0 ", 2));
    return h;
}

std::string FolderOf(int i)
{
    char name[64];
    std::snprintf(name, sizeof name, "folder-of-a-thousand-members-%03d/", i / kPerFolder);
    return name;
}

std::string NameOf(int i)
{
    char name[96];
    std::snprintf(name, sizeof name, "%sa-member-with-a-name-of-some-length-%07d", FolderOf(i).c_str(), i);
    return name;
}

TEST(CommandLineMemory, AMillionMembersExtractWithinAFixedBound)
{
    TempDir dir;
    {
        std::ofstream tar(dir / "many.tar", std::ios::binary);
        for (int i = 0; i < kMembers; ++i) {
            if (i % kPerFolder == 0)
                tar << Header(FolderOf(i), '5');
            tar << Header(NameOf(i), '0');
        }
        tar << std::string(1024, '\0');
    }
    const int status =
        RunIn(dir.Path(), "ulimit -v " + std::to_string(kAddressSpaceKib) +
                              " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Quote(OSTREL_PROGRAM) +
                              " --extract-to out many.tar 2> errors");
    EXPECT_EQ(status, 0) << ReadFile(dir / "errors");
    EXPECT_TRUE(fs::exists(dir / ("out/" + NameOf(0))));
    EXPECT_TRUE(fs::exists(dir / ("out/" + NameOf(kMembers - 1))));
    size_t folders = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / "out"))
        ++folders;
    EXPECT_EQ(folders, static_cast<size_t>(kMembers / kPerFolder));
}

}  // namespace
}  // namespace ostrel::test
