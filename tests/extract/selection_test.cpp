// Select, Select All and Deselect All on the scripted platform.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "extract/selection.h"
#include "read_harness.h"

namespace ostrel::test {
namespace {

// Checks how lines of the listing are selected and which members a Read of the selection then
// extracts. SetUp packs five files in a fixed order, so tests can name them by line number, 0 to
// 4. Select runs the pattern dialog and adds matches to what is already selected, so a test that
// wants a fresh result deselects first. The listing opens in its verbose form, and ShortListing
// switches it to bare names. Tests that need other members build and open their own archive.
class Selection : public ReadHarness {
protected:
    void SetUp() override
    {
        for (const char* sub : {"src", "lib", "docs"})
            ASSERT_TRUE(MakeDir(source + "/" + sub));
        for (const char* name : {"src/main.c", "lib/a.cpp", "docs/README", "x*.c", "private"})
            WriteFile(source + "/" + name, "");
        // Mode 0600 sets this member apart from the others in the verbose listing's mode column.
        ASSERT_EQ(::chmod((source + "/private").c_str(), 0600), 0);
        // Files are named one by one, so no directory lines appear and the order is fixed. The
        // quotes keep the shell from expanding the asterisk in "x*.c".
        ASSERT_EQ(RunIn(source, "tar --format=ustar -cf ../a.tar src/main.c lib/a.cpp "
                                "docs/README 'x*.c' private"),
                  0);
        Open(dir / "a.tar");
    }

    void Select(const std::string& pattern, int button = IDOK)
    {
        // The script copies the pattern and the button, and also checks that the pattern box
        // starts empty at each opening.
        platform().ExpectDialog(IDD_SELECT, [=](ScriptedDialog& d) {
            EXPECT_EQ(d.Text(IDC_PATTERN), "");
            d.Type(IDC_PATTERN, pattern);
            d.Press(button);
        });
        harness.app.DispatchCommand(ID_ACTIONS_SELECT);
    }
    std::vector<int> Selected() const { return harness.form.m_listBox.GetSelItems(); }
    void ShortListing()
    {
        // This command is a toggle, so it gives the short form only from a verbose start; the
        // assertion stops a wrong start here.
        harness.app.DispatchCommand(ID_VIEW_VERBOSE);
        ASSERT_EQ(harness.Lines(), (std::vector<std::string>{"src/main.c", "lib/a.cpp",
                                                             "docs/README", "x*.c", "private"}));
    }
};

TEST_F(Selection, APatternSelectsTheLinesThatHoldIt)
{
    ShortListing();
    const std::pair<std::string, std::vector<int>> cases[] = {
        {".c", {0, 1, 3}},  // a dot followed by c, also in a.cpp
        {"", {0, 1, 2, 3, 4}},
        {"README", {2}},  // case does not matter
        {"readme", {2}},
        {"/", {0, 1, 2}},
        // Wildcards: on the whole name or any path it ends in.
        {"*.c", {0, 3}},
        {"*.C", {0, 3}},
        {"a.*", {1}},
        {"[ab]*", {1}},
        {"????", {3}},  // x*.c
        {"doc?", {}},
        {"docs", {2}},  // no wildcard: a piece of the line
        {"docs/*", {2}},
        {"*", {0, 1, 2, 3, 4}},
    };
    for (const auto& [pattern, lines] : cases) {
        // Selections add up, so the last pattern's lines must go before the next one is tried.
        harness.app.DispatchCommand(ID_ACTIONS_DESELECTALL);
        Select(pattern);
        EXPECT_EQ(Selected(), lines) << "pattern \"" << pattern << "\"";
    }
}

TEST_F(Selection, SelectsAddUpAndCancelChangesNothing)
{
    ShortListing();
    Select("main");
    Select("readme");
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
    Select("nowhere");
    // An empty pattern would select every line if accepted, so an unchanged selection shows that
    // Cancel took effect.
    Select("", IDCANCEL);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
}

TEST_F(Selection, VerboseLinesMatchInEveryColumnAndPatternsOnTheName)
{
    // Plain text is looked for in the whole line, so the mode column matches for all but the 0600
    // file.
    Select("644");
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3}));
    harness.app.DispatchCommand(ID_ACTIONS_DESELECTALL);
    // No name contains a 6, though the mode columns do: a wildcard pattern looks at the name
    // alone.
    Select("*6*");
    EXPECT_TRUE(Selected().empty());
    Select("p*");
    EXPECT_EQ(Selected(), (std::vector<int>{4}));
}

// A directory's line takes every member below it, and only those.
TEST_F(Selection, ADirectoryLineReadsWhatItHolds)
{
    // "treetop" shares its first letters with "tree", so a bare prefix comparison would wrongly
    // take treetop/c as well.
    for (const char* sub : {"tree", "tree/deep", "treetop"})
        ASSERT_TRUE(MakeDir(source + "/" + sub));
    // Each file contains its own path, so the extracted tree shows which member supplied which
    // file.
    for (const char* name : {"tree/a", "tree/deep/b", "treetop/c", "other"})
        WriteFile(source + "/" + name, name);
    for (const char* command : {"tar --format=ustar -cf ../d.tar tree other treetop",
                                "find tree other treetop | cpio --quiet -o -H odc > ../d.cpio"}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(RunIn(source, command), 0);
        const bool tar = std::string(command).starts_with("tar");
        Open(dir / (tar ? "d.tar" : "d.cpio"));
        for (bool verbose : {true, false}) {
            // The command toggles, so it is sent only when the form has to change.
            if (harness.Doc().m_bVerbose != verbose)
                harness.app.DispatchCommand(ID_VIEW_VERBOSE);
            // Files left by the previous round could hide a member that this round failed to
            // extract.
            std::filesystem::remove_all(target);
            ASSERT_TRUE(MakeDir(target));
            harness.app.DispatchCommand(ID_ACTIONS_DESELECTALL);
            // tar stores a directory's name with a slash at the end, cpio without one.
            const std::string dirLine = tar ? "tree/" : "tree";
            for (int i = 0; i < Listing().GetCount(); ++i)
                if (NameOfLine(Listing().GetText(i), verbose) == dirLine)
                    Listing().SetSel(i, true);
            // Exactly one line may be selected, or the tree below would not show what the
            // directory line alone takes.
            ASSERT_EQ(Selected().size(), 1u);
            Read({.selectedOnly = true});
            EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{
                                        {"tree/", ""},
                                        {"tree/a", "tree/a"},
                                        {"tree/deep/", ""},
                                        {"tree/deep/b", "tree/deep/b"},
                                    }))
                << (verbose ? "verbose" : "short");
            EXPECT_EQ(Selected().size(), 1u) << "the listing's selection stays";
        }
    }
}

TEST_F(Selection, SelectAllAndDeselectAll)
{
    harness.app.DispatchCommand(ID_ACTIONS_SELECTALL);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3, 4}));
    harness.app.DispatchCommand(ID_ACTIONS_DESELECTALL);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(Selection, HelpShowsTheSelectionTopic)
{
    platform().ExpectDialog(IDD_SELECT, [](ScriptedDialog& d) {
        d.Press(IDC_SELECT_HELP);
        d.Press(IDCANCEL);
    });
    harness.app.DispatchCommand(ID_ACTIONS_SELECT);
    EXPECT_EQ(platform().m_help, (std::vector<std::pair<int, HelpCommand>>{
                                     {HELP_CONTEXT_SELECT, HelpCommand::Context}}));
}

TEST_F(Selection, CommandsNeedAnOpenArchive)
{
    // An open archive is enough; nothing has to be selected, even for Deselect All.
    for (int id : {ID_ACTIONS_READ, ID_ACTIONS_SELECT, ID_ACTIONS_SELECTALL, ID_ACTIONS_DESELECTALL})
        EXPECT_TRUE(harness.Enabled(id)) << id;
    harness.app.DispatchCommand(ID_FILE_CLOSEARCHIVE);
    for (int id : {ID_ACTIONS_READ, ID_ACTIONS_SELECT, ID_ACTIONS_SELECTALL, ID_ACTIONS_DESELECTALL})
        EXPECT_FALSE(harness.Enabled(id)) << id;
}

// Line numbers past 32,767 select and extract the members they show.
TEST_F(Selection, LinesPastThirtyTwoThousandReadTheirMembers)
{
    // Passes 32767, the largest signed 16-bit value, with room to spare. Names run from m00000 to
    // m32999 in listing order, so line n shows member n.
    constexpr int kMembers = 33000;
    const std::string many = dir / "many";
    ASSERT_TRUE(MakeDir(many));
    // All files start empty and three then receive their own number. The list is written outside
    // the directory so that it does not become a member.
    ASSERT_EQ(RunIn(many, "seq -f 'm%05g' 0 " + std::to_string(kMembers - 1) +
                              " > ../names && xargs touch < ../names && "
                              "for n in 32767 32768 32999; do echo $n > m$n; done && "
                              "tar --format=ustar -cf ../many.tar -T ../names"),
              0);
    Open(dir / "many.tar");
    ASSERT_EQ(Listing().GetCount(), kMembers);
    // The last line that fits in 16 signed bits, the first that does not, and the last of the
    // listing.
    for (int line : {32767, 32768, 32999})
        Listing().SetSel(line, true);
    Read({.selectedOnly = true});
    // echo ends each number with a newline. A line number cut to 16 bits would bring out another
    // member or none.
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"m32767", "32767\n"},
                                                                 {"m32768", "32768\n"},
                                                                 {"m32999", "32999\n"}}));
}

}  // namespace
}  // namespace ostrel::test
