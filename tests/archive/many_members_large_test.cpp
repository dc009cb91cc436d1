// An archive of 200,000 small members, made by GNU tar and by GNU cpio:
// listing line i is member i through the listing, a Select, the extraction
// of the last member alone and an Append, after which the peer reads every
// member in the same order.

#include <gtest/gtest.h>

#include <cstdio>

#include "extract/read_harness.h"
#include "write/write_harness.h"

namespace ostrel::test {
namespace {

constexpr int kMembers = 200000;

std::string NameOf(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "m%06d", i);
    return name;
}

std::string ContentOf(int i) { return "member " + std::to_string(i) + "\n"; }

class ManyMembers : public ReadHarness {
protected:
    void SetUp() override
    {
        for (int i = 0; i < kMembers; ++i)
            WriteFile(source + "/" + NameOf(i), ContentOf(i));
    }

    // The name at the end of each listing line.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        names.reserve(harness.Lines().size());
        for (const std::string& line : harness.Lines())
            names.push_back(line.substr(line.rfind("  ") + 2));
        return names;
    }

    std::vector<int> Selected() const { return harness.form.m_listBox.GetSelItems(); }

    void Select(const std::string& text)
    {
        harness.app.DispatchCommand(ID_ACTIONS_DESELECTALL);
        platform().ExpectDialog(IDD_SELECT, [=](ScriptedDialog& d) {
            d.Type(IDC_PATTERN, text);
            d.Press(IDOK);
        });
        harness.app.DispatchCommand(ID_ACTIONS_SELECT);
    }

    // Extracts the selected lines into a fresh directory; what it holds.
    std::map<std::string, std::string> ExtractSelected(const std::string& into)
    {
        EXPECT_TRUE(MakeDir(into));
        Read({.selectedOnly = true}, into);
        return Tree(into);
    }
};

TEST_F(ManyMembers, LineIIsAlwaysMemberI)
{
    struct Case {
        const char* archive;
        std::string make;      // run in the source, the names on its input
        std::string peerList;  // the peer's names, one a line
    };
    const Case cases[] = {
        {"many.tar", "tar --format=ustar -cf ../many.tar -T -", "tar -tf many.tar"},
        {"many.cpio", "cpio --quiet -o -H odc > ../many.cpio", "cpio --quiet -it < many.cpio"},
    };
    std::vector<std::string> expected;
    for (int i = 0; i < kMembers; ++i)
        expected.push_back(NameOf(i));
    TempDir more;
    WriteFile(more / "appended", "appended\n");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        ASSERT_EQ(RunIn(source, "ls | LC_ALL=C sort | " + c.make), 0);
        Open(dir / c.archive);
        ASSERT_EQ(Names(), expected);

        Select(NameOf(kMembers - 1));
        ASSERT_EQ(Selected(), std::vector<int>{kMembers - 1});
        EXPECT_EQ(ExtractSelected(dir / (std::string(c.archive) + ".last")),
                  (std::map<std::string, std::string>{{NameOf(kMembers - 1), ContentOf(kMembers - 1)}}));

        platform().ExpectDialog(IDD_WRITE, FillWriteDialog({.directory = more.Path(), .append = true}));
        harness.app.DispatchCommand(ID_ACTIONS_WRITE);
        std::vector<std::string> appended = expected;
        appended.push_back("appended");
        ASSERT_EQ(Names(), appended);

        // A line past 2^16 and past 2^17 still extracts its own member.
        for (int i : {123456, kMembers}) {
            Select(appended[static_cast<size_t>(i)]);
            ASSERT_EQ(Selected(), std::vector<int>{i});
            EXPECT_EQ(ExtractSelected(dir / (std::string(c.archive) + std::to_string(i))),
                      (std::map<std::string, std::string>{
                          {appended[static_cast<size_t>(i)], i < kMembers ? ContentOf(i) : "appended\n"}}));
        }

        const std::string listed = dir / "peer.txt";
        ASSERT_EQ(RunIn(dir.Path(), c.peerList + " > " + Quote(listed)), 0);
        std::string lines;
        for (const std::string& name : appended)
            lines += name + "\n";
        EXPECT_TRUE(ReadFile(listed) == lines) << "the peer reads every member in order";
    }
}

}  // namespace
}  // namespace ostrel::test
