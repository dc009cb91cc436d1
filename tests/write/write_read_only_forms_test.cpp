// Write on archives that are only read, newc cpio: Append refuses them and
// leaves them as they are; Create writes one of the plain formats over
// them, and over compressed ones.

#include <gtest/gtest.h>

#include "resources/resources.h"
#include "resources/write_resources.h"
#include "support/fixtures.h"
#include "write/write_harness.h"

namespace ostrel::test {
namespace {

struct ReadOnlyForm {
    const char* what;
    const char* command;  // makes "archive" of the file "old" in the folder
    std::string reason;   // why Append refuses
};

TEST(WriteReadOnlyForms, AppendRefusesAndLeavesTheArchiveAsItWas)
{
    const ReadOnlyForm forms[] = {
        {"newc in zstd", "printf 'old\\n' | cpio --quiet -o -H newc | zstd -q -c > archive",
         msg::kAppendReadOnly},
        {"newc", "printf 'old\\n' | cpio --quiet -o -H newc > archive", msg::kAppendReadOnly},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        TempDir dir;
        WriteFile(dir / "old", "old member");
        ::mkdir((dir / "src").c_str(), 0755);
        WriteFile(dir / "src/new", "new member");
        ASSERT_EQ(RunIn(dir.Path(), form.command), 0);
        const std::string before = ReadFile(dir / "archive");

        WriteHarness h;
        h.Open(dir / "archive");
        ASSERT_EQ(h.Names(), std::vector<std::string>{"old"});
        h.platform.ExpectMessage(msg::WithPath(form.reason, dir / "archive"));
        h.Write({.directory = dir / "src", .append = true});
        EXPECT_EQ(ReadFile(dir / "archive"), before);
        EXPECT_EQ(h.Names(), std::vector<std::string>{"old"});
    }
}

// The dialog offers the plain cpio format for a newc archive; Create
// replaces a compressed archive with a plain one.
TEST(WriteReadOnlyForms, CreateWritesAPlainFormatOverThem)
{
    const struct {
        const char* command;
        int16_t written;  // the format the dialog offers
        std::string magic;
        size_t magicAt;
    } cases[] = {
        {"printf 'old\\n' | cpio --quiet -o -H newc > archive", ARCHIVE_CPIO, "070707", 0},
        {"tar --format=ustar -cJf archive old", ARCHIVE_USTAR, "ustar", 257},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TempDir dir;
        WriteFile(dir / "old", "old member");
        ::mkdir((dir / "src").c_str(), 0755);
        WriteFile(dir / "src/new", "new member");
        ASSERT_EQ(RunIn(dir.Path(), c.command), 0);
        WriteHarness h;
        h.Open(dir / "archive");
        ExpectReplaceQuestion(h);
        h.Write({.directory = dir / "src"});
        EXPECT_EQ(h.Doc().m_nArchiveType, c.written);
        EXPECT_EQ(ReadFile(dir / "archive").substr(c.magicAt, c.magic.size()), c.magic);
        EXPECT_EQ(h.Names(), std::vector<std::string>{"new"});
    }
}

}  // namespace
}  // namespace ostrel::test
