// A member whose data takes long to read or write moves the progress on by
// its bytes, and Cancel stops the pass in its middle: Test, Read and Write,
// of compressed archives, where the file moves little while much is read.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "resources/read_resources.h"
#include "resources/resources.h"
#include "resources/test_resources.h"
#include "write/write_harness.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

TEST(ProgressInAMember, CancelStopsEachPassInTheMiddleOfOneLongMember)
{
    TempDir dir;
    const std::string source = dir / "source";
    ASSERT_TRUE(MakeDir(source));
    // Zeros compress to almost nothing: the archive's file barely moves.
    ASSERT_EQ(RunIn(source, "head -c 64M /dev/zero > zeros"), 0);
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -C source -czf zeros.tar.gz zeros"), 0);
    const std::string archive = dir / "zeros.tar.gz";
    const std::string into = dir / "into";
    ASSERT_TRUE(MakeDir(into));

    const struct {
        const char* pass;
        std::function<void(WriteHarness&)> run;
        std::string stopped;  // the status it ends with
    } cases[] = {
        {"Test", [&](WriteHarness& h) {
             h.Open(archive);
             h.app.DispatchCommand(ID_ACTIONS_TEST);
         }, msg::kTestStopped},
        {"Read", [&](WriteHarness& h) {
             h.Open(archive);
             h.platform.ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
                 d.Type(IDC_DIRECTORY, into);
                 d.Check(IDC_ALL_FILES);
                 d.Press(IDOK);
             });
             h.app.DispatchCommand(ID_ACTIONS_READ);
         }, msg::Stopped(0)},
        {"Write", [&](WriteHarness& h) {
             h.New(dir / "new.tar.gz", {.directory = source, .compression = IDC_WRITE_GZIP});
         }, msg::kWriteStopped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pass);
        WriteHarness h;
        int reports = 0;
        h.platform.m_onProgress = [&](int64_t, int64_t) {
            if (++reports == 2)
                h.platform.PressCancel();
        };
        c.run(h);
        EXPECT_EQ(h.platform.m_statusTexts.back(), c.stopped);
    }
    EXPECT_TRUE(fs::is_empty(into)) << "the file cut short is removed";
    EXPECT_FALSE(fs::exists(dir / "new.tar.gz"));
}

}  // namespace
}  // namespace ostrel::test
