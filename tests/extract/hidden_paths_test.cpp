// Hidden and dotted names come out where their names say, folders and
// files alike, with long names kept and cut to 8.3, through Read and
// through the extraction that the command line runs.

#include <gtest/gtest.h>

#include <cstdio>

#include "extract/extract_into.h"
#include "read_harness.h"
#include "support/archive_bytes.h"

namespace ostrel::test {
namespace {

struct DottedPath {
    std::string member;     // as stored; a directory ends in "/"
    std::string longName;   // below the target, names kept
    std::string shortName;  // below the target, cut to 8.3
};

// Directories come before their files, as tar writes them, or not at all,
// so that the file's own folders are made for it.
const DottedPath kDottedPaths[] = {
    {"./", "", ""},
    {"./.config/", ".config/", ".con/"},
    {"./.config/app", ".config/app", ".con/app"},
    {".a/.b/c", ".a/.b/c", "a/.b/c"},
    {"a./b", "a./b", "a./b"},
    {"..x/y", "..x/y", "x/y"},
    {"./z", "z", "z"},
    {"many.dots.in.name/.and.more.here", "many.dots.in.name/.and.more.here", "many.nam/.her"},
    {"d.../e", "d.../e", "d./e"},
    {"./.local/share/.hidden.file", ".local/share/.hidden.file", ".loc/share/.fil"},
};

std::string UstarMember(const std::string& name, const std::string& data)
{
    const bool directory = name.back() == '/';
    char size[12];
    std::snprintf(size, sizeof size, "%011o", static_cast<unsigned>(data.size()));
    std::string header = TarHeader(name, size, directory ? '5' : '0');
    if (directory)
        header.replace(100, 8, std::string("0000755\0", 8));
    std::string member = SealTar(header) + data;
    member.resize((member.size() + 511) / 512 * 512, '\0');
    return member;
}

class HiddenPaths : public ReadHarness {
protected:
    // One archive of every row; a file holds its member name.
    std::string DottedArchive()
    {
        std::string tar;
        for (const DottedPath& row : kDottedPaths)
            tar += UstarMember(row.member, row.member.back() == '/' ? "" : row.member);
        WriteFile(dir / "dotted.tar", tar + kTarEnd);
        return dir / "dotted.tar";
    }

    // The tree the rows give: each file with the folders its name holds.
    static std::map<std::string, std::string> Expected(std::string DottedPath::*path)
    {
        std::map<std::string, std::string> tree;
        for (const DottedPath& row : kDottedPaths) {
            const std::string& name = row.*path;
            for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
                tree[name.substr(0, slash) + "/"] = "";
            if (!name.empty() && name.back() != '/')
                tree[name] = row.member;
        }
        return tree;
    }
};

TEST_F(HiddenPaths, ReadMakesEachFolderAsTheNameSays)
{
    Open(DottedArchive());
    for (const bool keepLongNames : {true, false}) {
        SCOPED_TRACE(keepLongNames ? "long names" : "8.3");
        const std::string into = dir / (keepLongNames ? "long" : "short");
        ASSERT_TRUE(MakeDir(into));
        Read({.keepLongNames = keepLongNames}, into);
        EXPECT_EQ(Tree(into), Expected(keepLongNames ? &DottedPath::longName : &DottedPath::shortName));
        EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(9, 0));
    }
}

// What `tar -cf home.tar -C home .` makes of a home folder.
TEST_F(HiddenPaths, TheCommandLinesExtractionTakesAHomeFolderWhole)
{
    for (const char* folder : {".config", ".config/app", ".local", ".local/share", "Documents"})
        ASSERT_TRUE(MakeDir(source + "/" + folder));
    WriteFile(source + "/.config/app/settings.conf", "colour=blue\n");
    WriteFile(source + "/.local/share/.history", "ls\n");
    WriteFile(source + "/.profile", "PATH=$PATH\n");
    WriteFile(source + "/Documents/notes.txt", "notes\n");
    ASSERT_EQ(RunIn(dir.Path(), "tar -cf home.tar -C " + Quote(source) + " ."), 0);
    Open(dir / "home.tar");
    ASSERT_TRUE(ExtractArchiveInto(harness.Doc(), target));
    EXPECT_EQ(Tree(target), Tree(source));
    EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(9, 0));  // "./" is the target
}

}  // namespace
}  // namespace ostrel::test
