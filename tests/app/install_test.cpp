// The desktop files that the install rules put in place pass the desktop's
// own validators. A validator that is not installed skips its case.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

#include "support/fixtures.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// data/ of the source tree, found from this file: tests/app/install_test.cpp.
fs::path DataDir() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "data"; }

bool ToolExists(const std::string& tool)
{
    // "command -v" is part of the shell and exits with 0 when the name can be run from PATH.
    return RunIn(".", "command -v " + Quote(tool) + " >/dev/null 2>&1") == 0;
}

struct Validation {
    const char* name;
    const char* tool;
    const char* file;  // in data/
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    std::string (*command)(const fs::path& file);
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Validation. Without it a failing case would print the struct's raw bytes.
void PrintTo(const Validation& v, std::ostream* os) { *os << v.name; }

const Validation kValidations[] = {
    {"DesktopEntry", "desktop-file-validate", "ostrel.desktop",
     [](const fs::path& file) {
         return "desktop-file-validate " + Quote(file.string());
     }},
    {"AppStreamMetadata", "appstreamcli", "org.ostrel.Ostrel.metainfo.xml",
     [](const fs::path& file) {
         // --no-net leaves out checks of web links, so the result does not hang on a network.
         return "appstreamcli validate --no-net " + Quote(file.string());
     }},
};

class DesktopFiles : public testing::TestWithParam<Validation> {};

TEST_P(DesktopFiles, PassTheirValidator)
{
    const Validation& v = GetParam();
    if (!ToolExists(v.tool))
        GTEST_SKIP() << v.tool << " is not installed";
    // The order matters: a missing tool skips the case, but with the tool present a missing data
    // file is a failure.
    const fs::path file = DataDir() / v.file;
    ASSERT_TRUE(fs::exists(file)) << file;
    TempDir scratch;
    const std::string output = scratch / "output.txt";
    // Both output streams go to a file, which is shown only if the validator fails.
    const int status = RunIn(scratch.Path(), v.command(file) + " >" + Quote(output) + " 2>&1");
    EXPECT_EQ(status, 0) << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Install, DesktopFiles, testing::ValuesIn(kValidations),
                         [](const testing::TestParamInfo<Validation>& info) {
                             // These become part of the test's name, so they must be unique and
                             // hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// update-mime-database passes over a package it cannot read without failing,
// so the database built from our package alone must show what it adds.
TEST(MimePackage, AddsCpioMagicAndUstarAsTar)
{
    if (!ToolExists("update-mime-database"))
        GTEST_SKIP() << "update-mime-database is not installed";
    TempDir scratch;
    const fs::path mime = fs::path(scratch.Path()) / "mime";
    fs::create_directories(mime / "packages");
    fs::copy_file(DataDir() / "ostrel-mime.xml", mime / "packages" / "ostrel.xml");
    const std::string output = scratch / "output.txt";
    ASSERT_EQ(RunIn(scratch.Path(), "update-mime-database " + Quote(mime.string()) + " >" +
                                        Quote(output) + " 2>&1"),
              0)
        << ReadFile(output);
    const std::string log = ReadFile(output);
    // A status of 0 does not prove that the package was read, so the log is searched too.
    EXPECT_EQ(log.find("Failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;

    const std::string magic = ReadFile((mime / "magic").string());
    EXPECT_NE(magic.find("application/x-cpio"), std::string::npos);
    EXPECT_NE(magic.find("070707"), std::string::npos) << "portable ASCII cpio by its text magic";
    // Each line of "subclasses" names a type and then its parent: ustar is declared a kind of tar.
    EXPECT_NE(ReadFile((mime / "subclasses").string()).find("application/x-ustar application/x-tar"),
              std::string::npos);
    const std::string globs = ReadFile((mime / "globs2").string());
    // A line of "globs2" is weight, type and pattern with colons between. Searching from the type
    // on leaves the weight open.
    EXPECT_NE(globs.find("application/x-ustar:*.ustar"), std::string::npos) << globs;
    EXPECT_NE(globs.find("application/x-cpio:*.cpio"), std::string::npos) << globs;
}

// The file managers' context menus, as cmake --install puts them in place.
// Each item's command line, expanded the way its file manager does with two
// awkward paths, must reach ostrel as the very arguments it names.
struct MenuItemCase {
    const char* name;
    const char* file;  // below share/
    bool desktopSpec;  // quoted as the Desktop Entry spec says, else as a shell does
};

void PrintTo(const MenuItemCase& c, std::ostream* os) { *os << c.name; }

const MenuItemCase kMenuItems[] = {
    {"DesktopEntry", "applications/ostrel.desktop", true},
    {"DolphinExtract", "kio/servicemenus/ostrel-extract.desktop", true},
    {"DolphinCompress", "kio/servicemenus/ostrel-compress.desktop", true},
    {"NemoExtract", "nemo/actions/ostrel-extract-here.nemo_action", false},
    {"NemoCompress", "nemo/actions/ostrel-compress.nemo_action", false},
    {"NautilusExtract", "file-manager/actions/ostrel-extract-here.desktop", false},
    {"NautilusCompress", "file-manager/actions/ostrel-compress.desktop", false},
};

class FileManagerMenus : public testing::TestWithParam<MenuItemCase> {
protected:
    // Installs once for the whole suite and keeps the outcome in s_installed for the tests to
    // assert. DESTDIR goes in front of the prefix, so /usr/share lands in stage/usr/share and the
    // real system is not touched.
    static void SetUpTestSuite()
    {
        s_root = new TempDir;
        const std::string log = *s_root / "install.log";
        s_installed = RunIn(s_root->Path(), "DESTDIR=" + Quote(*s_root / "stage") +
                                                " cmake --install " + Quote(OSTREL_BUILD_DIR) +
                                                " --prefix /usr >" + Quote(log) + " 2>&1") == 0;
        EXPECT_TRUE(s_installed) << ReadFile(log);
    }
    static void TearDownTestSuite() { delete s_root; }

    // What the fake ostrel was given, one argument a line.
    std::string Launch(const std::string& exec, bool desktopSpec, const std::string& a,
                       const std::string& b)
    {
        TempDir scratch;
        fs::create_directory(scratch / "bin");
        const std::string args = scratch / "args";
        // The script writes to "args.part" and renames it when done. The file "args" therefore
        // appears only when complete, and the wait below can take its existence as the end of the
        // launch.
        WriteFile(scratch / "bin/ostrel",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >" + Quote(args) +
                      ".part && mv " + Quote(args) + ".part " + Quote(args) + "\n");
        fs::permissions(scratch / "bin/ostrel", fs::perms::owner_all);
        // Puts the fake in front of any installed ostrel. "$PATH" is left for the shell to expand.
        const std::string path = "PATH=" + Quote(scratch / "bin") + ":\"$PATH\" ";
        if (desktopSpec) {
            // Here gio does the file manager's work: it splits Exec by the Desktop Entry rules and
            // fills in the paths.
            WriteFile(scratch / "item.desktop",
                      "[Desktop Entry]\nType=Application\nName=Item\nExec=" + exec + "\n");
            EXPECT_EQ(RunIn(scratch.Path(), path + "gio launch item.desktop " + Quote(a) + " " +
                                                Quote(b)),
                      0);
        } else {
            std::string line = exec;
            // Here the test plays the file manager and puts the two quoted paths in place of the
            // two characters "%F". An Exec line without "%F" would make replace throw.
            line.replace(line.find("%F"), 2, Quote(a) + " " + Quote(b));
            EXPECT_EQ(RunIn(scratch.Path(), path + line), 0);
        }
        // gio starts the program and returns.
        for (int i = 0; i < 500 && !fs::exists(args); ++i)
            RunIn(".", "sleep 0.01");
        // After 500 waits of 0.01 seconds, about five seconds, an empty string comes back, which
        // matches no expected text.
        return fs::exists(args) ? ReadFile(args) : "";
    }

    static TempDir* s_root;
    static bool s_installed;
};

TempDir* FileManagerMenus::s_root = nullptr;
bool FileManagerMenus::s_installed = false;

TEST_P(FileManagerMenus, PassTheSelectedFilesToOstrel)
{
    if (GetParam().desktopSpec && !ToolExists("gio"))
        GTEST_SKIP() << "gio is not installed";
    ASSERT_TRUE(s_installed);
    const fs::path file = fs::path(*s_root / "stage/usr/share") / GetParam().file;
    ASSERT_TRUE(fs::exists(file)) << file;
    TempDir files;
    // The first path has spaces, a dollar sign and both kinds of quotes, all of which a shell or
    // an Exec line treats specially. Neither file is created, as only the strings are passed on.
    const std::string a = files / "my dir/a $b\"c 'd'", b = files / "second";
    int items = 0;
    std::istringstream lines(ReadFile(file.string()));
    for (std::string line; std::getline(lines, line);) {
        // An Exec line with no "--" option asks for no action and is passed over.
        if (line.rfind("Exec=", 0) != 0 || line.find(" --") == std::string::npos)
            continue;
        ++items;
        const std::string exec = line.substr(5);
        SCOPED_TRACE(exec);
        const bool compress = exec.find("--compress") != std::string::npos;
        // The new archive is named after the first selected path: for a and b the arguments are
        // "a.tar.gz", "a" and "b", after the option.
        const std::string want = compress ? "--compress\n" + a + ".tar.gz\n" + a + "\n" + b + "\n"
                                          : "--extract-here\n" + a + "\n" + b + "\n";
        EXPECT_EQ(Launch(exec, GetParam().desktopSpec, a, b), want);
    }
    // Without this, a menu file in which no line matched would pass with nothing checked.
    EXPECT_GT(items, 0);
}

INSTANTIATE_TEST_SUITE_P(Install, FileManagerMenus, testing::ValuesIn(kMenuItems),
                         [](const testing::TestParamInfo<MenuItemCase>& info) {
                             // A case is then called, for example,
                             // Install/FileManagerMenus.PassTheSelectedFilesToOstrel/NemoExtract.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ostrel::test
