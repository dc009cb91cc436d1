// A new archive put in place of its target: what stood at the name when the
// Write began is replaced, a file that another program made at a free name
// meanwhile never is, and the folder's entry reaches the disk.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "write/archive_file.h"
#include "write/fsync_seam.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// Takes ReplacementFile through Create, a write to its temporary path and Commit, once per table
// row and each time in a fresh folder. A row sets up the target before Create and may change it
// again before Commit, which separates what stood there at the start from what turned up
// meanwhile. Names lists the folder afterwards to show that no temporary file remains, and an
// FsyncSeam that lives only around Commit tells which paths were synced.
std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    // Entries come in no particular order, so an exact comparison of the result suits a folder
    // with one entry.
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(ReplacementFile, ReplacesWhatStoodAtTheNameButNoFileMadeAtAFreeOne)
{
    using Step = std::function<void(const std::string&)>;
    const Step nothing = [](const std::string&) {};
    const Step archive = [](const std::string& path) { WriteFile(path, "the old archive"); };
    const Step theirs = [](const std::string& path) { WriteFile(path, "another program's"); };
    const struct {
        const char* what;
        Step atCreate, meanwhile;
        int error;                         // of Commit; 0 when it puts the file in place
        std::optional<std::string> after;  // at the name; nothing for a symbolic link
        // Compared in order: over an old archive the replacement is synced before the folder,
        // while a free name or an empty file expects the folder alone.
        std::vector<std::string> synced;
    } cases[] = {
        {"a free name", nothing, nothing, 0, "new", {"folder"}},
        {"a free name taken meanwhile", nothing, theirs, EEXIST, "another program's", {}},
        {"a free name taken meanwhile by an empty file", nothing,
         [](const std::string& path) { WriteFile(path, ""); }, EEXIST, "", {}},
        {"a free name taken meanwhile by a symbolic link", nothing,
         [](const std::string& path) { ASSERT_EQ(::symlink("elsewhere", path.c_str()), 0); }, EEXIST,
         std::nullopt, {}},
        {"an archive", archive, nothing, 0, "new", {"replacement", "folder"}},
        {"an archive that another program rewrote meanwhile", archive, theirs, 0, "new",
         {"replacement", "folder"}},
        {"an archive removed meanwhile", archive, [](const std::string& path) { ::unlink(path.c_str()); }, 0,
         "new", {"replacement", "folder"}},
        {"an empty file", [](const std::string& path) { WriteFile(path, ""); }, nothing, 0, "new", {"folder"}},
        {"a symbolic link that leads nowhere",
         [](const std::string& path) { ASSERT_EQ(::symlink("nowhere", path.c_str()), 0); }, nothing, 0, "new",
         {"folder"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Synced paths are matched to this one as strings, so symbolic links in it are resolved
        // first.
        const std::string folder = fs::canonical(dir.Path());
        const std::string target = folder + "/a.tar";
        c.atCreate(target);
        std::vector<std::string> synced;
        {
            // The block ends the replacement's life before the folder is listed, so its destructor
            // has run by then.
            ReplacementFile replacement;
            ASSERT_TRUE(replacement.Create(target)) << std::strerror(errno);
            const std::string temporary = replacement.Path();
            WriteFile(temporary, "new");
            c.meanwhile(target);
            FsyncSeam seam;
            const bool committed = replacement.Commit();
            EXPECT_EQ(committed, c.error == 0) << std::strerror(errno);
            if (!committed) {
                // Commit gives its reason in errno, so no call that may change errno belongs
                // between the two.
                EXPECT_EQ(errno, c.error) << std::strerror(errno);
            }
            // The random names become fixed labels; a path that is neither stays whole and shows
            // up in the failure.
            for (const std::string& path : seam.Synced())
                synced.push_back(path == folder ? "folder" : path == temporary ? "replacement" : path);
        }
        EXPECT_EQ(synced, c.synced);
        EXPECT_EQ(Names(folder), std::vector<std::string>{"a.tar"}) << "nothing left beside it";
        if (c.after) {
            // Checked apart from the text, because reading would follow a link: the dangling link
            // itself must have been replaced.
            EXPECT_FALSE(fs::is_symlink(target));
            EXPECT_EQ(ReadFile(target), *c.after);
        } else {
            EXPECT_TRUE(fs::is_symlink(target));
        }
    }
}

}  // namespace
}  // namespace ostrel::test
