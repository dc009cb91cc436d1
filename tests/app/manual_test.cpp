// The manual page as cmake --install puts it in place: groff renders it
// without a warning, and it describes exactly the options and actions that
// the command line takes, as --help does.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "resources/resources.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// One staged install, made before the first test and deleted after the last, serves all tests of
// the suite, so they only read it.
class ManualPage : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_root = new TempDir;
        const std::string log = *s_root / "install.log";
        // DESTDIR goes in front of the prefix, so the page lands in stage/usr/share/man/man1 and
        // the system's own /usr stays untouched.
        const int status = RunIn(s_root->Path(), "DESTDIR=" + Quote(*s_root / "stage") + " cmake --install " +
                                                     Quote(OSTREL_BUILD_DIR) + " --prefix /usr >" +
                                                     Quote(log) + " 2>&1");
        // A failure here doesn't keep the tests from running, so each first asserts that the page
        // exists.
        EXPECT_EQ(status, 0) << ReadFile(log);
    }
    static void TearDownTestSuite() { delete s_root; }

    static std::string Page() { return *s_root / "stage/usr/share/man/man1/ostrel.1"; }

    static TempDir* s_root;
};

TempDir* ManualPage::s_root = nullptr;

TEST_F(ManualPage, IsInstalledAndRendersWithoutAWarning)
{
    ASSERT_TRUE(fs::exists(Page())) << "cmake --install put no ostrel.1 into share/man/man1";
    const std::string out = *s_root / "rendered.txt", err = *s_root / "warnings.txt";
    // -ww turns on all warnings; -P-cbou has the terminal driver leave out colour, bold and
    // underlining, whose codes would break the heading search below.
    ASSERT_EQ(RunIn(s_root->Path(), "groff -man -Tutf8 -ww -P-cbou " + Quote(Page()) + " >" + Quote(out) +
                                        " 2>" + Quote(err)),
              0)
        << ReadFile(err);
    EXPECT_EQ(ReadFile(err), "");
    const std::string text = ReadFile(out);
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ACTIONS", "EXIT STATUS", "FILES"})
        EXPECT_NE(text.find(std::string("\n") + section + "\n"), std::string::npos) << section;
}

// The option items of the page: the first word of each .TP entry that
// begins with "--".
std::set<std::string> PageOptions(const std::string& roff)
{
    std::set<std::string> names;
    std::istringstream lines(roff);
    // Takes .B or .BI and the escaped hyphens: ".BI \-\-extract\-to" yields "\-\-extract\-to",
    // which becomes "--extract-to" below.
    const std::regex item(R"(^\.BI? +((?:\\-)+[a-z\\-]*))");
    bool tagged = false;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (tagged && std::regex_search(line, match, item))
            names.insert(std::regex_replace(match[1].str(), std::regex(R"(\\-)"), "-"));
        // Set after the check, so that only the line right after .TP counts as its tag.
        tagged = line == ".TP";
    }
    return names;
}

TEST_F(ManualPage, DescribesEveryOptionAndActionOfTheCommandLine)
{
    ASSERT_TRUE(fs::exists(Page()));
    std::set<std::string> program = {"--"};
    for (const std::string& name : OptionNames())
        program.insert(name);
    for (const std::string& name : ActionNames())
        program.insert(name);
    // Equal sets fail both on a name the page lacks and on one the program doesn't take.
    EXPECT_EQ(PageOptions(ReadFile(Page())), program);
}

TEST(Usage, NamesEveryOptionAndAction)
{
    std::vector<std::string> names = OptionNames();
    for (const std::string& name : ActionNames())
        names.push_back(name);
    // The spaces on both sides keep "--extract-to" from passing for a shorter "--extract".
    for (const std::string& name : names)
        EXPECT_NE(kUsage.find(" " + name + " "), std::string::npos) << name;
}

}  // namespace
}  // namespace ostrel::test
