// The tree of every kind, its sparse file of 8 GiB and a byte included,
// written by Ostrel as pax, plain and with each compression: GNU tar and
// bsdtar list it without a warning, and GNU tar gives the same tree back.
// The sparse file is compared by cmp, which streams.

#include <gtest/gtest.h>

#include "write/write_harness.h"
#include "write/write_peers.h"
#include "write/write_tree.h"

namespace ostrel::test {
namespace {

TEST(LargeTree, PaxHoldsTheWholeTreeInEachCompression)
{
    TempDir tree;
    ASSERT_EQ(RunIn(tree.Path(), WriteTreeCommand()), 0);
    for (const CompressionCase& z : kCompressions) {
        SCOPED_TRACE(z.what);
        TempDir out;
        const std::string archive = out / "archive";
        {
            WriteHarness h;
            h.New(archive, {.directory = tree.Path(), .format = IDC_WRITE_PAX, .compression = z.button});
        }
        EXPECT_EQ(CompressionOfFile(archive), z.magic);
        ExpectPeersListQuietly(archive, false);
        const Said verbose = RunCapturing(out.Path(), "tar -tvf " + Quote(archive));
        EXPECT_NE(verbose.out.find(std::to_string(kSparseSize) + " "), std::string::npos) << verbose.out;
        TempDir into;
        const Said extract = RunCapturing(into.Path(), "tar -xf " + Quote(archive));
        EXPECT_EQ(extract.status, 0);
        EXPECT_EQ(extract.err, "");
        EXPECT_EQ(TreeShape(into.Path(), {"sparse"}), TreeShape(tree.Path(), {"sparse"}));
        EXPECT_EQ(RunIn(into.Path(), "cmp sparse " + Quote(tree / "sparse")), 0);
    }
}

}  // namespace
}  // namespace ostrel::test
