// Owners and exact times on extraction: as root every entry gets its
// member's owner and group, by name where this system has the name, else
// by number, as GNU tar gives them to the superuser; for anyone else the
// owner stays the extracting user's. Fractions of a second from pax
// records are restored.

#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include <gtest/gtest.h>

#include "extract/owners.h"
#include "read_harness.h"

namespace ostrel::test {
namespace {

// A name no system gives a user or a group.
const std::string kNoName = "ostrel-no-such-owner";

class Owners : public ReadHarness {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "owners are given only by root";
        WriteFile(source + "/f", "file");
        MakeDir(source + "/d");
        ASSERT_EQ(::symlink("f", (source + "/l").c_str()), 0);
    }

    // GNU tar's archive of f, d and l with the owner and group given so.
    std::string Archive(const std::string& owner, const std::string& group, const std::string& more = "")
    {
        const std::string archive = dir / ("owners" + std::to_string(++m_archives) + ".tar");
        EXPECT_EQ(RunIn(source, "rm -f " + Quote(archive) + " && tar --format=posix --owner=" + owner +
                                    " --group=" + group + " " + more + "-cf " + Quote(archive) + " f d l"),
                  0);
        return archive;
    }

    // Owner and group of each entry below `into`, links not followed.
    static std::string OwnersOf(const std::string& into)
    {
        std::string owners;
        for (const char* name : {"f", "d", "l"}) {
            struct stat st{};
            EXPECT_EQ(::lstat((into + "/" + name).c_str(), &st), 0) << name;
            owners += std::string(name) + " " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + "\n";
        }
        return owners;
    }

    int m_archives = 0;
};

TEST_F(Owners, RootGivesTheMembersOwnersByNameElseByNumber)
{
    const struct {
        const char* what;
        std::string owner, group, want;
    } cases[] = {
        {"numbers", kNoName + ":1234", kNoName + ":5678", "1234:5678"},
        {"beyond 21 bits", kNoName + ":3000000", kNoName + ":3000000", "3000000:3000000"},
        // root is root everywhere: its name stands over the number.
        {"a name this system has", "root:1234", "root:5678", "0:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string into = dir / c.what;
        MakeDir(into);
        Open(Archive(c.owner, c.group));
        Read(kDefaults, into);
        EXPECT_EQ(OwnersOf(into), "f " + c.want + "\nd " + c.want + "\nl " + c.want + "\n");
    }
}

TEST_F(Owners, AnOwnerBeyond32BitsIsOutOfRange)
{
    Open(Archive(kNoName + ":1", kNoName + ":1", "--pax-option=uid:=1099511627776 "));
    // Directories take theirs after their contents, so they come last.
    platform().ExpectMessage("f" + msg::kOwnerOutOfRange + "\nl" + msg::kOwnerOutOfRange + "\nd" +
                             msg::kOwnerOutOfRange);
    Read(kDefaults);
    EXPECT_EQ(ReadFile(target + "/f"), "file");
}

// GNU tar's posix format holds both times to the nanosecond.
TEST_F(Owners, TimesFromPaxRecordsKeepTheirFractions)
{
    ASSERT_EQ(RunIn(source, "touch -m -d '2020-01-01 00:00:00.123456789' f && "
                            "touch -a -d '2021-02-03 04:05:06.5' f && "
                            "touch -m -d '2019-01-01 00:00:00.25' d"),
              0);
    struct stat f{}, d{};
    ASSERT_EQ(::stat((source + "/f").c_str(), &f), 0);
    ASSERT_EQ(::stat((source + "/d").c_str(), &d), 0);
    Open(Archive("root:0", "root:0"));
    Read(kDefaults);
    struct stat gotF{}, gotD{};
    ASSERT_EQ(::stat((target + "/f").c_str(), &gotF), 0);
    ASSERT_EQ(::stat((target + "/d").c_str(), &gotD), 0);
    EXPECT_EQ(gotF.st_mtim.tv_sec, f.st_mtim.tv_sec);
    EXPECT_EQ(gotF.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(gotF.st_atim.tv_sec, f.st_atim.tv_sec);
    EXPECT_EQ(gotF.st_atim.tv_nsec, 500000000);
    EXPECT_EQ(gotD.st_mtim.tv_sec, d.st_mtim.tv_sec);
    EXPECT_EQ(gotD.st_mtim.tv_nsec, 250000000);
}

// Anyone but root keeps the files: no owner is asked for.
TEST(OwnerRestorer, LeavesOwnersAloneForOtherUsers)
{
    TempDir dir;
    WriteFile(dir / "f", "f");
    struct stat before{};
    ASSERT_EQ(::stat((dir / "f").c_str(), &before), 0);
    OwnerRestorer restorer(false);
    OwnerAndTimes owner;
    owner.uid = before.st_uid + 1234;
    owner.gid = std::numeric_limits<uint32_t>::max();
    owner.mtime = 1577836800;
    owner.atime = 1577836800;
    owner.mtimeNsec = 5;
    const DirHandle parent = DirHandle::Current().Walk(dir.Path());
    restorer.Give(parent, "f", "f", owner, true);
    struct stat after{};
    ASSERT_EQ(::stat((dir / "f").c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mtim.tv_sec, 1577836800);
    EXPECT_EQ(after.st_mtim.tv_nsec, 5);
    EXPECT_EQ(restorer.Problems(), "");
}

}  // namespace
}  // namespace ostrel::test
