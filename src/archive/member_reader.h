#pragma once
// Walking an archive member by member. The listing, the skip routines,
// extraction and Append's search for the end all step with one reader, so
// line i of the listing is always the member that the others see as member i.
// A reader does no I/O beyond its stream and shows no message: the pass that
// uses it reports each outcome in its own words.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/cpio_header.h"
#include "archive/tar_extensions.h"
#include "stream/archive_stream.h"
#include "platform/member_stat.h"

namespace ostrel {

enum class ReadOutcome {
    Member,       // a member's header (and name) was read
    BadChecksum,  // a tar member whose header is damaged: its checksum fails.
                  // It is filled in and may be used like a Member. From
                  // ReadData: the data, read to its end, does not match the
                  // checksum of its header
    End,          // the tar end record or the cpio trailer
    EndOfFile,    // the file ends where the next header would begin
    CutShort,     // the file ends inside a header, a name or a member's data
    Corrupt,      // a header that breaks its format's rules, an extension
                  // record that cannot be used, or broken compressed data
    ReadError,    // the archive could not be read
};

// Where a CutShort outcome found the end of the file.
enum class CutPlace { Header, Name, Data };

struct ArchiveMember {
    std::string name;     // as stored, or as its extension records give it, before any mapping
    std::string linkName; // the target of a tar link
    MemberStat stat;      // as the listing shows it; a sparse file's size counts its holes
    char typeFlag = 0;    // the tar type flag ("0" for a sparse file); 0 for cpio
    int64_t dataSize = 0; // bytes of data that belong to the member
    int64_t dataStart = 0;  // stream position of the first data byte
    // A sparse file: its data fills these regions of the file, in order,
    // and the rest of its stat.size bytes are holes.
    bool sparse = false;
    std::vector<SparseRegion> sparseMap;
    // The sum of the data bytes that its header holds (newc "070702").
    std::optional<uint32_t> dataChecksum;
    // The owner's and the group's names of a tar member, from a reader that
    // keeps them (KeepOwnerNames); empty where none.
    std::string uname, gname;
    // A pax extended header came before it.
    bool paxHeader = false;
};

// Once a reader has met CutShort, Corrupt or ReadError, every later call
// gives that outcome again: nothing after it can be trusted.
class MemberReader {
public:
    virtual ~MemberReader() = default;
    MemberReader(const MemberReader&) = delete;
    MemberReader& operator=(const MemberReader&) = delete;

    // Passes what is left of the current member, then reads the next header.
    ReadOutcome Next(ArchiveMember& member);
    // As Next, and `start` is where the member's records begin: where the
    // last one's data and padding end.
    ReadOutcome Next(ArchiveMember& member, int64_t& start);

    // Reads up to `count` bytes of the current member's data into `buffer`;
    // `got` is 0 once the data is used up. Member on success, CutShort when
    // the file ends inside the data, Corrupt when compressed data breaks,
    // ReadError when it cannot be read; BadChecksum, with `got` 0, when the
    // data read whole does not match its header's checksum.
    ReadOutcome ReadData(void* buffer, size_t count, size_t& got);

    // Passes the rest of the current member's data and its padding.
    ReadOutcome SkipRest();

    // Goes on to the member that begins at `position`, at or after the
    // stream's, without reading what lies between: a position a listing of
    // the same file found, as sound, with no records before it that change
    // how later members read. A position behind the stream is not taken.
    ReadOutcome PassTo(int64_t position);

    // Where the last CutShort outcome happened.
    CutPlace Cut() const { return m_cut; }

    ArchiveStream& Stream() { return m_stream; }

    // Whether what it has read so far changes how the members after it
    // read (pax global records): a reader that starts later would not know.
    virtual bool HoldsGlobals() const { return false; }

    // Gives each member its owner's and group's names too: only extraction
    // needs them, and a listing of millions of members is spared the copies.
    void KeepOwnerNames() { m_ownerNames = true; }

protected:
    explicit MemberReader(ArchiveStream& stream) : m_stream(stream) {}

    // The format's part: reads one header (and name) at the stream's
    // position; sets `padding`, the bytes after the data that the member
    // still occupies.
    virtual ReadOutcome ReadHeader(ArchiveMember& member, int64_t& padding) = 0;

    // Reads exactly `count` bytes; CutShort (at `place`), Corrupt or
    // ReadError when they do not all come.
    ReadOutcome ReadExactly(void* buffer, size_t count, CutPlace place);
    // A header's bytes: as ReadExactly, but EndOfFile when none are left.
    ReadOutcome ReadHeaderBytes(void* buffer, size_t count);
    // Moves forward `count` bytes, as ReadExactly.
    ReadOutcome SkipBytes(int64_t count, CutPlace place);
    // Why a read came up short.
    ReadOutcome ShortRead(CutPlace place);
    ReadOutcome CutAt(CutPlace place);
    // Bytes that fill `size` up to a multiple of `alignment`.
    static int64_t PaddingTo(int64_t size, int64_t alignment);
    // Bytes after the position; as many as a position can have when the
    // length is unknown (the stream is compressed).
    int64_t BytesLeft() const;
    bool OwnerNamesKept() const { return m_ownerNames; }

private:
    // Runs `step` unless an earlier call has failed; gives that failure
    // instead, and keeps the step's own if it fails.
    template <class Step>
    ReadOutcome UnlessFailed(Step step);
    // Passes what is left of the current member's data and its padding.
    ReadOutcome SkipDataAndPadding();

    ArchiveStream& m_stream;
    int64_t m_dataLeft = 0;   // data bytes of the current member not yet read
    int64_t m_padding = 0;    // bytes after the data
    std::optional<uint32_t> m_dataCheck;  // the checksum the data must have
    uint32_t m_dataSum = 0;
    CutPlace m_cut = CutPlace::Header;
    std::optional<ReadOutcome> m_failed;  // the outcome that ended the reading
    bool m_ownerNames = false;
};

// What the records at and after a stream's position are, for the looks
// past a damaged header: sound headers, zero records, others, and where
// the data ends. A compressed stream can only be decoded forward, so there
// each record is looked at once, as the looks go forward, and what it is
// kept (a byte a record) from the stream's position to as far as a look
// has gone: a look behind that never decodes again from the file's start,
// and a listing takes time in proportion to the archive, whatever it holds.
class TarRecordsAhead {
public:
    enum class Kind : unsigned char { Other, Zero, Sound, Short, None };
    struct Look {
        Kind kind = Kind::None;
        // Short: the bytes of the record there, where the data ends inside
        // it. None: whether the data ends right at the position.
        int64_t bytes = 0;
        bool endsHere = false;
    };
    explicit TarRecordsAhead(ArchiveStream& stream) : m_stream(stream) {}
    // Bytes looked at in one go; past this a plain file is read where asked.
    static constexpr size_t kLookAhead = 64 * 512;
    // The record at `position`, at or after the stream's.
    Look RecordAt(int64_t position);

private:
    void Restart(int64_t position);
    // Looks at the next records after those known.
    void LookFurther();

    ArchiveStream& m_stream;
    int64_t m_first = 0;             // the position of m_kinds' first record
    std::deque<Kind> m_kinds;
    std::optional<int64_t> m_end;    // where the data ends, once a look met it
    bool m_reachedEnd = false;       // the records known run to m_end
};

// Old tar and ustar: 512-byte headers, data padded to whole records, ended
// by a record whose first byte is zero. The pax, GNU long-name and sparse
// records before a member are read with it and give it their names, sizes,
// times and owners; they are never members of their own. Links, devices,
// directories and FIFOs carry no data, whatever their size field says. A
// header whose checksum fails is a member of its own, whose size is not
// trusted unless it ends on a sound header.
class TarMemberReader : public MemberReader {
public:
    explicit TarMemberReader(ArchiveStream& stream) : MemberReader(stream), m_ahead(stream) {}
    bool HoldsGlobals() const override { return !m_global.empty(); }

protected:
    ReadOutcome ReadHeader(ArchiveMember& member, int64_t& padding) override;

private:
    struct Extensions;
    ReadOutcome ReadDamaged(const TarRecord& record, ArchiveMember& member, int64_t& padding);
    bool CarriesData(const ArchiveMember& member);
    int64_t DamagedExtent(std::optional<int64_t> sized);
    bool IsMemberBoundaryAt(int64_t position);
    ReadOutcome ReadExtension(char typeFlag, int64_t size, Extensions& extensions);
    void KeepPaxValue(char typeFlag, const std::string& key, const std::string& value,
                      Extensions& extensions);
    ReadOutcome HeldWithinBound(const Extensions& extensions) const;
    ReadOutcome ApplyExtensions(const Extensions& extensions, ArchiveMember& member);
    ReadOutcome ReadGnuSparse(const TarRecord& record, ArchiveMember& member);
    ReadOutcome ReadSparseDataMap(ArchiveMember& member);

    // pax global values, for every member that follows, and their bytes.
    std::map<std::string, std::string> m_global;
    int64_t m_globalBytes = 0;
    TarRecordsAhead m_ahead;
};

// ASCII cpio: the portable form with 76-byte headers, the name and unpadded
// data, or the new form; ended by the member named "TRAILER!!!".
enum class CpioForm { Odc, Newc };

class CpioMemberReader : public MemberReader {
public:
    explicit CpioMemberReader(ArchiveStream& stream, CpioForm form = CpioForm::Odc)
        : MemberReader(stream), m_form(form)
    {
    }

protected:
    ReadOutcome ReadHeader(ArchiveMember& member, int64_t& padding) override;

private:
    std::optional<CpioHeader> ParseHeader(std::span<const unsigned char> bytes) const;

    CpioForm m_form;
};

}  // namespace ostrel
