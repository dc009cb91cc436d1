// One tree of every kind a folder holds, written by Ostrel in each format:
// GNU tar, bsdtar and GNU cpio list it without a warning and give the same
// tree back, less what the format cannot hold, which Ostrel names in a
// message and in the log.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "resources/resources.h"
#include "stream/decompression.h"
#include "write/write_harness.h"
#include "write/write_peers.h"
#include "write/write_tree.h"

namespace ostrel::test {
namespace {

// The tree, made once: an empty directory, nested ones, links of each kind,
// a hard link pair, a FIFO, names with spaces and UTF-8, a path of 300
// bytes and a sparse file of 8 GiB and a byte.
class Tree : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_tree = new TempDir;
        ASSERT_EQ(RunIn(s_tree->Path(), WriteTreeCommand()), 0);
    }
    static void TearDownTestSuite()
    {
        delete s_tree;
        s_tree = nullptr;
    }
    static TempDir* s_tree;
};

TempDir* Tree::s_tree = nullptr;

struct FormatCase {
    const char* what;
    int format;
    // What the format cannot hold, in the order met, each with its message.
    std::vector<std::pair<std::string, std::string>> leftOut;
    std::vector<std::string> peers;  // the commands that extract it
    std::string size = "Any";        // the -size criterion
};

const std::string kTooLong = "tar: filename > 100 characters.: ";

std::vector<FormatCase> Cases()
{
    const std::pair<std::string, std::string> sparse{"sparse", msg::kFieldTooWide + "sparse"};
    return {
        {"ustar", IDC_WRITE_USTAR,
         {sparse, {kLong300Dir, kTooLong + kLong300Dir}, {kLong300, kTooLong + kLong300}},
         {"tar -xf ", "bsdtar -xpf "}},
        {"old tar", IDC_WRITE_TAR,
         {{"fifo", msg::kFifoNotInOldTar + "fifo"}, sparse,
          {kLong300Dir, kTooLong + kLong300Dir}, {kLong300, kTooLong + kLong300}},
         {"tar -xf ", "bsdtar -xpf "}},
        {"cpio", IDC_WRITE_CPIO, {sparse}, {"cpio --quiet -idm", "bsdtar -xpf "}},
        // Pax holds all; the 8 GiB are written by the tests of large archives.
        {"pax", IDC_WRITE_PAX, {}, {"tar -xf ", "bsdtar -xpf "}, "<1000000"},
    };
}

TEST_F(Tree, EachFormatAndCompressionGivesThePeersTheTreeLessWhatItCannotHold)
{
    const std::string& tree = s_tree->Path();
    const std::string shape = TreeShape(tree, {"sparse"});
    ASSERT_NE(shape.find("linked hard1\nlink l 0777 a file with spaces.txt\n"), std::string::npos)
        << shape;
    for (const FormatCase& c : Cases()) {
        for (const CompressionCase& z : kCompressions) {
            SCOPED_TRACE(std::string(c.what) + ", " + z.what);
            TempDir out;
            // The new archive takes its compression's name.
            const std::string archive = NameForCompression(out / "archive", z.magic);
            WriteHarness h;
            for (const auto& [name, message] : c.leftOut)
                h.platform.ExpectMessage(message);
            h.New(out / "archive", {.directory = tree, .format = c.format, .size = c.size, .log = true,
                            .compression = z.button});
            EXPECT_EQ(CompressionOfFile(archive), z.magic);

            std::vector<std::string> omitted{"sparse"};
            const std::string log = ReadFile(h.state.LogPath());
            for (const auto& [name, message] : c.leftOut) {
                omitted.push_back(name);
                EXPECT_NE(log.find("Left out: " + message + "\n"), std::string::npos) << message;
            }
            EXPECT_NE(log.find("Added: link (symbolic link to a file with spaces.txt)\n"),
                      std::string::npos);
            EXPECT_NE(log.find("Added: empty (directory)\n"), std::string::npos);

            ExpectPeersListQuietly(archive, c.format == IDC_WRITE_CPIO, z.undo);
            for (const std::string& peer : c.peers) {
                SCOPED_TRACE(peer);
                TempDir into;
                // cpio reads no compressed data: the tool undoes it first.
                const std::string command = peer.starts_with("cpio")
                                                ? z.undo + " < " + Quote(archive) + " | " + peer
                                                : peer + Quote(archive);
                const Said extract = RunCapturing(into.Path(), command);
                EXPECT_EQ(extract.status, 0);
                EXPECT_EQ(extract.err, "");
                EXPECT_EQ(TreeShape(into.Path()), TreeShape(tree, omitted));
            }
        }
    }
}

}  // namespace
}  // namespace ostrel::test
