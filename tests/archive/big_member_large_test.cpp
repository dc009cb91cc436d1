// Members past the 32-bit sizes: a ustar member just over 4 GiB that Ostrel
// writes from a sparse file, and an odc cpio member just over 2 GiB that GNU
// cpio writes. Each lists with its size, extracts with the same bytes, and
// is stepped over by an Append, after which the peer reads every member.
// Contents are compared by cmp, which streams, never held in memory.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <sstream>

#include "extract/read_harness.h"
#include "write/write_harness.h"

namespace ostrel::test {
namespace {

constexpr int64_t kGiB = int64_t{1} << 30;

// A sparse file of `size` bytes with marks at its start, on each side of
// every 2 GiB boundary and at its end, so that a shifted or wrapped copy
// differs from it.
void MakeSparse(const std::string& path, int64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    const std::string mark = "<mark>";
    std::vector<int64_t> at{0, size - static_cast<int64_t>(mark.size())};
    for (int64_t boundary = 2 * kGiB; boundary < size; boundary += 2 * kGiB)
        at.push_back(boundary - 3);
    for (int64_t offset : at)
        ASSERT_EQ(::pwrite(fd, mark.data(), mark.size(), offset), static_cast<ssize_t>(mark.size()));
    ASSERT_EQ(::close(fd), 0);
}

// The size column of a verbose listing line, and the name after it.
std::pair<std::string, std::string> SizeAndName(const std::string& line)
{
    std::istringstream words(line);
    std::string mode, links, uid, gid, size;
    words >> mode >> links >> uid >> gid >> size;
    return {size, line.substr(line.rfind("  ") + 2)};
}

struct BigCase {
    const char* what;
    int64_t size;
    bool cpio;
};

void PrintTo(const BigCase& c, std::ostream* out) { *out << c.what; }

class BigMember : public ReadHarness, public ::testing::WithParamInterface<BigCase> {
protected:
    // The peer's listing of the archive: one "size name" a line.
    std::string PeerListing(const std::string& archive, bool cpio)
    {
        const std::string listed = dir / "peer.txt";
        const std::string command =
            cpio ? "cpio --quiet -itv < " + Quote(archive) : "tar -tvf " + Quote(archive);
        EXPECT_EQ(RunIn(dir.Path(), command + " | awk '{print $" + (cpio ? "5" : "3") +
                                        ", $NF}' > " + Quote(listed)),
                  0);
        return ReadFile(listed);
    }

    void Write(const std::string& from, bool append, int format = -1)
    {
        platform().ExpectDialog(IDD_WRITE, FillWriteDialog({.directory = from, .format = format,
                                                            .append = append}));
        harness.app.DispatchCommand(ID_ACTIONS_WRITE);
    }
};

TEST_P(BigMember, ListsExtractsAndIsSteppedOverByAppend)
{
    const BigCase& c = GetParam();
    const std::string big = source + "/big";
    MakeSparse(big, c.size);
    const std::string archive = dir / (c.cpio ? "big.cpio" : "big.tar");
    const std::string size = std::to_string(c.size);
    if (c.cpio) {
        ASSERT_EQ(RunIn(source, "echo big | cpio --quiet -o -H odc > " + Quote(archive)), 0);
        Open(archive);
    } else {
        // New makes the archive and queues the Write that fills it.
        platform().ExpectNewArchive(FileChoice{archive, "big.tar"});
        harness.app.DispatchCommand(ID_FILE_NEW);
        platform().ExpectDialog(IDD_WRITE, FillWriteDialog({.directory = source,
                                                            .format = IDC_WRITE_USTAR}));
        platform().RunPosted(harness.app);
        ASSERT_EQ(RunIn(dir.Path(), "tar -xOf " + Quote(archive) + " big | cmp - " + Quote(big)), 0)
            << "GNU tar reads what Ostrel wrote";
    }
    ASSERT_EQ(harness.Lines().size(), 1u);
    EXPECT_EQ(SizeAndName(harness.Lines()[0]), std::make_pair(size, std::string("big")));

    Read();
    EXPECT_EQ(RunIn(dir.Path(), "cmp " + Quote(big) + " " + Quote(target + "/big")), 0);
    ASSERT_EQ(::unlink((target + "/big").c_str()), 0);  // the disk it takes

    TempDir more;
    WriteFile(more / "small", "appended after the big member");
    Write(more.Path(), true);
    ASSERT_EQ(harness.Lines().size(), 2u);
    EXPECT_EQ(SizeAndName(harness.Lines()[0]), std::make_pair(size, std::string("big")));
    EXPECT_EQ(SizeAndName(harness.Lines()[1]), std::make_pair(std::string("29"), std::string("small")));

    EXPECT_EQ(PeerListing(archive, c.cpio), size + " big\n29 small\n");
    const std::string extractOne = c.cpio ? "cpio --quiet -i --to-stdout %s < " + Quote(archive)
                                          : "tar -xOf " + Quote(archive) + " %s";
    auto peerExtract = [&](const std::string& name) {
        std::string command = extractOne;
        return command.replace(command.find("%s"), 2, name);
    };
    EXPECT_EQ(RunIn(dir.Path(), peerExtract("small") + " > small.out"), 0);
    EXPECT_EQ(ReadFile(dir / "small.out"), "appended after the big member");
    EXPECT_EQ(RunIn(dir.Path(), peerExtract("big") + " | cmp - " + Quote(big)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BigMember,
    ::testing::Values(BigCase{"UstarOver4GiB", 4 * kGiB + 1000, false},
                      BigCase{"CpioOver2GiB", 2 * kGiB + 1000, true}),
    [](const ::testing::TestParamInfo<BigCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace ostrel::test
