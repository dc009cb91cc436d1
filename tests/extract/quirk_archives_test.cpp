// Archives that other tools read and this program once read wrong, each made
// in the test by a peer and then given its quirk: listed, then extracted.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "read_harness.h"
#include "platform/file_services.h"
#include "support/archive_bytes.h"
#include "support/extension_bytes.h"

namespace ostrel::test {
namespace {

class QuirkArchive : public ReadHarness {
protected:
    // A peer's archive of `names` from the source, in `dir`.
    std::string Peer(const std::string& name, const std::string& command)
    {
        EXPECT_EQ(RunIn(source, command), 0) << command;
        return source + "/" + name;
    }

    static std::string Header(const std::string& bytes, size_t record)
    {
        return bytes.substr(record * 512, 512);
    }

    // The names of the listing's verbose lines, each after its date.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const std::string& line : harness.Lines())
            names.push_back(line.substr(line.rfind("  ") + 2));
        return names;
    }
};

// Some writers put a directory's own size in its header: GNU tar, bsdtar,
// Python and Go read no data after it, and neither does this program.
TEST_F(QuirkArchive, ADirectoryWithASizeHoldsNoData)
{
    ASSERT_TRUE(MakeDir(source + "/d"));
    WriteFile(source + "/d/f", "the file in d");
    const std::string path = Peer("dir.tar", "tar --format=ustar -cf dir.tar d");
    std::string bytes = ReadFile(path);
    std::string header = Header(bytes, 0);
    ASSERT_EQ(header.substr(0, 2), "d/");
    header.replace(124, 11, "00000001750");  // 1000 bytes
    bytes.replace(0, 512, SealTar(header));
    WriteFile(dir / "dir.tar", bytes);
    ASSERT_EQ(RunIn(dir.Path(), "tar -tf dir.tar > peer.txt"), 0);
    EXPECT_EQ(ReadFile(dir / "peer.txt"), "d/\nd/f\n");

    Open(dir / "dir.tar");
    EXPECT_EQ(Names(), (std::vector<std::string>{"d/", "d/f"}));
    Read();
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"d/", ""}, {"d/f", "the file in d"}}));
}

// One digit of member 2's size changed, 100 bytes becoming 7.5 GB: the header
// is damaged, its data runs to member 3's sound header, and member 3 lists
// and extracts, plain and compressed.
TEST_F(QuirkArchive, AFlippedSizeDigitHidesNothingAfterIt)
{
    for (const char* name : {"a", "b", "c"})
        WriteFile(source + "/" + name, std::string(100, name[0]));
    const std::string path = Peer("abc.tar", "tar --format=ustar -cf abc.tar a b c");
    std::string bytes = ReadFile(path);
    ASSERT_EQ(Header(bytes, 2).substr(124, 11), "00000000144");
    bytes[2 * 512 + 124] = '7';
    WriteFile(dir / "abc.tar", bytes);
    ASSERT_EQ(RunIn(dir.Path(), "gzip -c abc.tar > abc.tar.gz"), 0);
    // b's data as far as the next header: its 100 bytes and their padding.
    const std::string b = std::string(100, 'b') + std::string(412, '\0');
    for (const char* archive : {"abc.tar", "abc.tar.gz"}) {
        SCOPED_TRACE(archive);
        platform().ExpectMessage(msg::DamagedHeaders(dir / archive, 1, "b", 1024));
        Open(dir / archive);
        EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
        // Shown with the size it can have: what lies before the next header.
        EXPECT_NE(harness.Lines()[1].find(" 512 "), std::string::npos) << harness.Lines()[1];
        const std::string into = dir / (std::string(archive) + ".out");
        ASSERT_TRUE(MakeDir(into));
        platform().ExpectMessage(msg::ChecksumQuestion("b"), IDYES);
        Read({}, into);
        EXPECT_EQ(Tree(into), (std::map<std::string, std::string>{
                                  {"a", std::string(100, 'a')}, {"b", b}, {"c", std::string(100, 'c')}}));
    }
}

// User and group numbers past 2^31, as pax records and as GNU tar's
// base-256 fields, listed as the peers list them.
TEST_F(QuirkArchive, OwnersPastTwoToTheThirtyFirstAreUnsigned)
{
    WriteFile(source + "/f", "owned");
    for (const char* format : {"pax", "gnu"}) {
        SCOPED_TRACE(format);
        const std::string name = std::string(format) + ".tar";
        const std::string path = Peer(name, "tar --format=" + std::string(format) +
                                                " --owner=nobody:4294967294 --group=nogroup:4294967293 -cf " + name + " f");
        Open(path);
        ASSERT_EQ(harness.Lines().size(), 1u);
        EXPECT_NE(harness.Lines()[0].find(" 4294967294 4294967293 "), std::string::npos)
            << harness.Lines()[0];
        const std::string into = dir / (name + ".out");
        ASSERT_TRUE(MakeDir(into));
        Read({}, into);
        EXPECT_EQ(Tree(into), (std::map<std::string, std::string>{{"f", "owned"}}));
    }
}

// A skippable frame before, between and after the data frames.
TEST_F(QuirkArchive, ZstdSkippableFramesArePassedOver)
{
    WriteFile(source + "/f", "in frames");
    Peer("f.tar", "tar --format=ustar -cf f.tar f");
    // Magic 0x184d2a50, then the length of what it holds, little endian.
    const std::string note = std::string("\x50\x2a\x4d\x18\x04\0\0\0", 8) + "note";
    ASSERT_EQ(RunIn(source, "head -c 1024 f.tar | zstd -q -c > one.zst && tail -c +1025 f.tar | zstd -q -c > two.zst"), 0);
    WriteFile(dir / "f.tar.zst", note + ReadFile(source + "/one.zst") + note + ReadFile(source + "/two.zst") + note);
    ASSERT_EQ(RunIn(dir.Path(), "zstd -q -d -c f.tar.zst | tar -tf - > peer.txt"), 0);
    EXPECT_EQ(ReadFile(dir / "peer.txt"), "f\n");
    Open(dir / "f.tar.zst");
    EXPECT_EQ(Names(), std::vector<std::string>{"f"});
    Read();
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"f", "in frames"}}));
}

// A pax value that is not the number it should be is passed over, as GNU
// tar and bsdtar pass it: the header's own time stands.
TEST_F(QuirkArchive, AMalformedPaxValueIsPassedOver)
{
    std::string member = TarMember("f", "data");
    member.replace(136, 12, "06263750000 ");  // 852480000: 5 January 1997
    member = SealTar(member.substr(0, 512)) + member.substr(512);
    const std::string bytes =
        TarExtension('x', PaxRecord("mtime", "1748089464.951928467a")) + member + kTarEnd;
    WriteFile(dir / "bad.tar", bytes);
    ASSERT_EQ(RunIn(dir.Path(), "bsdtar -tf bad.tar > peer.txt"), 0);
    EXPECT_EQ(ReadFile(dir / "peer.txt"), "f\n");
    Open(dir / "bad.tar");
    EXPECT_EQ(Names(), std::vector<std::string>{"f"});
    Read({.restoreTimes = true});
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"f", "data"}}));
    EXPECT_EQ(LStatPath(target + "/f")->mtime, 852480000);  // the header's
}

// In crc cpio archives only regular files carry a sum of their data: a
// symbolic link of GNU cpio's raises no checksum error.
TEST_F(QuirkArchive, OnlyRegularFilesOfACrcCpioHaveAChecksum)
{
    WriteFile(source + "/a.txt", "summed");
    ASSERT_EQ(::symlink("a.txt", (source + "/link").c_str()), 0);
    const std::string path = Peer("crc.cpio", "printf 'link\\na.txt\\n' | cpio --quiet -o -H crc > crc.cpio");
    Open(path);
    EXPECT_EQ(Names(), (std::vector<std::string>{"link", "a.txt"}));
    Read();
    EXPECT_EQ(ReadFile(target + "/a.txt"), "summed");
}

}  // namespace
}  // namespace ostrel::test
