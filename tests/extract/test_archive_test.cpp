// Actions > Test on archives that the peers make during the test, sound and
// damaged in each form's own way.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "extract/test_archive.h"
#include "resources/resources.h"
#include "resources/test_resources.h"
#include "support/app_harness.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

// A file of `size` bytes that no compressor shrinks much.
std::string Noise(size_t size)
{
    std::string bytes(size, '\0');
    // A fixed start gives the same bytes on every run. It must not be zero, since shifts and
    // exclusive ors would then yield zeros for ever.
    uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        // One xorshift step; the commas keep the three updates in order, each working on the
        // result of the one before.
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

// Supplies a small file and a large one in a subdirectory, from which Make builds an archive with
// an outside tool. Tests then damage it with Poke or by cutting the file, and ExpectTest opens it
// and checks the verdict.
class TestCommand : public ::testing::Test {
protected:
    TestCommand()
    {
        // The damage offsets below count on these five bytes.
        WriteFile(dir / "a.txt", "alpha");
        std::filesystem::create_directory(dir / "sub");
        // 300 KB of noise stays large when compressed, so a cut halfway through a compressed
        // archive falls inside this file's data.
        WriteFile(dir / "sub/big.bin", Noise(300 * 1024));
    }

    // Makes an archive of a.txt and sub with a peer's command, run in the
    // directory, and returns its path.
    std::string Make(const std::string& name, const std::string& command)
    {
        // Not an ASSERT, because those return without a value and Make has to return a path.
        EXPECT_EQ(RunIn(dir.Path(), command), 0) << command;
        return dir / name;
    }

    // Opens the archive and runs Test; the message it ends with.
    void ExpectTest(const std::string& path, const std::string& message)
    {
        // Opening lists the archive, and the listing may report damage itself. A caller expecting
        // that message must queue it before this call, so that it comes ahead of the verdict.
        ASSERT_TRUE(harness.app.OpenDocumentFile(path));
        harness.platform.ExpectMessage(message);
        EXPECT_TRUE(harness.app.DispatchCommand(ID_ACTIONS_TEST));
    }

    // Changes the byte at `offset` of a file.
    static void Poke(const std::string& path, size_t offset, char byte)
    {
        std::string bytes = ReadFile(path);
        // Writing past the end would be undefined, so an archive shorter than expected stops the
        // change here.
        ASSERT_LT(offset, bytes.size());
        bytes[offset] = byte;
        WriteFile(path, bytes);
    }

    // Declared before the harness, so it is destroyed after it and outlasts the open document.
    TempDir dir;
    AppHarness harness;
};

// The command must create a file called exactly `name`, which also supplies the test's name.
struct SoundCase {
    const char* name;
    const char* command;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in SoundCase's namespace;
// without it, failures would show the parameter as raw bytes.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

// Each command packs the same two arguments, so one expected message serves all the forms.
const SoundCase kSoundCases[] = {
    {"v7.tar", "tar --format=v7 -cf v7.tar a.txt sub"},
    {"ustar.tar", "tar --format=ustar -cf ustar.tar a.txt sub"},
    {"pax.tar", "tar --format=pax -cf pax.tar a.txt sub"},
    {"gnu.tar", "tar --format=gnu -cf gnu.tar a.txt sub"},
    {"odc.cpio", "find a.txt sub | cpio --quiet -o -H odc > odc.cpio"},
    {"newc.cpio", "find a.txt sub | cpio --quiet -o -H newc > newc.cpio"},
    {"crc.cpio", "find a.txt sub | cpio --quiet -o -H crc > crc.cpio"},
    {"bsd.tar", "bsdtar --format=pax -cf bsd.tar a.txt sub"},
    {"a.tar.gz", "tar --format=ustar -czf a.tar.gz a.txt sub"},
    {"a.tar.bz2", "tar --format=ustar -cjf a.tar.bz2 a.txt sub"},
    {"a.tar.xz", "tar --format=ustar -cJf a.tar.xz a.txt sub"},
    {"a.tar.zst", "tar --format=ustar --zstd -cf a.tar.zst a.txt sub"},
    {"a.cpio.gz", "find a.txt sub | cpio --quiet -o -H odc | gzip > a.cpio.gz"},
};

class SoundArchive : public TestCommand, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundArchive, HasNoErrors)
{
    const SoundCase& c = GetParam();
    // The three are a.txt, the directory sub and sub/big.bin.
    ExpectTest(Make(c.name, c.command), "No errors found in 3 members");
    EXPECT_TRUE(std::filesystem::exists(dir / "a.txt"));
    EXPECT_EQ(harness.platform.m_waitDepth, 0);
}

INSTANTIATE_TEST_SUITE_P(EachForm, SoundArchive, testing::ValuesIn(kSoundCases),
                         [](const testing::TestParamInfo<SoundCase>& info) {
                             // Test names may not contain dots, so "a.tar.gz" becomes "a_tar_gz".
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

TEST_F(TestCommand, NamesTheMemberWhoseHeaderChecksumFails)
{
    // Naming sub/big.bin directly leaves out a header for sub. The first header takes bytes 0 to
    // 511 and a.txt's padded data 512 to 1023, so the second header starts at 1024.
    const std::string path = Make("bad.tar", "tar --format=ustar -cf bad.tar a.txt sub/big.bin");
    // The second header's owner name; its checksum no longer matches.
    Poke(path, 1024 + 265, 'X');
    harness.platform.ExpectMessage(msg::kDamagedHeaders + "1");  // from the listing
    ExpectTest(path, "Errors found in bad.tar:\nsub/big.bin: header checksum error");
}

TEST_F(TestCommand, NamesTheMemberWhoseDataFailsItsCrc)
{
    // The header and name take 110 + 6 = 116 bytes, already a multiple of 4, so the data starts at
    // 116 = 112 + 4. The change turns "alpha" into "blpha", which raises the stored format's byte
    // sum by one.
    const std::string path = Make("bad.cpio", "echo a.txt | cpio --quiet -o -H crc > bad.cpio");
    // newc: a 110-byte header, the name "a.txt" and its NUL padded to 4, then the data.
    Poke(path, 112 + 4, 'b');
    ExpectTest(path, "Errors found in bad.cpio:\na.txt: data checksum error");
}

TEST_F(TestCommand, NamesTheMemberWhereACutGzipEnds)
{
    const std::string path = Make("cut.tar.gz", "tar --format=ustar -czf cut.tar.gz a.txt sub");
    // a.txt and the headers take up very little, so half the file still ends well inside
    // sub/big.bin.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    harness.platform.ExpectMessage(msg::kCorruptArchive);  // from the listing
    ExpectTest(path, "Errors found in cut.tar.gz:\nsub/big.bin: the compressed data is damaged");
}

TEST_F(TestCommand, NamesTheMemberWhoseDataIsCutShort)
{
    const std::string path = Make("cut.tar", "tar --format=ustar -cf cut.tar a.txt sub/big.bin");
    // Two headers and one data block make 1536 bytes; the other 100 are the start of sub/big.bin's
    // data. Its header is whole, so the member can still be named.
    std::filesystem::resize_file(path, 3 * 512 + 100);
    harness.platform.ExpectMessage(msg::kCutShortAfter + "2");  // from the listing
    ExpectTest(path, "Errors found in cut.tar:\nsub/big.bin: the archive ends inside its data");
}

TEST_F(TestCommand, NamesAHeaderCutShortAfterItsMember)
{
    // odc pads nothing, so a.txt ends at byte 87. The 30 bytes kept after that are less than the
    // 76 a header needs, and with no name to read the fault is reported as after a.txt.
    const std::string path = Make("cut.cpio", "echo a.txt | cpio --quiet -o -H odc > cut.cpio");
    // odc: 76 + 6 ("a.txt" and NUL) + 5 bytes, then the trailer's header cut.
    std::filesystem::resize_file(path, 76 + 6 + 5 + 30);
    harness.platform.ExpectMessage(msg::kCutShortAfter + "1");  // from the listing
    ExpectTest(path, "Errors found in cut.cpio:\nafter a.txt: the archive ends inside a header");
}

TEST_F(TestCommand, CancelStopsItWithoutAVerdict)
{
    std::string names;
    // Many empty members give Test plenty left to do after its first progress report.
    for (int i = 0; i < 5000; ++i) {
        WriteFile(dir / ("m" + std::to_string(i)), "");
        names += "m" + std::to_string(i) + "\n";
    }
    WriteFile(dir / "names", names);
    const std::string path = Make("many.tar", "tar --format=ustar -cf many.tar -T names");
    ASSERT_TRUE(harness.app.OpenDocumentFile(path));
    // Set only after the archive is open, so that the cancel hits Test and not the listing.
    harness.platform.m_onProgress = [&](int64_t, int64_t) { harness.platform.PressCancel(); };
    // Counted beforehand so that texts from the listing do not enter the comparison below.
    const size_t texts = harness.platform.m_statusTexts.size();
    EXPECT_TRUE(harness.app.DispatchCommand(ID_ACTIONS_TEST));
    // No message is queued for this run: a stopped Test leaves a status text instead of a verdict.
    EXPECT_EQ(harness.platform.m_statusTexts.back(), msg::kTestStopped);
    // Stopped at the first report, long before the last member.
    EXPECT_LT(harness.platform.m_statusTexts.size() - texts, 4000u);
    // The request is used up, so it cannot stop the next command as well.
    EXPECT_FALSE(harness.platform.CancelRequested());
}

TEST(TestSummary, ListsTwentyFaultsThenHowManyMore)
{
    // Zero takes the plural, one the singular.
    EXPECT_EQ(TestSummary("x.tar", {0, {}}), "No errors found in 0 members");
    EXPECT_EQ(TestSummary("x.tar", {1, {}}), "No errors found in 1 member");
    TestReport many{30, {}};
    std::string want = "Errors found in x.tar:";
    // Of the 25 faults the first 20 are listed, and 25 - 20 gives the "5 more".
    for (int i = 0; i < 25; ++i) {
        many.faults.push_back("m" + std::to_string(i) + ": header checksum error");
        if (i < 20)
            want += "\n" + many.faults.back();
    }
    EXPECT_EQ(TestSummary("x.tar", many), want + "\nand 5 more");
}

}  // namespace
}  // namespace ostrel::test
