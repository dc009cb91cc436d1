// Actions > Test on archives that the peers make during the test, sound and
// damaged in each form's own way.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "extract/test_archive.h"
#include "resources/resources.h"
#include "resources/test_resources.h"
#include "support/app_harness.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

// A file of `size` bytes that no compressor shrinks much.
std::string Noise(size_t size, uint32_t seed = 2463534242u)
{
    std::string bytes(size, '\0');
    uint32_t state = seed;
    for (char& byte : bytes) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

// Changes the byte at `offset` of a file.
void Poke(const std::string& path, size_t offset, char byte)
{
    std::string bytes = ReadFile(path);
    ASSERT_LT(offset, bytes.size());
    bytes[offset] = byte;
    WriteFile(path, bytes);
}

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

    // Declared before the harness, so it is destroyed after it and outlasts the open document.
    TempDir dir;
    AppHarness harness;
};

// A case's archive name as a test's name: "a.tar.gz" as "a_tar_gz".
template <typename Case>
std::string ParamName(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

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
                         ParamName<SoundCase>);

// A peer's archive damaged in one place: what the listing says on open (if
// anything) and where Test puts the fault.
struct DamageCase {
    const char* name;
    const char* command;
    std::function<void(const std::string& path)> damage;
    std::string listing;
    std::string fault;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase kDamageCases[] = {
    // The second header's owner name; its checksum no longer matches.
    {"bad.tar", "tar --format=ustar -cf bad.tar a.txt sub/big.bin",
     [](const std::string& path) { Poke(path, 1024 + 265, 'X'); }, msg::kDamagedHeaders + "1",
     "sub/big.bin: header checksum error"},
    // newc: a 110-byte header, the name "a.txt" and its NUL padded to 4, then the data.
    {"bad.cpio", "echo a.txt | cpio --quiet -o -H crc > bad.cpio",
     [](const std::string& path) { Poke(path, 112 + 4, 'b'); }, "", "a.txt: data checksum error"},
    // Cut inside the compressed data of the last member, as a plain one is.
    {"cut.tar.gz", "tar --format=ustar -czf cut.tar.gz a.txt sub",
     [](const std::string& path) {
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
     },
     msg::kCutShortAfter + "3", "sub/big.bin: the archive ends inside its data"},
    {"cut.tar", "tar --format=ustar -cf cut.tar a.txt sub/big.bin",
     [](const std::string& path) { std::filesystem::resize_file(path, 3 * 512 + 100); },
     msg::kCutShortAfter + "2", "sub/big.bin: the archive ends inside its data"},
    // odc: 76 + 6 ("a.txt" and NUL) + 5 bytes, then the trailer's header cut.
    {"cut.cpio", "echo a.txt | cpio --quiet -o -H odc > cut.cpio",
     [](const std::string& path) { std::filesystem::resize_file(path, 76 + 6 + 5 + 30); },
     msg::kCutShortAfter + "1", "after a.txt: the archive ends inside a header"},
};

class DamagedArchive : public TestCommand, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedArchive, NamesTheMemberWhereTheFaultLies)
{
    const DamageCase& c = GetParam();
    const std::string path = Make(c.name, c.command);
    c.damage(path);
    // A damaged header is named with its place, which lies in the test's folder.
    if (c.listing == msg::kDamagedHeaders + "1")
        harness.platform.ExpectMessage(msg::DamagedHeaders(path, 1, "sub/big.bin", 1024));
    else if (!c.listing.empty())
        harness.platform.ExpectMessage(c.listing);
    ExpectTest(path, std::string("Errors found in ") + c.name + ":\n" + c.fault);
}

INSTANTIATE_TEST_SUITE_P(EachFault, DamagedArchive, testing::ValuesIn(kDamageCases),
                         ParamName<DamageCase>);

// Four members of noise in a ustar archive, each member's records (and
// then the end records, and the blocking after them) compressed as a
// stream of its own and the streams put one after another: a check that
// fails belongs to one member. Each member spans several of the
// compressor's blocks, so that a byte changed in the middle leaves its
// header whole (bzip2 and zstd lose a whole block).
class CompressedFaults : public TestCommand {
protected:
    static constexpr int kMembers = 4;
    static constexpr size_t kMemberBytes = 512 + 256 * 1024;

    // The compressed streams, in order.
    std::vector<std::string> Streams(const std::string& compress)
    {
        for (int i = 0; i < kMembers; ++i)
            WriteFile(dir / ("m" + std::to_string(i)), Noise(256 * 1024, 7 + i));
        EXPECT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf plain.tar m0 m1 m2 m3"), 0);
        const std::string plain = ReadFile(dir / "plain.tar");
        std::vector<std::string> pieces;
        for (int i = 0; i < kMembers; ++i)
            pieces.push_back(plain.substr(i * kMemberBytes, kMemberBytes));
        pieces.push_back(plain.substr(kMembers * kMemberBytes, 1024));  // the end records
        pieces.push_back(plain.substr(kMembers * kMemberBytes + 1024));
        std::vector<std::string> streams;
        for (const std::string& piece : pieces) {
            WriteFile(dir / "piece", piece);
            EXPECT_EQ(RunIn(dir.Path(), compress + " < piece > piece.z"), 0) << compress;
            streams.push_back(ReadFile(dir / "piece.z"));
        }
        return streams;
    }

    // Writes the streams with a byte in the middle of stream `damaged` changed.
    std::string Joined(const std::vector<std::string>& streams, size_t damaged)
    {
        std::string bytes;
        for (size_t i = 0; i < streams.size(); ++i) {
            if (i == damaged)
                bytes += Flipped(streams[i], streams[i].size() / 2);
            else
                bytes += streams[i];
        }
        WriteFile(dir / "joined", bytes);
        return dir / "joined";
    }

    static std::string Flipped(std::string bytes, size_t at)
    {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
        return bytes;
    }
};

TEST_F(CompressedFaults, AreNamedForTheMemberWhoseStreamFails)
{
    const std::string pastTheEnd = "after m3: the compressed data after the archive's end is damaged";
    for (const char* compress : {"gzip -c", "bzip2 -1 -c", "xz -c", "zstd -q -c"}) {
        SCOPED_TRACE(compress);
        const std::vector<std::string> streams = Streams(compress);
        for (const auto& [damaged, fault] : {std::pair<size_t, std::string>{0, "m0: the compressed data is damaged"},
                                             {2, "m2: the compressed data is damaged"},
                                             {3, "m3: the compressed data is damaged"},
                                             {5, pastTheEnd}}) {
            SCOPED_TRACE(fault);
            harness.platform.ExpectMessageStartingWith(msg::kCorruptArchive + "\n");  // from the listing
            ExpectTest(Joined(streams, damaged), "Errors found in joined:\n" + fault);
            harness.app.DispatchCommand(ID_FILE_CLOSEARCHIVE);
        }
        // One stream for the whole archive, damaged in the last member's
        // data: its check at the end covers every member, so the fault is
        // that member's, not one past the end.
        WriteFile(dir / "one", ReadFile(dir / "plain.tar"));
        ASSERT_EQ(RunIn(dir.Path(), std::string(compress) + " < one > one.z"), 0);
        const std::string one = ReadFile(dir / "one.z");
        WriteFile(dir / "one.z", Flipped(one, one.size() / 20 * 19));
        harness.platform.ExpectMessageStartingWith(msg::kCorruptArchive + "\n");
        ExpectTest(dir / "one.z", "Errors found in one.z:\nm3: the compressed data is damaged");
        harness.app.DispatchCommand(ID_FILE_CLOSEARCHIVE);
    }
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
