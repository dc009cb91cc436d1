// The progress bar of a Read of a compressed archive: it moves with the
// members, also where the whole compressed file is taken in one read.

#include <set>

#include "extract/read_harness.h"

namespace ostrel::test {
namespace {

class ReadProgress : public ReadHarness {};

TEST_F(ReadProgress, ACompressedReadMovesByTheDecodedBytesTheListingFound)
{
    for (const char* compressor : {"gzip", "bzip2", "xz", "zstd -q"}) {
        SCOPED_TRACE(compressor);
        ASSERT_EQ(RunIn(source, "mkdir -p many && cd many && seq -f 'f%05g' 3000 | xargs touch"), 0);
        const std::string archive = dir / "many.tar.x";
        ASSERT_EQ(RunIn(source, std::string("tar -cf - many | ") + compressor + " > " + archive), 0);
        Open(archive);
        const int64_t decoded = harness.Doc().ListedEnd()->at;
        std::set<int64_t> done;
        int64_t total = 0;
        platform().m_onProgress = [&](int64_t at, int64_t of) {
            done.insert(at);
            total = of;
        };
        Read();
        platform().m_onProgress = nullptr;
        EXPECT_EQ(total, decoded);
        EXPECT_GT(done.size(), 10u) << "the bar moved in a few jumps only";
        RemoveTree(target);
        MakeDir(target);
    }
}

}  // namespace
}  // namespace ostrel::test
