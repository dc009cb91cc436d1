#pragma once
// Walking an archive member by member. The listing, the skip routines,
// extraction and Append's search for the end all step with one reader, so
// line i of the listing is always the member that the others see as member i.
// A reader does no I/O beyond its stream and shows no message: the pass that
// uses it reports each outcome in its own words.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/archive_stream.h"
#include "platform/member_stat.h"

namespace ostrel {

enum class ReadOutcome {
    Member,       // a member's header (and name) was read
    BadChecksum,  // a tar member whose header checksum fails; it is filled in
                  // and may be used like a Member
    End,          // the tar end record or the cpio trailer
    EndOfFile,    // the file ends where the next header would begin
    CutShort,     // the file ends inside a header, a name or a member's data
    Corrupt,      // a header that breaks its format's rules
    ReadError,    // the archive could not be read
};

// Where a CutShort outcome found the end of the file.
enum class CutPlace { Header, Name, Data };

struct ArchiveMember {
    std::string name;     // as stored, before any mapping
    MemberStat stat;      // as the listing shows it
    char typeFlag = 0;    // the tar type flag; 0 for cpio
    int64_t dataSize = 0; // bytes of data that belong to the member
    int64_t dataStart = 0;  // stream position of the first data byte
};

class MemberReader {
public:
    virtual ~MemberReader() = default;
    MemberReader(const MemberReader&) = delete;
    MemberReader& operator=(const MemberReader&) = delete;

    // Passes what is left of the current member, then reads the next header.
    ReadOutcome Next(ArchiveMember& member);

    // Reads up to `count` bytes of the current member's data into `buffer`;
    // `got` is 0 once the data is used up. Member on success, CutShort when
    // the file ends inside the data, ReadError when it cannot be read.
    ReadOutcome ReadData(void* buffer, size_t count, size_t& got);

    // Passes the rest of the current member's data and its padding.
    ReadOutcome SkipRest();

    // Where the last CutShort outcome happened.
    CutPlace Cut() const { return m_cut; }

    ArchiveStream& Stream() { return m_stream; }

protected:
    explicit MemberReader(ArchiveStream& stream) : m_stream(stream) {}

    // The format's part: reads one header (and name) at the stream's
    // position; sets `padding`, the bytes after the data that the member
    // still occupies.
    virtual ReadOutcome ReadHeader(ArchiveMember& member, int64_t& padding) = 0;

    // Reads exactly `count` bytes; CutShort (at `place`) or ReadError when
    // they do not all come.
    ReadOutcome ReadExactly(void* buffer, size_t count, CutPlace place);
    // A header's bytes: as ReadExactly, but EndOfFile when none are left.
    ReadOutcome ReadHeaderBytes(void* buffer, size_t count);
    ReadOutcome CutAt(CutPlace place);
    int64_t BytesLeft() const;

private:
    ArchiveStream& m_stream;
    int64_t m_dataLeft = 0;   // data bytes of the current member not yet read
    int64_t m_padding = 0;    // bytes after the data
    CutPlace m_cut = CutPlace::Header;
};

// Old tar and ustar: 512-byte headers, data padded to whole records, ended
// by a record whose first byte is zero.
class TarMemberReader : public MemberReader {
public:
    explicit TarMemberReader(ArchiveStream& stream) : MemberReader(stream) {}

protected:
    ReadOutcome ReadHeader(ArchiveMember& member, int64_t& padding) override;
};

// Portable ASCII cpio: 76-byte headers, the name, unpadded data, ended by
// the member named "TRAILER!!!".
class CpioMemberReader : public MemberReader {
public:
    explicit CpioMemberReader(ArchiveStream& stream) : MemberReader(stream) {}

protected:
    ReadOutcome ReadHeader(ArchiveMember& member, int64_t& padding) override;
};

}  // namespace ostrel
