// Cancel during a Write: the archive is as it was before, byte for byte,
// and nothing is left beside it.

#include <gtest/gtest.h>

#include "resources/resources.h"
#include "write/write_harness.h"

namespace ostrel::test {
namespace {

TEST(WriteCancel, LeavesTheArchiveAsItWas)
{
    TempDir src, out;
    for (int i = 0; i < 100; ++i)
        WriteFile(src / ("f" + std::to_string(100 + i)), std::string(1000, 'x'));
    WriteFile(out / "old", "an old member");
    const std::string archive = out / "a.tar";
    ASSERT_EQ(RunIn(out.Path(), "tar --format=ustar -cf a.tar old && rm old"), 0);
    const std::string before = ReadFile(archive);
    for (bool append : {false, true}) {
        for (int compression : {IDC_WRITE_NONE, IDC_WRITE_GZIP}) {
            SCOPED_TRACE(std::to_string(append) + " " + std::to_string(compression));
            WriteHarness h;
            h.Open(archive);
            int shown = 0;
            h.platform.m_onProgress = [&](int64_t, int64_t) {
                if (++shown == 2)
                    h.platform.PressCancel();
            };
            // A gzip Create goes to a.tar.gz, beside a.tar: it replaces nothing.
            if (!append && compression == IDC_WRITE_NONE)
                ExpectReplaceQuestion(h);
            h.Write({.directory = src.Path(), .append = append, .compression = compression});
            EXPECT_EQ(h.platform.m_statusTexts.back(), msg::kWriteStopped);
            EXPECT_EQ(ReadFile(archive), before);
            EXPECT_EQ(h.Names(), std::vector<std::string>{"old"});
            EXPECT_EQ(Entries(out.Path()), std::vector<std::string>{"a.tar"});
            EXPECT_FALSE(h.platform.CancelRequested());
        }
    }
}

// The Write that New queued, stopped: no archive is made or left open.
TEST(WriteCancel, AfterNewMakesNoArchive)
{
    TempDir src, out;
    for (int i = 0; i < 100; ++i)
        WriteFile(src / ("f" + std::to_string(100 + i)), "x");
    WriteHarness h;
    // The very first report cancels, before this New has completed any archive.
    h.platform.m_onProgress = [&](int64_t, int64_t) { h.platform.PressCancel(); };
    h.New(out / "new.tar", {.directory = src.Path()});
    EXPECT_EQ(h.platform.m_statusTexts.back(), msg::kWriteStopped);
    EXPECT_TRUE(Entries(out.Path()).empty());
    EXPECT_EQ(h.Doc().GetTitle(), "[No Archive]");
}

}  // namespace
}  // namespace ostrel::test
