// A Read of chosen lines gives those members whole, in every way an archive
// holds what comes before them: extension records, long names, compressed
// data, unaligned cpio members, names sharing data, records that bear on
// every member after them, and members added by an Append.

#include <gtest/gtest.h>
#include <unistd.h>

#include "read_harness.h"
#include "write/write_harness.h"

namespace ostrel::test {
namespace {

class ChosenMembers : public ReadHarness {
protected:
    ChosenMembers()
    {
        MakeDir(source + "/deep");
        WriteFile(source + "/a", "first file");
        WriteFile(source + "/big", "");
        WriteFile(source + "/b", "after big");
        WriteFile(source + "/deep/" + kLong, "long named");
        WriteFile(source + "/c", "last file");
    }

    std::string Archive(const std::string& name, const std::string& command)
    {
        EXPECT_EQ(RunIn(source, command + " " + Quote(dir / name)), 0) << command;
        return dir / name;
    }

    // Selects the lines of the members named `names`, then reads them.
    void ReadChosen(const std::vector<std::string>& names, const std::string& into)
    {
        const std::vector<std::string>& lines = harness.Lines();
        for (const std::string& name : names) {
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& text) {
                return text.size() >= name.size() &&
                       text.compare(text.size() - name.size(), name.size(), name) == 0;
            });
            ASSERT_NE(line, lines.end()) << name;
            Listing().SetSel(static_cast<int>(line - lines.begin()), true);
        }
        ReadOptions options = kDefaults;
        options.selectedOnly = true;
        Read(options, into);
    }

    static inline const std::string kLong = std::string(120, 'n') + ".txt";
};

TEST_F(ChosenMembers, EachArchiveGivesTheChosenMembersWhole)
{
    // Far past a restart point of its compressed form.
    WriteFile(source + "/big", std::string(20 << 20, 'z') + "end of big");
    const std::string names = "a big b deep c";
    const std::string find = "find a big b deep c | ";
    const std::map<std::string, std::string> chosen = {
        {"b", "after big"}, {"deep/" + kLong, "long named"}, {"c", "last file"}};
    const std::pair<const char*, std::string> archives[] = {
        {"pax.tar", "tar --format=pax -cf /dev/stdout " + names + " >"},
        {"gnu.tar", "tar --format=gnu -cf /dev/stdout " + names + " >"},
        {"pax.tar.gz", "tar --format=pax -czf /dev/stdout " + names + " >"},
        {"gnu.tar.zst", "tar --format=gnu --zstd -cf /dev/stdout " + names + " >"},
        {"bsd.tar", "bsdtar --format=pax -cf - " + names + " >"},
        {"odc.cpio", find + "cpio --quiet -o -H odc >"},
        {"newc.cpio", find + "cpio --quiet -o -H newc >"},
    };
    for (const auto& [name, command] : archives) {
        SCOPED_TRACE(name);
        const std::string into = dir / (std::string(name) + ".out");
        ASSERT_TRUE(MakeDir(into));
        Open(Archive(name, command));
        ReadChosen({" b", "/" + kLong, " c"}, into);
        std::map<std::string, std::string> tree = Tree(into);
        EXPECT_EQ(tree.erase("deep/"), 1u);  // made for the member in it
        EXPECT_EQ(tree, chosen);
    }
}


// newc gives a file of several names its data with the last name only: a
// chosen name gets it from there, unchosen as that name is.
TEST_F(ChosenMembers, ANameWhoseDataComesWithAnotherGetsIt)
{
    ASSERT_EQ(::link((source + "/a").c_str(), (source + "/a2").c_str()), 0);
    const std::string archive = Archive("links.cpio", "printf 'a\\na2\\nb\\nc\\n' | cpio --quiet -o -H newc >");
    const std::vector<std::string> choices[] = {{" a"}, {" a", " c"}};
    for (const std::vector<std::string>& chosen : choices) {
        SCOPED_TRACE(chosen.size());
        const std::string into = dir / ("into" + std::to_string(chosen.size()));
        ASSERT_TRUE(MakeDir(into));
        Open(archive);
        ReadChosen(chosen, into);
        std::map<std::string, std::string> expected = {{"a", "first file"}, {"c", "last file"}};
        if (chosen.size() == 1)
            expected.erase("c");
        EXPECT_EQ(Tree(into), expected);
    }
}

// A pax global record changes every member after it, so the members
// before a chosen one are read: here it names them all.
TEST_F(ChosenMembers, AGlobalRecordBearsOnTheChosenMember)
{
    Open(Archive("global.tar", "tar --format=pax --pax-option=path=kept -cf /dev/stdout a b c >"));
    ASSERT_EQ(harness.Lines().size(), 3u);
    Listing().SetSel(1, true);
    ReadOptions options = kDefaults;
    options.selectedOnly = true;
    Read(options);
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"kept", "after big"}}));
}

// The lines of an archive written afresh, those an Append adds to it and
// those of a listing afresh each lead to their own members.
TEST_F(ChosenMembers, EveryListingOfTheArchiveFindsItsOwnMembers)
{
    Open(Archive("grown.tar", "tar --format=ustar -cf /dev/stdout a b >"));
    TempDir more;
    WriteFile(more / "x", std::string(2000, 'x'));
    WriteFile(more / "y", "added y");
    WriteFile(more / "z", "added z");
    const WriteOptions writes[] = {{.directory = more.Path(), .files = "x y"},
                                   {.directory = more.Path(), .files = "z", .append = true}};
    for (const WriteOptions& write : writes) {
        if (!write.append)
            ExpectReplaceQuestion(harness);
        platform().ExpectDialog(IDD_WRITE, FillWriteDialog(write));
        harness.app.DispatchCommand(ID_ACTIONS_WRITE);
    }
    harness.app.DispatchCommand(ID_VIEW_VERBOSE);
    harness.app.DispatchCommand(ID_VIEW_VERBOSE);
    ASSERT_EQ(harness.Lines().size(), 3u);
    ReadChosen({" y", " z"}, target);
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"y", "added y"}, {"z", "added z"}}));
}

}  // namespace
}  // namespace ostrel::test
