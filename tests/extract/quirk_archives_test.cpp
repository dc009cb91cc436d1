// Archives that other tools read and this program once read wrong, each made
// in the test by a peer and then given its quirk: listed, then extracted.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "read_harness.h"
#include "support/archive_bytes.h"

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
        platform().ExpectMessage(msg::kDamagedHeaders + "1");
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

}  // namespace
}  // namespace ostrel::test
