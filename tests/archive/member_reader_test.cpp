// The member reader of each format: every way an archive can end, and the
// data of a member read in pieces.

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive/member_reader.h"
#include "archive/number_field.h"
#include "support/archive_bytes.h"
#include "support/extension_bytes.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

// Picks the reader that parses a case's bytes. The tests that use it build a tar reader and a cpio
// reader on one stream and call only the one chosen.
enum class Format { Tar, Cpio };

// One answer of Next as the walk records it. The name is compared for Member and BadChecksum; for
// an outcome that ends the walk it is the empty string on both sides.
struct Step {
    ReadOutcome outcome;
    std::string name;  // for a member
    bool operator==(const Step&) const = default;
};

// Lets a failed comparison of step lists print readable values; the outcome shows as its number in
// the enum.
std::ostream& operator<<(std::ostream& out, const Step& step)
{
    return out << static_cast<int>(step.outcome) << ":" << step.name;
}

// The steps must end with an outcome for which Ends is true, since the walk stops there. The cut
// is compared only when the walk ends in CutShort, so the default in other cases has no effect.
struct ReaderCase {
    const char* what;
    Format format;
    std::string bytes;
    std::vector<Step> steps;  // the last one ends the walk
    CutPlace cut = CutPlace::Header;  // for a walk that ends cut short
};

const ReadOutcome kMember = ReadOutcome::Member;

// Builds the table that EveryWayAnArchiveEnds walks. The bytes are put together in memory, so a
// cut is simply a substr or a member whose header promises more than follows.
std::vector<ReaderCase> ReaderCases()
{
    // A whole member of 5 bytes: a 512-byte header and one padded data record. Cutting it at 600
    // therefore keeps the 5 bytes, which end at 517, and loses only part of the padding, which
    // still counts as cut short.
    const std::string one = SealTar(TarHeader("one", "00000000005 ")) + TarData(5);
    // Size fields are octal: 1750 is 512 + 448 + 40 = 1000. The data is left out on purpose, so a
    // case can add just 512 bytes and fall 488 short.
    const std::string big = SealTar(TarHeader("big", "00000001750 "));  // 1000 bytes
    // A damaged header's size is believed only if it lands on a sound header. Octal 3000 is 1536,
    // which spans one whole member (1024) and a record (512) and lands on the second "one", so
    // only that one is listed. Octal 70000000005 is about 7 GiB and lands nowhere, so the reader
    // goes to the next sound header instead, even past end records. The two hard link cases have
    // the same link header: only what follows it tells whether data is there.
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
        {"tar: a hard link with its file's data", Format::Tar,
         SealTar(TarHeader("link", "00000000005 ", '1')) + TarData(5) + one + kTarEnd,
         {{kMember, "link"}, {kMember, "one"}, {ReadOutcome::End, ""}}},
        {"tar: a hard link whose size is its file's", Format::Tar,
         SealTar(TarHeader("link", "00000000005 ", '1')) + one + kTarEnd,
         {{kMember, "link"}, {kMember, "one"}, {ReadOutcome::End, ""}}},
        {"tar: a damaged header whose size ends on a sound one", Format::Tar,
         TarHeader("bad", "00000001750 ") + std::string(1024, 'h') + one + kTarEnd,
         {{ReadOutcome::BadChecksum, "bad"}, {kMember, "one"}, {ReadOutcome::End, ""}}},
        {"tar: a damaged size runs to the next sound header", Format::Tar,
         TarHeader("bad", "70000000005 ") + TarData(5) + one + kTarEnd,
         {{ReadOutcome::BadChecksum, "bad"}, {kMember, "one"}, {ReadOutcome::End, ""}}},
        {"tar: a damaged size past a sound header that ends on one", Format::Tar,
         TarHeader("bad", "00000003000 ") + one + TarData(1) + one + kTarEnd,
         {{ReadOutcome::BadChecksum, "bad"}, {kMember, "one"}, {ReadOutcome::End, ""}}},
        {"tar: a damaged directory runs to the next sound header", Format::Tar,
         TarHeader("dir", "0", '5') + TarData(700) + one + kTarEnd,
         {{ReadOutcome::BadChecksum, "dir"}, {kMember, "one"}, {ReadOutcome::End, ""}}},
        {"tar: garbage at the end runs to the end of the file", Format::Tar,
         one + std::string(1500, 'g'),
         {{kMember, "one"},
          {ReadOutcome::BadChecksum, std::string(155, 'g') + "/" + std::string(100, 'g')},
          {ReadOutcome::EndOfFile, ""}}},
        {"tar: a damaged header passes end records to the next sound header", Format::Tar,
         TarHeader("bad", "70000000005 ") + kTarEnd + one + kTarEnd,
         {{ReadOutcome::BadChecksum, "bad"}, {kMember, "one"}, {ReadOutcome::End, ""}}},
    };
}

// Whatever the size field says, links, devices, directories and FIFOs carry
// no data: the next header follows at once. Other types take their records.
TEST(MemberReader, OnlyTypesThatHoldDataTakeRecords)
{
    // Both kinds of member claim 1000 bytes in the header; they differ only in whether records
    // follow.
    TempDir dir;
    const std::string next = SealTar(TarHeader("next", "0")) + kTarEnd;
    for (const char type : {'1', '2', '3', '4', '5', '6', '0', '\0', '7', 'D', 'V'}) {
        SCOPED_TRACE(type);
        // A comparison of characters: '0' and '\0' lie below '1', and '7', 'D' and 'V' lie above
        // '6', so these five count as types with data.
        const bool headerOnly = type >= '1' && type <= '6';
        // With no records written, a reader that believed the size would skip over the header of
        // "next" and its end records, and the second Next would fail.
        const std::string data = headerOnly ? "" : TarData(1000);
        WriteFile(dir / "archive", SealTar(TarHeader("m", "00000001750 ", type)) + data + next);
        auto stream = ArchiveStream::Open(dir / "archive", ArchiveStream::Mode::Read, 10240);
        TarMemberReader reader(*stream);
        ArchiveMember member;
        ASSERT_EQ(reader.Next(member), kMember);
        // dataSize is what the archive holds for the member, while stat.size keeps the header's
        // figure. For a link the two differ, 0 against 1000, and code that moves through the
        // archive has to go by dataSize.
        EXPECT_EQ(member.dataSize, headerOnly ? 0 : 1000);
        EXPECT_EQ(member.stat.size, 1000);
        ASSERT_EQ(reader.Next(member), kMember);
        EXPECT_EQ(member.name, "next");
        EXPECT_EQ(reader.Next(member), ReadOutcome::End);
    }
}

// A damaged header's data is what lies before the next sound header, and
// never more than its size says.
TEST(MemberReader, ADamagedHeadersDataEndsAtTheNextSoundHeader)
{
    TempDir dir;
    // 700 + 324 = 1024 bytes, exactly two records, so the sound header after them starts on a
    // record boundary, where the search can find it.
    const std::string data = std::string(700, 'x') + std::string(324, '\0');
    const std::string one = SealTar(TarHeader("one", "0"));
    // The first size, about 7 GiB, is cut down to the 1024 bytes before "one". The second, 5, is
    // smaller than that stretch and stands. The headers are never sealed, which is what makes
    // their checksum bad.
    for (const auto& [size, want] : {std::pair{"70000000005 ", 1024}, std::pair{"00000000005 ", 5}}) {
        SCOPED_TRACE(size);
        WriteFile(dir / "archive", TarHeader("bad", size) + data + one + kTarEnd);
        auto stream = ArchiveStream::Open(dir / "archive", ArchiveStream::Mode::Read, 10240);
        TarMemberReader reader(*stream);
        ArchiveMember member;
        ASSERT_EQ(reader.Next(member), ReadOutcome::BadChecksum);
        EXPECT_EQ(member.dataSize, want);
        // Here the listed size follows the corrected data size, unlike a link's, whose stat.size
        // stays as the header gives it.
        EXPECT_EQ(member.stat.size, want);
        // Larger than the 1024 bytes there can be, so a single ReadData returns the whole data and
        // a reader that ran on into the next header would show it.
        std::string read(2048, '\0');
        size_t got = 0;
        ASSERT_EQ(reader.ReadData(read.data(), read.size(), got), kMember);
        EXPECT_EQ(read.substr(0, got), data.substr(0, static_cast<size_t>(want)));
        // Next must pass what was not read: with a size of 5, another 1019 bytes lie between the
        // data and the header of "one".
        ASSERT_EQ(reader.Next(member), kMember);
        EXPECT_EQ(member.name, "one");
    }
}

// Nothing after a cut, a corrupt header or a failed read can be trusted:
// the reader says so again at every later call, whichever call met it.
TEST(MemberReader, AnOutcomeThatEndsTheReadingStays)
{
    // Each case reaches its outcome through one call, then puts the same question to the other
    // calls of the reader.
    TempDir dir;
    const std::string cutTar = SealTar(TarHeader("a", "00000001750 ")) + TarData(100);
    // 76 bytes of header and 2 of name ("a" and its NUL) leave 2 of the 10 data bytes.
    const std::string cutCpio = CpioMember("a", "0123456789").substr(0, 80);
    // A case whose first header is already bad leaves both flags false: the first Next gives the
    // outcome, and the steps that depend on a Member are skipped.
    const struct {
        const char* what;
        Format format;
        std::string bytes;
        ReadOutcome outcome;
        bool inData = false;      // met by reading the first member's data
        bool unreadable = false;  // the file cannot be read after the first header
    } cases[] = {
        {"tar: cut inside the data, passed", Format::Tar, cutTar, ReadOutcome::CutShort},
        {"tar: a corrupt header", Format::Tar, SealTar(TarHeader("neg", "-1000")) + kTarEnd,
         ReadOutcome::Corrupt},
        {"tar: cut inside the data, read", Format::Tar, cutTar, ReadOutcome::CutShort, true},
        {"cpio: cut inside a name", Format::Cpio, CpioHeader("000010", "00000000000") + "ab",
         ReadOutcome::CutShort},
        {"cpio: cut inside the data, read", Format::Cpio, cutCpio, ReadOutcome::CutShort, true},
        {"cpio: a failed read of the data", Format::Cpio,
         CpioMember("a", std::string(1000, 'x')) + kCpioTrailer, ReadOutcome::ReadError, true, true},
        {"tar: a failed read of the next header", Format::Tar,
         SealTar(TarHeader("a", "00000000005 ")) + TarData(5) + std::string(1024, '\0'),
         ReadOutcome::ReadError, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "archive", c.bytes);
        // The test opens the file itself because it needs the descriptor's number later, to put
        // another file description under it while the stream goes on using it.
        const int fd = ::open((dir / "archive").c_str(), O_RDONLY | O_CLOEXEC);
        // A small buffer, so that every step reads the file.
        auto stream = ArchiveStream::FromDescriptor(fd, 64);
        ASSERT_TRUE(stream);
        // Two readers on one stream work only because making a reader takes nothing from the
        // stream; the one not chosen is never called.
        TarMemberReader tar(*stream);
        CpioMemberReader cpio(*stream);
        // The cast gives both branches of the conditional the common type MemberReader; without it
        // the two derived types would not combine into one reference.
        MemberReader& reader = c.format == Format::Tar ? static_cast<MemberReader&>(tar) : cpio;
        ArchiveMember member;
        char buffer[1024];
        size_t got = 0;
        ReadOutcome first = reader.Next(member);
        // The swap has to wait until the first header is read, or the case would fail in the first
        // Next and not at the step it is about.
        if (first == kMember && c.unreadable) {
            const int writeOnly = ::open((dir / "archive").c_str(), O_WRONLY | O_CLOEXEC);
            // dup2 closes the readable description and puts a write-only one under the same
            // number, so the stream's next read fails with an error rather than reporting an end
            // of file.
            ASSERT_EQ(::dup2(writeOnly, fd), fd);
            ::close(writeOnly);
        }
        // The buffer of 1024 is larger than the data of these members, at most 1000 bytes, so one
        // ReadData is enough to run into the cut or the failed read. Otherwise a second Next meets
        // it while passing the data or reading the next header.
        if (first == kMember)
            first = c.inData ? reader.ReadData(buffer, sizeof buffer, got) : reader.Next(member);
        ASSERT_EQ(first, c.outcome);
        // Set to a value other than 0, so that the check below proves ReadData clears the count
        // even when it only repeats the kept outcome.
        got = 1;
        EXPECT_EQ(reader.ReadData(buffer, sizeof buffer, got), c.outcome);
        EXPECT_EQ(got, 0u);
        EXPECT_EQ(reader.SkipRest(), c.outcome);
        // Passing to the present position asks for no movement at all, and still the kept outcome
        // comes back instead of a success.
        EXPECT_EQ(reader.PassTo(reader.Stream().Tell()), c.outcome);
        EXPECT_EQ(reader.Next(member), c.outcome);
        // Asked again after Next, to show that Next did not clear the outcome.
        EXPECT_EQ(reader.ReadData(buffer, sizeof buffer, got), c.outcome);
    }
}

// BadChecksum is no end: the reader finds the next sound header and the walk goes on. Both walks
// in these tests stop by this rule.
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
        // Allows one call more than the steps expected, so a reader that runs past its end adds a
        // step and fails the comparison instead of looping on. Two expected steps mean at most
        // three calls.
        for (size_t i = 0; i <= c.steps.size(); ++i) {
            // A new member for each call, so a name left from the call before cannot pass for this
            // one's.
            ArchiveMember member;
            const ReadOutcome outcome = reader.Next(member);
            // What an ending outcome leaves in the member is not part of the check, so its name is
            // blanked to match the table.
            steps.push_back({outcome, Ends(outcome) ? "" : member.name});
            if (Ends(outcome))
                break;
        }
        EXPECT_EQ(steps, c.steps);
        // Cut has a meaning to compare only after CutShort.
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
    // The end of the data is not an outcome of its own: ReadData still returns Member, with a
    // count of 0. The count starts at 1 only to enter the loop.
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
    // The data starts after the 76-byte odc header and the name with its NUL, 2 bytes here; this
    // form has no padding.
    EXPECT_EQ(member.dataStart, 76 + 2);
    EXPECT_EQ(member.dataSize, 1000);
    // 1000 bytes in pieces of 512 come as 512 and 488: the last piece is short, and the call after
    // it gives 0.
    EXPECT_EQ(Pieces(reader, 512), (std::vector<std::string>{data.substr(0, 512), data.substr(512)}));
    ASSERT_EQ(reader.Next(member), kMember);
    EXPECT_EQ(member.name, "b");
    EXPECT_EQ(Pieces(reader, 512), std::vector<std::string>{"yz"});
    EXPECT_EQ(reader.Next(member), ReadOutcome::End);

    // Data partly read, the rest and the padding passed.
    WriteFile(dir / "t", SealTar(TarHeader("a", "00000001750 ")) + std::string(1024, 'x') +
                             SealTar(TarHeader("b", "0")) + kTarEnd);
    // The cpio reader was made on the stream replaced here, so from this line on only the tar
    // reader may be used.
    stream = ArchiveStream::Open(dir / "t", ArchiveStream::Mode::Read, 10240);
    TarMemberReader tar(*stream);
    ASSERT_EQ(tar.Next(member), kMember);
    size_t got = 0;
    char buffer[100];
    // Takes 100 of 1000 bytes. The Next below has to pass the other 900 and the 24 bytes of
    // padding up to 1024.
    ASSERT_EQ(tar.ReadData(buffer, sizeof buffer, got), kMember);
    ASSERT_EQ(tar.Next(member), kMember);
    EXPECT_EQ(member.name, "b");
    // Member "a" takes 512 + 1024 = 1536 bytes, and the header of "b" another 512.
    EXPECT_EQ(member.dataStart, 1536 + 512);
}

TEST(MemberReader, DataCutShortIsToldWhenRead)
{
    TempDir dir;
    // The same cut as in the table of endings: 80 bytes hold the header, the name and the first 2
    // of 10 data bytes, so Next succeeds and only the data is short.
    WriteFile(dir / "c", CpioMember("a", "0123456789").substr(0, 80));
    auto stream = ArchiveStream::Open(dir / "c", ArchiveStream::Mode::Read, 5120);
    CpioMemberReader reader(*stream);
    ArchiveMember member;
    ASSERT_EQ(reader.Next(member), kMember);
    char buffer[512];
    size_t got = 0;
    // The outcome and the count are both valid here: the 2 bytes that exist are handed over along
    // with CutShort, so a caller that wants them has to look at the count even when the outcome is
    // not Member.
    EXPECT_EQ(reader.ReadData(buffer, sizeof buffer, got), ReadOutcome::CutShort);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(reader.Cut(), CutPlace::Data);
}

// Reads that fail after the first member, in a header and in the data, are
// told from the end of the archive.
TEST(MemberReader, AReadThatFailsIsAReadError)
{
    TempDir dir;
    // The 1000 bytes are padded to 1024, so a second copy can follow directly and there is a next
    // header to fail on.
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
        // Each pass opens the file and the stream anew, because the swap of the descriptor spoils
        // them for further reading.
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
            // The stream keeps its descriptor number, but reads on it now fail. That must come out
            // as ReadError and not as EndOfFile, which would pass a broken read for a complete
            // archive.
            ASSERT_EQ(::dup2(writeOnly, fd), fd);
            ::close(writeOnly);
            // Larger than the stream's 64-byte buffer, so bytes taken in before the swap cannot
            // satisfy the read.
            char buffer[100];
            size_t got = 0;
            EXPECT_EQ(inData ? reader.ReadData(buffer, sizeof buffer, got) : reader.Next(member),
                      ReadOutcome::ReadError);
        }
    }
}


// What a walk saw of each member.
struct Seen {
    // The fields after the name have defaults, so a table entry names only what differs: {kMember,
    // "a"} is an empty member without a link at the usual time.
    ReadOutcome outcome;
    std::string name;
    int64_t size = 0;      // as listed
    int64_t dataSize = 0;  // in the archive
    std::string link = "";
    // The time that WithMtime writes into headers, so members built by Plain match without giving
    // it.
    int64_t mtime = 852480000;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << static_cast<int>(s.outcome) << ":" << s.name << " size " << s.size << " data "
               << s.dataSize << " link " << s.link << " mtime " << s.mtime;
}

// Reads a whole archive from memory and returns what Next said of it. Without a form the bytes are
// read as tar; with one, as cpio of that form. The data itself is never read, so errors that only
// ReadData tells do not show.
std::vector<Seen> Walk(const std::string& bytes, CpioForm* cpio = nullptr)
{
    TempDir dir;
    WriteFile(dir / "archive", bytes);
    auto stream = ArchiveStream::Open(dir / "archive", ArchiveStream::Mode::Read, 10240);
    std::unique_ptr<MemberReader> reader;
    if (cpio)
        reader = std::make_unique<CpioMemberReader>(*stream, *cpio);
    else
        reader = std::make_unique<TarMemberReader>(*stream);
    std::vector<Seen> seen;
    // A bound against a reader that never ends. A walk that reaches it returns without an ending
    // entry and so matches no table, since these all close with one.
    for (int i = 0; i < 20; ++i) {
        ArchiveMember m;
        const ReadOutcome outcome = reader->Next(m);
        if (Ends(outcome)) {
            // Fixed values equal to the defaults of Seen, so that a table can write just the
            // outcome and an empty name whatever the reader left in the member.
            seen.push_back({outcome, "", 0, 0, "", 852480000});
            break;
        }
        seen.push_back({outcome, m.name, m.stat.size, m.dataSize, m.linkName, m.stat.mtime});
    }
    return seen;
}

// Expects the header in the first 512 bytes; whatever follows is kept as it is.
std::string WithMtime(std::string member)
{
    // Octal 06263750000 is 852480000, the default time in Seen. The new text is 12 bytes like the
    // field it replaces, so no later field shifts.
    member.replace(136, 12, "06263750000 ");
    // The checksum covers the time field, so the header has to be sealed again after the change,
    // or the member would read as BadChecksum.
    return SealTar(member.substr(0, 512)) + member.substr(512);
}

// A member of the readme's time.
std::string Plain(const std::string& name, const std::string& data, char type = '0')
{
    return WithMtime(TarMember(name, data, type));
}

const ReadOutcome kEnd = ReadOutcome::End;
const ReadOutcome kCorrupt = ReadOutcome::Corrupt;

// The expected list is the whole walk with its ending, so extension headers must not appear as
// members of their own.
struct ExtensionCase {
    const char* what;
    std::string bytes;
    std::vector<Seen> seen;
};

std::vector<ExtensionCase> ExtensionCases()
{
    // 200 + 1 + 99 = 300 characters. Neither the 100-byte name field nor the 155-byte prefix can
    // hold the first part, so the full name can only come from an extension.
    const std::string long300 = std::string(200, 'a') + "/" + std::string(99, 'b');
    // One value fits into 1,048,576 bytes and two, 1,200,000, do not. That tells a value that was
    // replaced, counted once, from two values that are both kept.
    const std::string big(600000, 'c');  // more than half of the 1 MiB bound
    const std::string pax = PaxRecord("path", long300) + PaxRecord("size", "3") +
                            PaxRecord("mtime", "1700000000.987654321") + PaxRecord("uid", "70000") +
                            PaxRecord("unknown.keyword", "ignored") + PaxRecord("uname", "someone");
    // GNU tar's header with times where the prefix would be.
    std::string gnu = Plain("a.txt", "x");
    // The count of 8 keeps the NUL that ends this magic; without it the string would stop at 7
    // bytes and the replacement would shorten the header by one.
    gnu.replace(257, 8, std::string("ustar  \0", 8));
    // Two 12-byte times, where a POSIX header has its prefix. A reader that overlooked the GNU
    // magic would put these digits and a slash before "a.txt".
    gnu.replace(345, 24, "15312535712 15312535712 ");
    gnu = SealTar(gnu.substr(0, 512)) + gnu.substr(512);
    std::string emptyName = Plain("", "abc");
    std::string base256 = TarMember("big", "");
    // 8 GiB + 1 is 8589934593, while eleven octal digits end at 8589934591, so the size needs the
    // binary form.
    base256.replace(124, 12, Base256((int64_t{8} << 30) + 1));
    base256.replace(136, 12, Base256(-86400));
    // Only the header is kept. The member itself is still listed with its full size, and the
    // missing data shows at the following Next as CutShort.
    base256 = SealTar(base256.substr(0, 512));
    std::string allBits = TarMember("neg", "");
    // The top bit of the first byte marks base 256 and the rest is two's complement, so twelve
    // bytes of ff are -1, which no size can be.
    allBits.replace(124, 12, std::string(12, '\xff'));
    allBits = SealTar(allBits.substr(0, 512));
    std::string tooWide = TarMember("wide", "");
    // After the marker byte comes a 1 followed by ten zero bytes, which is 2^80. It must be
    // refused and not lose its upper bits, which would leave a size of 0.
    tooWide.replace(124, 12, std::string("\x80\x01", 2) + std::string(10, '\0'));
    tooWide = SealTar(tooWide.substr(0, 512));
    // A record's length counts its own digits, the space and the newline: "9 path=abc" with its
    // newline is 11 bytes, so a length of 9 ends on the "b" and is corrupt. A bad value in a sound
    // record, such as a size of -1, only leaves the header's field in force. An empty value in an
    // x header hides the global one for one member: "own", then "global". Octal 4000001 is
    // 1048577, one byte past the bound.
    return {
        {"pax: path, size, time without its fraction; other keywords pass",
         TarExtension('x', pax) + Plain("cut/name", "xyz") + kTarEnd,
         {{kMember, long300, 3, 3, "", 1700000000}, {kEnd, ""}}},
        {"pax: an empty value leaves the header's name",
         TarExtension('g', PaxRecord("path", "global")) + TarExtension('x', PaxRecord("path", "")) +
             Plain("own", "") + Plain("second", "") + kTarEnd,
         {{kMember, "own"}, {kMember, "global"}, {kEnd, ""}}},
        {"pax: a global header stands for every member after it, until taken back",
         TarExtension('g', PaxRecord("mtime", "5")) + Plain("a", "") + Plain("b", "") +
             TarExtension('g', PaxRecord("mtime", "")) + Plain("c", "") + kTarEnd,
         {{kMember, "a", 0, 0, "", 5}, {kMember, "b", 0, 0, "", 5}, {kMember, "c"}, {kEnd, ""}}},
        {"pax: linkpath", TarExtension('x', PaxRecord("linkpath", std::string(150, 'l'))) +
                              Plain("ln", "", '2') + kTarEnd,
         {{kMember, "ln", 0, 0, std::string(150, 'l')}, {kEnd, ""}}},
        {"GNU: long name and long link",
         TarExtension('L', long300 + '\0') + TarExtension('K', std::string(120, 't') + '\0') +
             Plain("cut", "", '2') + Plain("next", "ab") + kTarEnd,
         {{kMember, long300, 0, 0, std::string(120, 't')}, {kMember, "next", 2, 2}, {kEnd, ""}}},
        {"GNU: bytes 345 on are times, not a prefix", gnu + kTarEnd,
         {{kMember, "a.txt", 1, 1}, {kEnd, ""}}},
        {"an empty name with a sound checksum is a member", emptyName + Plain("after", "") + kTarEnd,
         {{kMember, ".", 3, 3}, {kMember, "after"}, {kEnd, ""}}},
        {"base-256 size and negative time; its data is not there", base256 + kTarEnd,
         {{kMember, "big", (int64_t{8} << 30) + 1, (int64_t{8} << 30) + 1, "", -86400},
          {ReadOutcome::CutShort, ""}}},
        {"base-256 size of all bits set is negative", allBits + kTarEnd, {{kCorrupt, ""}}},
        {"base-256 size too wide for 64 bits", tooWide + kTarEnd, {{kCorrupt, ""}}},
        {"pax: a record length past its header",
         TarExtension('x', "99 path=x\n") + Plain("a", "") + kTarEnd, {{kCorrupt, ""}}},
        {"pax: a record length short of its newline",
         TarExtension('x', "9 path=abc\n") + Plain("a", "") + kTarEnd, {{kCorrupt, ""}}},
        // As GNU tar and bsdtar pass a malformed value: the header's field stands.
        {"pax: a size of -1", TarExtension('x', PaxRecord("size", "-1")) + Plain("a", "xy") + kTarEnd,
         {{kMember, "a", 2, 2}, {kEnd, ""}}},
        {"pax: a size that is no number",
         TarExtension('x', PaxRecord("size", "12z")) + Plain("a", "xy") + kTarEnd,
         {{kMember, "a", 2, 2}, {kEnd, ""}}},
        {"pax: a time that is no number",
         TarExtension('x', PaxRecord("mtime", "1748089464.951928467a")) + Plain("a", "") + kTarEnd,
         {{kMember, "a"}, {kEnd, ""}}},
        {"pax: a time before 1970 with a fraction is floored",
         TarExtension('x', PaxRecord("mtime", "-1.5")) + Plain("a", "") + kTarEnd,
         {{kMember, "a", 0, 0, "", -2}, {kEnd, ""}}},
        {"pax: a keyword given again replaces its value, within the bound",
         TarExtension('x', PaxRecord("uname", big)) + TarExtension('x', PaxRecord("uname", big)) +
             Plain("a", "") + kTarEnd,
         {{kMember, "a"}, {kEnd, ""}}},
        // Only what is kept counts: values nothing uses are read past.
        {"pax: records of one member past 1 MiB together",
         TarExtension('x', PaxRecord("uname", big)) + TarExtension('x', PaxRecord("gname", big)) +
             Plain("a", "") + kTarEnd,
         {{kCorrupt, ""}}},
        {"pax: a value past 1 MiB that is kept",
         TarExtension('x', PaxRecord("path", big + big)) + Plain("a", "") + kTarEnd, {{kCorrupt, ""}}},
        {"pax: values that nothing keeps, past 1 MiB together and alone",
         TarExtension('x', PaxRecord("one", big) + PaxRecord("comment", big + big)) +
             TarExtension('x', PaxRecord("two", big) + PaxRecord("path", "p")) + Plain("a", "") + kTarEnd,
         {{kMember, "p"}, {kEnd, ""}}},
        {"pax: the global values in force count with a member's",
         TarExtension('g', PaxRecord("uname", big)) + Plain("a", "") +
             TarExtension('x', PaxRecord("gname", big)) + Plain("b", "") + kTarEnd,
         {{kMember, "a"}, {kCorrupt, ""}}},
        {"GNU: a long name given again replaces the one before",
         TarExtension('L', big + '\0') + TarExtension('L', big + '\0') + Plain("cut", "") + kTarEnd,
         {{kMember, big}, {kEnd, ""}}},
        {"an extension record of more than 1 MiB",
         TarExtension('x', std::string(1024, '\0'), "00004000001 ") + kTarEnd, {{kCorrupt, ""}}},
        {"a 4 GiB global header in a small archive",
         TarExtension('g', PaxRecord("comment", "x"), "40000000000 ") + Plain("real", "abc") + kTarEnd,
         {{kCorrupt, ""}}},
        {"extension records and then the end", TarExtension('L', "name") + kTarEnd, {{kCorrupt, ""}}},
        {"extension records and then the end of the file", TarExtension('x', PaxRecord("path", "p")),
         {{kCorrupt, ""}}},
        {"a global header alone", TarExtension('g', PaxRecord("comment", "c")) + kTarEnd,
         {{kEnd, ""}}},
    };
}

TEST(TarMemberReader, ExtensionRecordsBelongToTheMemberAfterThem)
{
    for (const auto& c : ExtensionCases()) {
        SCOPED_TRACE(c.what);
        // Called without a cpio form, so the tar reader is used.
        EXPECT_EQ(Walk(c.bytes), c.seen);
    }
}

// Owners past what octal digits hold, as GNU tar writes them.
TEST(TarMemberStat, ReadsBase256Owners)
{
    std::string member = TarMember("big", "");
    // The 8-byte field holds seven octal digits, up to 2097151. The group below is the first
    // number past that, and the owner here is also past 2^31 - 1.
    member.replace(108, 8, Base256(3000000000, 8));
    member.replace(116, 8, Base256(2097152, 8));
    const std::string sealed = SealTar(member.substr(0, 512));
    TarRecord record;
    // The sealed header is cut to 512 bytes first; the copy has no bound of its own and relies on
    // it fitting the record.
    std::copy(sealed.begin(), sealed.end(), record.begin());
    const MemberStat st = TarMemberStat(record);
    // Compared as unsigned, since 3000000000 does not fit a signed 32-bit number.
    EXPECT_EQ(static_cast<uint32_t>(st.uid), 3000000000u);
    EXPECT_EQ(st.gid, 2097152);
}

// An owner or group that no id can hold reads as the largest id, which is
// no one's, never as root; in range they stand as given.
TEST(TarMemberReader, OwnersOutOfRangeReadAsNoOne)
{
    // The extension records go before the header, since they apply to the member after them.
    const auto withIds = [](const std::string& uid, const std::string& gid,
                            const std::string& records = "") {
        std::string member = TarMember("m", "");
        member.replace(108, 8, uid);
        member.replace(116, 8, gid);
        return records + SealTar(member.substr(0, 512)) + kTarEnd;
    };
    // The largest 32-bit value, 4294967295, counts as out of range itself, because it is the one
    // that stands for no owner. The last two cases show that a pax value is judged in place of the
    // header's: it can spoil a good field, and it can also stand in for a bad one.
    const struct {
        const char* what;
        std::string bytes;
        uint32_t uid, gid;
    } cases[] = {
        {"2^40 in base 256", withIds(Base256(int64_t{1} << 40, 8), Base256(5, 8)), kIdOutOfRange, 5},
        {"largest id in base 256", withIds(Base256(UINT32_MAX, 8), Base256(int64_t{1} << 32, 8)),
         kIdOutOfRange, kIdOutOfRange},
        {"negative in base 256", withIds(Base256(-1, 8), Base256(0, 8)), kIdOutOfRange, 0},
        {"negative octal", withIds(std::string("-000001\0", 8), std::string("0000007\0", 8)),
         kIdOutOfRange, 7},
        {"pax past 2^32", withIds(Base256(1, 8), Base256(2, 8), TarExtension('x', PaxRecord("gid", "4294967296"))),
         1, kIdOutOfRange},
        {"pax in range over a header out of it",
         withIds(Base256(int64_t{1} << 40, 8), Base256(2, 8), TarExtension('x', PaxRecord("uid", "3000000"))),
         3000000, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir / "archive", c.bytes);
        auto stream = ArchiveStream::Open(dir / "archive", ArchiveStream::Mode::Read, 10240);
        TarMemberReader reader(*stream);
        ArchiveMember m;
        // A bad owner does not make the member corrupt; it is read as usual and only the id is
        // replaced.
        ASSERT_EQ(reader.Next(m), ReadOutcome::Member);
        EXPECT_EQ(m.stat.uid, c.uid);
        EXPECT_EQ(m.stat.gid, c.gid);
    }
}

// Sparse members in each form that GNU tar and bsdtar write: the listing
// shows the whole size, the data is what lies in the regions.
TEST(TarMemberReader, SparseMembersInEveryForm)
{
    // 515 bytes are stored for a file of 100003: the regions' contents one after the other,
    // without the holes.
    const std::string data = std::string(512, 'A') + std::string(3, 'B');
    // The first region covers 4096 to 4608, the second 100000 to 100003. The empty one at 100003
    // marks where the file ends, and the reader keeps it in the map.
    const std::vector<SparseRegion> regions = {{4096, 512}, {100000, 3}, {100003, 0}};
    const std::string real = "100003";
    // pax 0.0: pairs of keywords.
    const std::string pax00 =
        TarExtension('x', PaxRecord("GNU.sparse.size", real) + PaxRecord("GNU.sparse.offset", "4096") +
                              PaxRecord("GNU.sparse.numbytes", "512") +
                              PaxRecord("GNU.sparse.offset", "100000") +
                              PaxRecord("GNU.sparse.numbytes", "3") +
                              PaxRecord("GNU.sparse.offset", "100003") +
                              PaxRecord("GNU.sparse.numbytes", "0")) +
        Plain("s", data);
    // pax 0.1: one map and the real name.
    const std::string pax01 =
        TarExtension('x', PaxRecord("GNU.sparse.size", real) + PaxRecord("GNU.sparse.name", "s") +
                              PaxRecord("GNU.sparse.map", "4096,512,100000,3,100003,0")) +
        Plain("GNUSparseFile.1/s", data);
    // pax 1.0: the map in the data's first record.
    std::string map = "3\n4096\n512\n100000\n3\n100003\n0\n";
    // The map is filled up to a whole record, and the file's data starts in the next. The header's
    // size therefore counts 512 + 515 = 1027, while dataSize has to come out as 515.
    map.resize(512, '\0');
    const std::string pax10 =
        TarExtension('x', PaxRecord("GNU.sparse.major", "1") + PaxRecord("GNU.sparse.minor", "0") +
                              PaxRecord("GNU.sparse.name", "s") + PaxRecord("GNU.sparse.realsize", real)) +
        Plain("GNUSparseFile.1/s", map + data);
    // GNU: three regions in the header, the last in an extension record.
    std::string gnu = Plain("s", data, 'S');
    gnu.replace(257, 8, std::string("ustar  \0", 8));
    // Octal 10000 is 4096 and 1000 is 512. The literals are split after the NUL because digits
    // that follow \0 directly would be taken into the escape.
    gnu.replace(386, 24, std::string("00000010000\0" "00000001000\0", 24));
    // Octal 303240 is 100000; the real size further down, 303243, is 100003.
    gnu.replace(410, 24, std::string("00000303240\0" "00000000003\0", 24));
    // Says that a further record of regions follows the header. The same flag in that record stays
    // 0 and ends the list.
    gnu[482] = 1;
    gnu.replace(483, 12, std::string("00000303243\0", 12));
    std::string extension(512, '\0');
    extension.replace(0, 24, std::string("00000303243\0" "00000000000\0", 24));
    // The extension record goes between header and data and is not counted in the header's size,
    // which stays 515. The header is sealed again because its bytes were changed after Plain had
    // sealed it.
    gnu = SealTar(gnu.substr(0, 512)) + extension + gnu.substr(512);

    TempDir dir;
    for (const auto& [what, bytes] : {std::pair{"pax 0.0", pax00}, std::pair{"pax 0.1", pax01},
                                      std::pair{"pax 1.0", pax10}, std::pair{"gnu", gnu}}) {
        SCOPED_TRACE(what);
        // The member behind shows that the reader ends exactly after the sparse data; a map record
        // counted wrongly would make it miss this header.
        WriteFile(dir / "archive", bytes + Plain("after", "z") + kTarEnd);
        auto stream = ArchiveStream::Open(dir / "archive", ArchiveStream::Mode::Read, 10240);
        TarMemberReader reader(*stream);
        ArchiveMember member;
        ASSERT_EQ(reader.Next(member), kMember);
        EXPECT_EQ(member.name, "s");
        EXPECT_TRUE(member.sparse);
        // The GNU form is stored with type 'S' but is reported as a regular file like the pax
        // forms, so callers see one kind of sparse member and tell it by the sparse flag.
        EXPECT_EQ(member.typeFlag, '0');
        EXPECT_EQ(member.stat.size, 100003);
        EXPECT_EQ(member.dataSize, static_cast<int64_t>(data.size()));
        EXPECT_EQ(member.sparseMap, regions);
        // The piece size of 4096 is more than the 515 bytes, so they come at once, and the holes
        // are not filled in with zeros.
        EXPECT_EQ(Pieces(reader, 4096), std::vector<std::string>{data});
        ASSERT_EQ(reader.Next(member), kMember);
        EXPECT_EQ(member.name, "after");
        // The same member object is used again, so Next has to reset the flag that the sparse
        // member set.
        EXPECT_FALSE(member.sparse);
    }
}

TEST(TarMemberReader, SparseMapsThatCannotBeAreCorrupt)
{
    // Takes the size of the whole file, the map as offset and length pairs, and the number of data
    // bytes stored, so that a case can break one of them alone.
    const auto sparse = [](const std::string& realSize, const std::string& map, size_t data) {
        return TarExtension('x', PaxRecord("GNU.sparse.size", realSize) + PaxRecord("GNU.sparse.map", map)) +
               Plain("s", std::string(data, 'd')) + kTarEnd;
    };
    // In the first two cases the lengths add up to the 20 bytes stored, so only the order or the
    // overlap is wrong. 95 + 10 = 105 runs past a size of 100, and a region of 10 wants more than
    // the 5 bytes stored. In the last case the digits go on for 2048 bytes without a newline to
    // end the number.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"regions out of order", sparse("100", "50,10,0,10", 20)},
        {"regions that overlap", sparse("100", "0,10,5,10", 20)},
        {"a region past the end", sparse("100", "95,10", 10)},
        {"regions holding more than the data", sparse("100", "0,10", 5)},
        {"an odd count of numbers", sparse("100", "0,10,5", 10)},
        {"no real size", TarExtension('x', PaxRecord("GNU.sparse.map", "0,1")) + Plain("s", "d") + kTarEnd},
        {"a 1.0 map that never ends",
         TarExtension('x', PaxRecord("GNU.sparse.major", "1") + PaxRecord("GNU.sparse.realsize", "10")) +
             Plain("s", std::string(2048, '7')) + kTarEnd},
    };
    // Corrupt has to be the first and only answer: the member with the bad map is never listed.
    for (const auto& c : cases)
        EXPECT_EQ(Walk(c.bytes), (std::vector<Seen>{{kCorrupt, ""}})) << c.what;
}

TEST(CpioMemberReader, NewcMembersPaddedToFourBytes)
{
    // A named variable, because Walk takes the form by pointer.
    CpioForm newc = CpioForm::Newc;
    // With a 110-byte header, names of 1 to 4 letters and their NUL end at 112, 113, 114 and 115,
    // so the padding is 0, 3, 2 and 1 bytes. The data lengths of 1 to 4 go through the four
    // paddings as well. The zeros after the trailer must not change the ending.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<Seen> seen;
    } cases[] = {
        {"names and data of every length",
         NewcMember("a", "x") + NewcMember("ab", "xy") + NewcMember("abc", "xyz") +
             NewcMember("abcd", "wxyz") + kNewcTrailer + std::string(400, '\0'),
         {{kMember, "a", 1, 1, "", 852480000}, {kMember, "ab", 2, 2, "", 852480000},
          {kMember, "abc", 3, 3, "", 852480000}, {kMember, "abcd", 4, 4, "", 852480000},
          {kEnd, ""}}},
        {"a name size of 0", NewcMember("a", "", "070701", "", "00000000") + kNewcTrailer,
         {{kCorrupt, ""}}},
        {"a name size past any name", NewcMember("a", "", "070701", "", "7FFFFFFF") + kNewcTrailer,
         {{kCorrupt, ""}}},
        {"a field that is no hex", NewcMember("a", "", "070701", "0000000G") + kNewcTrailer,
         {{kCorrupt, ""}}},
        {"an odc header inside", NewcMember("a", "") + CpioMember("b", "") + kNewcTrailer,
         {{kMember, "a", 0, 0, "", 852480000}, {kCorrupt, ""}}},
        {"no trailer", NewcMember("a", "xyz"), {{kMember, "a", 3, 3, "", 852480000}, {ReadOutcome::EndOfFile, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Walk(c.bytes, &newc), c.seen);
    }
}

// "070702" members carry the sum of their data bytes; it is checked when the
// data is read to its end, not when it is passed.
TEST(CpioMemberReader, NewcChecksumIsCheckedWhenTheDataIsRead)
{
    TempDir dir;
    // The literal is split because the "c" would otherwise be read as a further hex digit of the
    // escape. The bytes above 7f make a sum of signed characters differ from the right one.
    const std::string data = "\xff\xfe" "checked data";
    // The eight digits given are a wrong sum. "good" does without them, and "plain" has the same
    // wrong sum under a magic for which it must be ignored.
    WriteFile(dir / "archive", NewcMember("good", data, "070702") +
                                   NewcMember("bad", data, "070702", "00000001") +
                                   NewcMember("passed", data, "070702", "00000001") +
                                   NewcMember("plain", data, "070701", "00000001") + kNewcTrailer);
    auto stream = ArchiveStream::Open(dir / "archive", ArchiveStream::Mode::Read, 5120);
    CpioMemberReader reader(*stream, CpioForm::Newc);
    // Reads the current member to its end. With 5 bytes a call the 14 bytes come as 5, 5 and 4, so
    // the sum has to be carried from one call to the next.
    const auto readWhole = [&] {
        char buffer[5];
        size_t got = 0;
        ReadOutcome outcome;
        // Stops at a count of 0 or at an outcome other than Member. The last outcome is the
        // result, as a wrong sum is told only at the end of the data.
        while ((outcome = reader.ReadData(buffer, sizeof buffer, got)) == kMember && got > 0) {
        }
        return outcome;
    };
    ArchiveMember member;
    ASSERT_EQ(reader.Next(member), kMember);
    EXPECT_EQ(readWhole(), kMember);
    ASSERT_EQ(reader.Next(member), kMember);
    EXPECT_EQ(readWhole(), ReadOutcome::BadChecksum);
    // Next goes on normally after the wrong sum: unlike a cut or a failed read, it does not end
    // the reading. This is "passed", and the following Next steps over its data without a
    // complaint about its sum.
    ASSERT_EQ(reader.Next(member), kMember);
    ASSERT_EQ(reader.Next(member), kMember);
    EXPECT_EQ(member.name, "plain");
    EXPECT_EQ(readWhole(), kMember) << "070701 has no checksum";
    EXPECT_EQ(reader.Next(member), kEnd);
}

}  // namespace
}  // namespace ostrel::test
