// The member reader of each format: every way an archive can end, and the
// data of a member read in pieces.

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive/member_reader.h"
#include "support/archive_bytes.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

enum class Format { Tar, Cpio };

struct Step {
    ReadOutcome outcome;
    std::string name;  // for a member
    bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Step& step)
{
    return out << static_cast<int>(step.outcome) << ":" << step.name;
}

struct ReaderCase {
    const char* what;
    Format format;
    std::string bytes;
    std::vector<Step> steps;  // the last one ends the walk
    CutPlace cut = CutPlace::Header;  // for a walk that ends cut short
};

const ReadOutcome kMember = ReadOutcome::Member;

std::vector<ReaderCase> ReaderCases()
{
    const std::string one = SealTar(TarHeader("one", "00000000005 ")) + TarData(5);
    const std::string big = SealTar(TarHeader("big", "00000001750 "));  // 1000 bytes
    return {
        {"tar: end records", Format::Tar, one + kTarEnd, {{kMember, "one"}, {ReadOutcome::End, ""}}},
        {"tar: no end records", Format::Tar, one, {{kMember, "one"}, {ReadOutcome::EndOfFile, ""}}},
        {"tar: cut inside a header", Format::Tar, one + one.substr(0, 300),
         {{kMember, "one"}, {ReadOutcome::CutShort, ""}}, CutPlace::Header},
        {"tar: cut inside the data", Format::Tar, big + TarData(512),
         {{kMember, "big"}, {ReadOutcome::CutShort, ""}}, CutPlace::Data},
        {"tar: cut inside the last record's padding", Format::Tar, one.substr(0, 600),
         {{kMember, "one"}, {ReadOutcome::CutShort, ""}}, CutPlace::Data},
        {"tar: bad checksum", Format::Tar, TarHeader("bad", "0") + kTarEnd,
         {{ReadOutcome::BadChecksum, "bad"}, {ReadOutcome::End, ""}}},
        {"tar: negative size", Format::Tar, SealTar(TarHeader("neg", "-1000")) + kTarEnd,
         {{ReadOutcome::Corrupt, ""}}},
        {"cpio: trailer", Format::Cpio, CpioMember("a", "xyz") + kCpioTrailer,
         {{kMember, "a"}, {ReadOutcome::End, ""}}},
        {"cpio: no trailer", Format::Cpio, CpioMember("a", "xyz") + CpioMember("b", ""),
         {{kMember, "a"}, {kMember, "b"}, {ReadOutcome::EndOfFile, ""}}},
        {"cpio: cut inside a header", Format::Cpio, CpioMember("a", "") + CpioHeader("000002", "0"),
         {{kMember, "a"}, {ReadOutcome::CutShort, ""}}, CutPlace::Header},
        {"cpio: cut inside a name", Format::Cpio, CpioHeader("000010", "00000000000") + "ab",
         {{ReadOutcome::CutShort, ""}}, CutPlace::Name},
        {"cpio: cut inside the data", Format::Cpio, CpioMember("a", "0123456789").substr(0, 80),
         {{kMember, "a"}, {ReadOutcome::CutShort, ""}}, CutPlace::Data},
        {"tar: the largest size twelve digits hold", Format::Tar,
         SealTar(TarHeader("huge", "777777777777")) + TarData(512),
         {{kMember, "huge"}, {ReadOutcome::CutShort, ""}}, CutPlace::Data},
        {"cpio: the largest file size", Format::Cpio,
         CpioHeader("000002", "77777777777") + "a" + '\0' + "data",
         {{kMember, "a"}, {ReadOutcome::CutShort, ""}}, CutPlace::Data},
        {"cpio: the largest name size", Format::Cpio, CpioHeader("777777", "00000000000") + "abc",
         {{ReadOutcome::CutShort, ""}}, CutPlace::Name},
        {"cpio: a header without its magic", Format::Cpio,
         CpioMember("a", "") + "123456" + CpioMember("b", "").substr(6),
         {{kMember, "a"}, {ReadOutcome::Corrupt, ""}}},
    };
}

bool Ends(ReadOutcome outcome)
{
    return outcome != ReadOutcome::Member && outcome != ReadOutcome::BadChecksum;
}

TEST(MemberReader, EveryWayAnArchiveEnds)
{
    TempDir dir;
    for (const auto& c : ReaderCases()) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "archive", c.bytes);
        auto stream = ArchiveStream::Open(dir / "archive", ArchiveStream::Mode::Read, 10240);
        ASSERT_TRUE(stream);
        TarMemberReader tar(*stream);
        CpioMemberReader cpio(*stream);
        MemberReader& reader = c.format == Format::Tar ? static_cast<MemberReader&>(tar) : cpio;
        std::vector<Step> steps;
        for (size_t i = 0; i <= c.steps.size(); ++i) {
            ArchiveMember member;
            const ReadOutcome outcome = reader.Next(member);
            steps.push_back({outcome, Ends(outcome) ? "" : member.name});
            if (Ends(outcome))
                break;
        }
        EXPECT_EQ(steps, c.steps);
        if (steps.back().outcome == ReadOutcome::CutShort) {
            EXPECT_EQ(reader.Cut(), c.cut);
        }
    }
}

// Reads the current member's data in pieces of `piece` bytes.
std::vector<std::string> Pieces(MemberReader& reader, size_t piece)
{
    std::vector<std::string> pieces;
    std::string buffer(piece, '\0');
    for (size_t got = 1; got > 0;) {
        EXPECT_EQ(reader.ReadData(buffer.data(), piece, got), kMember);
        if (got > 0)
            pieces.push_back(buffer.substr(0, got));
    }
    return pieces;
}

TEST(MemberReader, DataComesInPiecesAndThenTheNextMember)
{
    TempDir dir;
    const std::string data(1000, 'x');
    WriteFile(dir / "c", CpioMember("a", data) + CpioMember("b", "yz") + kCpioTrailer);
    auto stream = ArchiveStream::Open(dir / "c", ArchiveStream::Mode::Read, 5120);
    CpioMemberReader reader(*stream);
    ArchiveMember member;
    ASSERT_EQ(reader.Next(member), kMember);
    EXPECT_EQ(member.dataStart, 76 + 2);
    EXPECT_EQ(member.dataSize, 1000);
    EXPECT_EQ(Pieces(reader, 512), (std::vector<std::string>{data.substr(0, 512), data.substr(512)}));
    ASSERT_EQ(reader.Next(member), kMember);
    EXPECT_EQ(member.name, "b");
    EXPECT_EQ(Pieces(reader, 512), std::vector<std::string>{"yz"});
    EXPECT_EQ(reader.Next(member), ReadOutcome::End);

    // Data partly read, the rest and the padding passed.
    WriteFile(dir / "t", SealTar(TarHeader("a", "00000001750 ")) + std::string(1024, 'x') +
                             SealTar(TarHeader("b", "0")) + kTarEnd);
    stream = ArchiveStream::Open(dir / "t", ArchiveStream::Mode::Read, 10240);
    TarMemberReader tar(*stream);
    ASSERT_EQ(tar.Next(member), kMember);
    size_t got = 0;
    char buffer[100];
    ASSERT_EQ(tar.ReadData(buffer, sizeof buffer, got), kMember);
    ASSERT_EQ(tar.Next(member), kMember);
    EXPECT_EQ(member.name, "b");
    EXPECT_EQ(member.dataStart, 1536 + 512);
}

TEST(MemberReader, DataCutShortIsToldWhenRead)
{
    TempDir dir;
    WriteFile(dir / "c", CpioMember("a", "0123456789").substr(0, 80));
    auto stream = ArchiveStream::Open(dir / "c", ArchiveStream::Mode::Read, 5120);
    CpioMemberReader reader(*stream);
    ArchiveMember member;
    ASSERT_EQ(reader.Next(member), kMember);
    char buffer[512];
    size_t got = 0;
    EXPECT_EQ(reader.ReadData(buffer, sizeof buffer, got), ReadOutcome::CutShort);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(reader.Cut(), CutPlace::Data);
}

// Reads that fail after the first member, in a header and in the data, are
// told from the end of the archive.
TEST(MemberReader, AReadThatFailsIsAReadError)
{
    TempDir dir;
    const std::string tarMember = SealTar(TarHeader("a", "00000001750 ")) + TarData(1000);
    const struct {
        Format format;
        std::string bytes;
    } cases[] = {
        {Format::Tar, tarMember + tarMember + kTarEnd},
        {Format::Cpio, CpioMember("a", std::string(1000, 'x')) + CpioMember("b", "") + kCpioTrailer},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "archive", c.bytes);
        for (bool inData : {false, true}) {
            SCOPED_TRACE(inData ? "in the data" : "in the next header");
            const int fd = ::open((dir / "archive").c_str(), O_RDONLY | O_CLOEXEC);
            // A small buffer, so that every step reads the file.
            auto stream = ArchiveStream::FromDescriptor(fd, 64);
            TarMemberReader tar(*stream);
            CpioMemberReader cpio(*stream);
            MemberReader& reader = c.format == Format::Tar ? static_cast<MemberReader&>(tar) : cpio;
            ArchiveMember member;
            ASSERT_EQ(reader.Next(member), kMember);
            // From here on the descriptor is one that cannot be read.
            const int writeOnly = ::open((dir / "archive").c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_EQ(::dup2(writeOnly, fd), fd);
            ::close(writeOnly);
            char buffer[100];
            size_t got = 0;
            EXPECT_EQ(inData ? reader.ReadData(buffer, sizeof buffer, got) : reader.Next(member),
                      ReadOutcome::ReadError);
        }
    }
}

}  // namespace
}  // namespace ostrel::test
