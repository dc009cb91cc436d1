// What extraction gives each entry beyond its bytes: modes less the umask
// and without setuid, setgid and sticky, directories' modes and times once
// their contents are in, links and FIFOs in place of what stood at their
// names, the names of a cpio file of several links, a sparse file's holes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "read_harness.h"
#include "support/archive_bytes.h"
#include "support/extension_bytes.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// The umask of the test, put back after it.
class Umask {
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

uint32_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

int64_t MtimeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mtim.tv_sec;
}

// A ustar member of any type, its link target and mode as given.
std::string Entry(const std::string& name, char type, const std::string& link = "",
                  const std::string& mode = "0000644")
{
    std::string header = TarHeader(name, "0", type);
    header.replace(100, mode.size(), mode);
    header.replace(157, link.size(), link);
    return SealTar(header);
}

class ExtractKinds : public ReadHarness {};

// Modes from a tree that GNU tar archives; the umask 027 comes off them.
TEST_F(ExtractKinds, ModesLoseTheUmaskAndTheSpecialBits)
{
    const std::pair<std::string, mode_t> entries[] = {
        {"open/", 0777}, {"sub/", 0750}, {"special/", 07755}, {"suid", 04755}, {"sgid", 02755},
        {"sticky", 01666}, {"plain", 0644},
    };
    for (const auto& [name, mode] : entries) {
        if (name.back() == '/')
            ASSERT_TRUE(MakeDir(source + "/" + name));
        else
            WriteFile(source + "/" + name, name);
        ASSERT_EQ(::chmod((source + "/" + name).c_str(), mode), 0);
    }
    ASSERT_EQ(RunIn(source, "tar --format=ustar -cf ../modes.tar open sub special suid sgid sticky plain"), 0);
    Open(dir / "modes.tar");
    const Umask mask(027);
    Read(kDefaults);
    for (const auto& [name, mode] : entries)
        EXPECT_EQ(ModeOf(target + "/" + name), mode & 0777 & ~027u) << name;
}

// A directory takes its time and mode after what goes in it, the deepest
// first, so that one its owner cannot enter still gets what lies below it.
TEST_F(ExtractKinds, DirectoriesAreSetAfterTheirContentsDeepestFirst)
{
    constexpr int64_t kOuter = 946684800;  // 2000-01-01
    constexpr int64_t kInner = 978307200;  // 2001-01-01
    const std::string tar = Entry("shut/", '5', "", "0000600") +
                            Entry("shut/inner/", '5', "", "0000700") +
                            TarMember("shut/inner/file", "inside") + TarMember("shut/file", "beside") +
                            kTarEnd;
    std::string bytes = tar;
    // The times go into the headers of the two directories.
    auto setTime = [&](size_t record, int64_t time) {
        std::string header = bytes.substr(record * 512, 512);
        char field[13];
        std::snprintf(field, sizeof field, "%011llo", static_cast<unsigned long long>(time));
        header.replace(136, 12, std::string(field, 12));
        bytes.replace(record * 512, 512, SealTar(header));
    };
    setTime(0, kOuter);
    setTime(1, kInner);
    WriteFile(dir / "shut.tar", bytes);
    Open(dir / "shut.tar");
    Read(kDefaults);
    EXPECT_EQ(ModeOf(target + "/shut") & 0700, 0600u);
    EXPECT_EQ(MtimeOf(target + "/shut"), kOuter);
    ASSERT_EQ(::chmod((target + "/shut").c_str(), 0700), 0);  // to look inside
    EXPECT_EQ(MtimeOf(target + "/shut/inner"), kInner);
    EXPECT_EQ(ReadFile(target + "/shut/inner/file"), "inside");
    EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(4, 0));
}

// A link or FIFO member takes the place of a file, a link or a FIFO at its
// name; a link there is replaced, never followed.
TEST_F(ExtractKinds, LinksAndFifosReplaceWhatStandsAtTheirNames)
{
    WriteFile(dir / "victim", "outside");
    const auto prepare = [&](const std::string& name, char kind) {
        const std::string path = target + "/" + name;
        if (kind == 'f')
            WriteFile(path, "was a file");
        else if (kind == 'l')
            ASSERT_EQ(::symlink((dir / "victim").c_str(), path.c_str()), 0);
        else
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    };
    std::string tar;
    std::map<std::string, std::string> expected;
    for (const char standing : {'f', 'l', 'p'})
        for (const char member : {'2', '6'}) {
            const std::string name = std::string("was-") + standing + "-now-" + member;
            prepare(name, standing);
            tar += member == '2' ? Entry(name, '2', "new-target") : Entry(name, '6');
            expected[member == '2' ? name + "@" : name + "|"] = member == '2' ? "new-target" : "";
        }
    WriteFile(dir / "kinds.tar", tar + kTarEnd);
    Open(dir / "kinds.tar");
    Read(kDefaults);
    EXPECT_EQ(Tree(target), expected);
    EXPECT_EQ(ReadFile(dir / "victim"), "outside");
}

// A hard link into a folder that its owner may not write in is refused,
// and ends the run as the folder refuses every later member too; root
// writes there regardless.
TEST_F(ExtractKinds, AHardLinkIntoAFolderClosedToWritingIsRefusedToAUser)
{
    const std::string shut = target + "/shut";
    ASSERT_TRUE(MakeDir(shut));
    ASSERT_EQ(::chmod(shut.c_str(), 0555), 0);
    WriteFile(dir / "link.tar", TarMember("file", "data") + Entry("shut/link", '1', "file") + kTarEnd);
    Open(dir / "link.tar");
    const bool root = ::geteuid() == 0;
    if (!root)
        platform().ExpectMessage("shut/link" + msg::kCreateFileFails + ": Permission denied");
    Read(kDefaults);
    ::chmod(shut.c_str(), 0755);
    EXPECT_EQ(PathExists(shut + "/link"), root);
    if (root) {
        EXPECT_EQ(LStatPath(shut + "/link")->ino, LStatPath(target + "/file")->ino);
    }
    EXPECT_EQ(ReadFile(target + "/file"), "data");
}

// A file member whose name ends in "/" is made under the name without it.
TEST_F(ExtractKinds, AFileNamedWithATrailingSlashIsMadeWithoutIt)
{
    WriteFile(dir / "slash.tar", TarMember("data/", "contents") + Entry("soft/", '2', "data") + kTarEnd);
    Open(dir / "slash.tar");
    Read(kDefaults);
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"data", "contents"}, {"soft@", "data"}}));
    EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(2, 0));
}

// A newc member with the inode, mode and link count given.
std::string NewcEntry(const std::string& name, const std::string& data, unsigned ino, unsigned mode,
                      unsigned links)
{
    std::string member = NewcMember(name, data);
    char field[9];
    for (const auto& [offset, value] : {std::pair<size_t, unsigned>{6, ino}, {14, mode}, {38, links}}) {
        std::snprintf(field, sizeof field, "%08X", value);
        member.replace(offset, 8, field, 8);
    }
    return member;
}

// Empty files of several links come as names without data: they stay one
// file. A name made empty that a later member takes stays that member's,
// also when the data of its group never comes.
TEST_F(ExtractKinds, TheNamesOfAnEmptyCpioFileStayItsLinks)
{
    WriteFile(source + "/empty", "");
    ASSERT_EQ(::link((source + "/empty").c_str(), (source + "/again").c_str()), 0);
    ASSERT_EQ(RunIn(source, "printf 'empty\\nagain\\n' | cpio --quiet -o -H newc > ../empty.cpio"), 0);
    Open(dir / "empty.cpio");
    Read(kDefaults);
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"empty", ""}, {"again", ""}}));
    EXPECT_EQ(LStatPath(target + "/empty")->ino, LStatPath(target + "/again")->ino);
    EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(2, 0));

    const std::string taken = dir / "taken";
    ASSERT_TRUE(MakeDir(taken));
    WriteFile(dir / "taken.cpio", NewcEntry("x", "", 7, 0100644, 2) + NewcEntry("x", "target", 8, 0120777, 1) +
                                      kNewcTrailer);
    Open(dir / "taken.cpio");
    Read(kDefaults, taken);
    EXPECT_EQ(Tree(taken), (std::map<std::string, std::string>{{"x@", "target"}}));
}

// The hole at a sparse file's end is kept: the file is as long as it was.
TEST_F(ExtractKinds, ASparseFileKeepsItsTrailingHole)
{
    const std::string sparse = source + "/sparse";
    WriteFile(sparse, "head");
    ASSERT_EQ(::truncate(sparse.c_str(), 1 << 20), 0);
    for (const char* format : {"gnu", "posix"}) {
        SCOPED_TRACE(format);
        const std::string tar = dir / (std::string(format) + ".tar");
        ASSERT_EQ(RunIn(source, "tar --format=" + std::string(format) + " -S -cf " + Quote(tar) + " sparse"), 0);
        const std::string into = dir / format;
        ASSERT_TRUE(MakeDir(into));
        Open(tar);
        Read(kDefaults, into);
        EXPECT_EQ(fs::file_size(into + "/sparse"), 1u << 20);
        EXPECT_EQ(ReadFile(into + "/sparse"), ReadFile(sparse));
    }
}

}  // namespace
}  // namespace ostrel::test
