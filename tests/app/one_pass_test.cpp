// The command line's extract actions walk the archive once, and end a
// damaged or cut archive as the window's Read of every member does: the
// same messages, the same files made.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/file_actions.h"
#include "app/file_tree.h"
#include "platform/file_services.h"
#include "resources/read_resources.h"
#include "resources/resources.h"
#include "support/app_harness.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// Answers every question with No, as the command line does for itself,
// and keeps every message in the order shown.
class AnsweringPlatform : public ScriptedPlatform {
public:
    int MessageBox(const std::string& text, MsgType type) override
    {
        if (type == MsgType::YesNoCancel)
            return IDNO;
        shown.push_back(text);
        return IDOK;
    }
    std::vector<std::string> shown;
};

struct Outcome {
    std::vector<std::string> messages;  // sorted: a walk says the archive's end last
    std::map<std::string, std::string> tree;
};

std::vector<std::string> Sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Open and Read in the window, with the Read dialog as it first opens.
Outcome ReadInWindow(const std::string& archive, const std::string& into)
{
    MakeDir(into);
    CurrentDirSaver saved;
    AnsweringPlatform platform;
    ScriptedFormHost form;
    COstrelApp app;
    app.View()->Attach(&form);
    app.InitInstance("");
    if (app.OpenDocumentFile(archive)) {
        platform.ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
            d.Type(IDC_DIRECTORY, into);
            d.Check(IDC_ALL_FILES);
            d.Press(IDOK);
        });
        app.DispatchCommand(ID_ACTIONS_READ);
    }
    app.View()->Attach(nullptr);
    return {Sorted(platform.shown), FileTree(into)};
}

// Bytes this process has read from files so far, by all its threads.
int64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// The entry a shell's --extract-to runs, in this process; its exit status,
// and the bytes it read.
int ExtractTo(const std::string& archive, const std::string& into, Outcome& outcome, int64_t* read = nullptr)
{
    AnsweringPlatform platform;
    CommandLine line;
    line.request = CommandLine::Request::ExtractTo;
    line.target = into;
    line.files = {archive};
    const int64_t before = BytesRead();
    const int status = RunFileAction(line);
    if (read)
        *read = BytesRead() - before;
    outcome = {Sorted(platform.shown), FileTree(into)};
    return status;
}

void Poke(const std::string& path, int64_t offset, char byte)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.put(byte);
}

class OnePass : public ::testing::Test {
protected:
    OnePass()
    {
        MakeDir(source);
        WriteFile(source + "/a.txt", "alpha");
        WriteFile(source + "/big.bin", std::string(200000, 'b'));
        WriteFile(source + "/c.txt", "charlie");
    }

    // A plain archive of the three files, in that order.
    std::string Archive(const std::string& name)
    {
        const std::string path = dir / name;
        const std::string make = name.ends_with(".cpio")
                                     ? "printf 'a.txt\\nbig.bin\\nc.txt\\n' | cpio --quiet -o -H odc > "
                                     : "tar --format=ustar -cf ";
        EXPECT_EQ(RunIn(source, make + Quote(path) + (name.ends_with(".cpio") ? "" : " a.txt big.bin c.txt")),
                  0);
        return path;
    }
    std::string Gzip(const std::string& path)
    {
        EXPECT_EQ(RunIn(dir.Path(), "gzip -n -1 " + Quote(path)), 0);
        return path + ".gz";
    }

    TempDir dir;
    std::string source = dir / "source";
};

TEST_F(OnePass, ADamagedOrCutArchiveEndsAsTheWindowsReadEndsIt)
{
    // Where the second member's header and data begin, in each format.
    constexpr int64_t kTarSecond = 1024, kTarSecondData = 1536;
    constexpr int64_t kCpioSecond = 76 + 6 + 5;
    const struct {
        const char* name;
        const char* archive;  // plain: .tar or .cpio
        // Damage done to the archive: at an offset, a byte; or a cut. When
        // compressed, to the plain archive before, unless `outside`.
        int64_t at;
        char byte;
        bool cut;
        bool compressed;
        bool outside;
        // A message the damage must bring; empty for a sound archive.
        std::string says;
        int status;
    } cases[] = {
        {"sound", "t.tar", -1, 0, false, false, false, "", 0},
        {"sound compressed", "t.tar", -1, 0, false, true, false, "", 0},
        {"sound cpio", "t.cpio", -1, 0, false, false, false, "", 0},
        {"cut mid-member", "t.tar", kTarSecondData + 100000, 0, true, false, false, msg::kCutShortAfter + "2", 1},
        {"cut mid-member compressed", "t.tar", kTarSecondData + 100000, 0, true, true, false,
         msg::kCutShortAfter + "2", 1},
        {"compressed data cut", "t.tar", 300, 0, true, true, true, msg::kCutShortAfter + "2", 1},
        {"corrupt header", "t.cpio", kCpioSecond, 'X', false, false, false, msg::kCorruptArchive, 1},
        {"corrupt header compressed", "t.cpio", kCpioSecond, 'X', false, true, false, msg::kCorruptArchive, 1},
        {"damaged checksum", "t.tar", kTarSecond, 'B', false, false, false, msg::kDamagedHeaders + "1", 1},
        {"damaged checksum compressed", "t.tar", kTarSecond, 'B', false, true, false,
         msg::kDamagedHeaders + "1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string case_dir = dir / c.name;
        MakeDir(case_dir);
        std::string archive = Archive(std::string(c.name) + "/" + c.archive);
        if (c.compressed && c.outside)
            archive = Gzip(archive);
        if (c.cut)
            fs::resize_file(archive, static_cast<uintmax_t>(c.at));
        else if (c.at >= 0)
            Poke(archive, c.at, c.byte);
        if (c.compressed && !c.outside)
            archive = Gzip(archive);

        const Outcome window = ReadInWindow(archive, case_dir + "/window");
        Outcome line;
        EXPECT_EQ(ExtractTo(archive, case_dir + "/line", line), c.status);
        EXPECT_EQ(line.messages, window.messages);
        EXPECT_EQ(line.tree, window.tree);
        // The program's words, and below them, for some, the archive and the place.
        const auto says = [&](const std::string& message) {
            return message == c.says || message.starts_with(c.says + "\n" + archive + ": ");
        };
        if (!c.says.empty())
            EXPECT_TRUE(std::any_of(line.messages.begin(), line.messages.end(), says))
                << ::testing::PrintToString(line.messages);
        else
            EXPECT_EQ(line.tree.size(), 3u);
    }
}

// The gzip data past the archive's end is checked as the listing checks it.
TEST_F(OnePass, ABrokenCheckAfterTheArchivesEndIsACorruptArchive)
{
    const std::string archive = Gzip(Archive("t.tar"));
    const auto crc = static_cast<int64_t>(fs::file_size(archive)) - 8;
    Poke(archive, crc, static_cast<char>(~ReadFile(archive)[static_cast<size_t>(crc)]));
    const Outcome window = ReadInWindow(archive, dir / "window");
    Outcome line;
    EXPECT_EQ(ExtractTo(archive, dir / "line", line), 1);
    EXPECT_EQ(line.messages, window.messages);
    EXPECT_EQ(line.messages, std::vector<std::string>{msg::CorruptArchive(archive, 3)});
    EXPECT_EQ(line.tree, window.tree);
}

// Decoding the archive once: the file is read once, not listed first and
// read again.
TEST_F(OnePass, ACompressedArchiveIsReadOnce)
{
    WriteFile(source + "/big.bin", [] {
        std::string noise(8 << 20, '\0');
        uint32_t state = 12345;
        for (char& byte : noise) {
            state = state * 1103515245 + 12345;
            byte = static_cast<char>(state >> 24);
        }
        return noise;
    }());
    const std::string archive = Gzip(Archive("t.tar"));
    const auto size = static_cast<int64_t>(fs::file_size(archive));
    Outcome line;
    int64_t read = 0;
    ASSERT_EQ(ExtractTo(archive, dir / "line", line, &read), 0) << ::testing::PrintToString(line.messages);
    EXPECT_GE(read, size);
    EXPECT_LT(read, size + size / 2);
    EXPECT_EQ(line.tree["big.bin"].size(), 8u << 20);
}

}  // namespace
}  // namespace ostrel::test
