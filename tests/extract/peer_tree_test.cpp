// One tree of every kind a Linux archive holds, archived by GNU tar, bsdtar
// and GNU cpio, and extracted with the Read dialog's defaults beside the
// peer's own extraction: the two trees are the same.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "read_harness.h"

namespace ostrel::test {
namespace {

constexpr int64_t k2001 = 1000000000;  // 2001-09-09
constexpr int64_t kFileTime = 1234567890;

// What the user sees of every entry below `root`, links not followed: its
// kind, permission bits, modification time (files and directories), bytes
// or link target, and the other names that share its inode.
std::map<std::string, std::string> Describe(const std::string& root)
{
    std::map<std::string, std::string> tree;
    std::map<ino_t, std::set<std::string>> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0)
            continue;
        std::string text = std::to_string(st.st_mode & 0777);
        if (S_ISLNK(st.st_mode))
            text = "link to " + std::filesystem::read_symlink(entry.path()).string();
        else if (S_ISDIR(st.st_mode))
            text = "dir " + text + " " + std::to_string(st.st_mtime);
        else if (S_ISFIFO(st.st_mode))
            text = "fifo " + text;
        else if (S_ISREG(st.st_mode))
            text = "file " + text + " " + std::to_string(st.st_mtime) + " " +
                   ReadFile(entry.path().string());
        else
            text = "other";
        tree[name] = text;
        if (S_ISREG(st.st_mode))
            names[st.st_ino].insert(name);
    }
    for (const auto& [ino, group] : names)
        if (group.size() > 1)
            for (const std::string& name : group)
                tree[name] += " linked with " + std::to_string(group.size() - 1);
    return tree;
}

class PeerTree : public ReadHarness {
protected:
    void SetUp() override
    {
        m_umask = ::umask(022);
        MakeTree();
    }
    void TearDown() override { ::umask(m_umask); }

    void File(const std::string& name, const std::string& bytes, mode_t mode)
    {
        WriteFile(source + "/" + name, bytes);
        ASSERT_EQ(::chmod((source + "/" + name).c_str(), mode), 0);
        SetMtime(source + "/" + name, kFileTime);
    }

    void MakeTree()
    {
        File("f600", "private", 0600);
        File("f640", "group", 0640);
        File("f755", "#!/bin/sh\n", 0755);
        File("f4755", "setuid", 04755);
        File("Makefile", "upper", 0644);
        File("makefile", "lower", 0644);
        File("hard1", "shared data", 0644);
        ASSERT_EQ(::link((source + "/hard1").c_str(), (source + "/hard2").c_str()), 0);
        ASSERT_EQ(::symlink("f600", (source + "/link").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere", (source + "/dangling").c_str()), 0);
        ASSERT_EQ(::symlink("/etc/hostname", (source + "/absolute").c_str()), 0);
        ASSERT_EQ(::mkfifo((source + "/fifo").c_str(), 0640), 0);
        ASSERT_TRUE(MakeDir(source + "/empty"));
        // A name of 300 bytes of UTF-8: a directory and a file in it.
        std::string longDir, longFile;
        for (int i = 0; i < 75; ++i)
            longDir += "\u00e9";  // 2 bytes
        for (int i = 0; i < 74; ++i)
            longFile += "\u00fc";
        longFile += "x";
        ASSERT_EQ(longDir.size() + 1 + longFile.size(), 300u);
        ASSERT_TRUE(MakeDir(source + "/" + longDir));
        File(longDir + "/" + longFile, "long", 0644);
        ASSERT_TRUE(MakeDir(source + "/old"));
        File("old/inside", "inside", 0644);
        ASSERT_EQ(::chmod((source + "/old").c_str(), 0750), 0);
        SetMtime(source + "/" + longDir, k2001);
        SetMtime(source + "/empty", k2001);
        SetMtime(source + "/old", k2001);
        // A device, where it can be made: it is passed over and named.
        m_device = ::mknod((source + "/device").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    }

    mode_t m_umask = 022;
    bool m_device = false;
};

TEST_F(PeerTree, EachPeersArchiveExtractsAsThePeerExtractsIt)
{
    struct Peer {
        const char* archive;
        std::string make;     // run in the source
        std::string extract;  // run in an empty directory, the archive on its input
    };
    const std::string tarX = "tar --no-same-owner --no-same-permissions -xf - <";
    const std::string cpioX = "cpio --quiet -idm --no-absolute-filenames <";
    const Peer peers[] = {
        {"gnu.tar", "tar -cf ../gnu.tar .", tarX},
        {"pax.tar", "tar --format=pax -cf ../pax.tar .", tarX},
        {"bsd.tar", "bsdtar -cf ../bsd.tar .", tarX},
        {"odc.cpio", "find . | cpio --quiet -o -H odc > ../odc.cpio", cpioX},
        {"newc.cpio", "find . | cpio --quiet -o -H newc > ../newc.cpio", cpioX},
    };
    for (const Peer& peer : peers) {
        SCOPED_TRACE(peer.archive);
        const std::string archive = dir / peer.archive;
        ASSERT_EQ(RunIn(source, peer.make), 0);
        const std::string theirs = dir / (std::string(peer.archive) + ".peer");
        const std::string ours = dir / (std::string(peer.archive) + ".ours");
        ASSERT_TRUE(MakeDir(theirs));
        ASSERT_TRUE(MakeDir(ours));
        ASSERT_EQ(RunIn(theirs, "umask 022 && " + peer.extract + " " + Quote(archive)), 0);
        Open(archive);
        if (m_device)
            platform().ExpectMessage(NotExtracted({"device: device"}));
        Read(kDefaults, ours);
        std::map<std::string, std::string> expected = Describe(theirs);
        if (m_device) {
            EXPECT_EQ(expected.erase("device"), 1u);
        }
        // GNU cpio -m, and GNU tar on bsdtar's order, leave a directory that
        // takes files after it with the time of the extraction: a
        // directory's time is the source's.
        const std::map<std::string, std::string> original = Describe(source);
        for (auto& [name, text] : expected)
            if (text.starts_with("dir "))
                text = original.at(name);
        EXPECT_EQ(Describe(ours), expected);
        // Setuid is not given, as the peer gives it only to root.
        struct stat st {};
        ASSERT_EQ(::lstat((ours + "/f4755").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
    }
}

}  // namespace
}  // namespace ostrel::test
