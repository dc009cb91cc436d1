// The desktop files that the install rules put in place pass the desktop's
// own validators. A validator that is not installed skips its case.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "support/fixtures.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// data/ of the source tree, found from this file: tests/app/install_test.cpp.
fs::path DataDir() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "data"; }

bool ToolExists(const std::string& tool)
{
    return RunIn(".", "command -v " + Quote(tool) + " >/dev/null 2>&1") == 0;
}

struct Validation {
    const char* name;
    const char* tool;
    const char* file;  // in data/
    std::string (*command)(const fs::path& file);
};

void PrintTo(const Validation& v, std::ostream* os) { *os << v.name; }

const Validation kValidations[] = {
    {"DesktopEntry", "desktop-file-validate", "ostrel.desktop",
     [](const fs::path& file) {
         return "desktop-file-validate " + Quote(file.string());
     }},
    {"AppStreamMetadata", "appstreamcli", "org.ostrel.Ostrel.metainfo.xml",
     [](const fs::path& file) {
         return "appstreamcli validate --no-net " + Quote(file.string());
     }},
};

class DesktopFiles : public testing::TestWithParam<Validation> {};

TEST_P(DesktopFiles, PassTheirValidator)
{
    const Validation& v = GetParam();
    if (!ToolExists(v.tool))
        GTEST_SKIP() << v.tool << " is not installed";
    const fs::path file = DataDir() / v.file;
    ASSERT_TRUE(fs::exists(file)) << file;
    TempDir scratch;
    const std::string output = scratch / "output.txt";
    const int status = RunIn(scratch.Path(), v.command(file) + " >" + Quote(output) + " 2>&1");
    EXPECT_EQ(status, 0) << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Install, DesktopFiles, testing::ValuesIn(kValidations),
                         [](const testing::TestParamInfo<Validation>& info) {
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
    EXPECT_EQ(log.find("Failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;

    const std::string magic = ReadFile((mime / "magic").string());
    EXPECT_NE(magic.find("application/x-cpio"), std::string::npos);
    EXPECT_NE(magic.find("070707"), std::string::npos) << "portable ASCII cpio by its text magic";
    EXPECT_NE(ReadFile((mime / "subclasses").string()).find("application/x-ustar application/x-tar"),
              std::string::npos);
    const std::string globs = ReadFile((mime / "globs2").string());
    EXPECT_NE(globs.find("application/x-ustar:*.ustar"), std::string::npos) << globs;
    EXPECT_NE(globs.find("application/x-cpio:*.cpio"), std::string::npos) << globs;
}

}  // namespace
}  // namespace ostrel::test
