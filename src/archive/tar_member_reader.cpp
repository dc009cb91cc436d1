// The tar member reader: a member's header and the extension records that
// today's tar programs put before it.

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/member_reader.h"
#include "archive/number_field.h"
#include "archive/tar_extensions.h"
#include "archive/tar_header.h"

namespace ostrel {

// What the records before a member say of it.
struct TarMemberReader::Extensions {
    bool any = false;  // a record that belongs to the next member was read
    int64_t bytes = 0; // of the names, keywords and values held
    int64_t sparseBytes = 0;  // of the sparse map's keywords and values
    std::optional<std::string> longName, longLink;
    std::map<std::string, std::string> pax;
    std::vector<SparseRegion> paxRegions;  // GNU.sparse.offset and numbytes, in order
    bool paxRegionsBroken = false;
    bool paxLocal = false;  // a pax header of the member's own was read
};

namespace {

// Sets a keyword's value, keeping `bytes` the size of what `values` hold.
void SetValue(std::map<std::string, std::string>& values, int64_t& bytes, const std::string& key,
              const std::string& value)
{
    const auto [at, added] = values.try_emplace(key);
    bytes += static_cast<int64_t>(added ? key.size() : 0) - static_cast<int64_t>(at->second.size());
    at->second = value;
    bytes += static_cast<int64_t>(value.size());
}

void EraseValue(std::map<std::string, std::string>& values, int64_t& bytes, const std::string& key)
{
    if (const auto at = values.find(key); at != values.end()) {
        bytes -= static_cast<int64_t>(key.size() + at->second.size());
        values.erase(at);
    }
}

// A GNU long name or link, given again, replaces the one before.
void SetText(std::optional<std::string>& text, int64_t& bytes, std::string value)
{
    bytes += static_cast<int64_t>(value.size()) - static_cast<int64_t>(text ? text->size() : 0);
    text = std::move(value);
}

// A record that a member may end on: a sound header, or the end records.
bool IsMemberBoundary(TarRecordsAhead::Kind kind)
{
    return kind == TarRecordsAhead::Kind::Sound || kind == TarRecordsAhead::Kind::Zero;
}

// The text of a GNU long name or link: up to its NUL.
std::string TextOf(std::span<const unsigned char> data)
{
    const auto end = std::find(data.begin(), data.end(), 0);
    return std::string(data.begin(), end);
}

// What the pax values of a member say of its sparse data.
struct PaxSparse {
    std::optional<std::string> name;
    std::optional<int64_t> realSize;
    std::optional<std::vector<SparseRegion>> map;
    bool mapInData = false;
};

// A number of a pax value; nothing when it is malformed or out of range.
std::optional<int64_t> PaxNumber(const std::string& key, const std::string& value)
{
    const auto number = ReadDecimal(value, key == "mtime");
    if (!number)
        return std::nullopt;
    // An id beyond 32 bits is held at the largest, which is no one's.
    if (key == "uid" || key == "gid")
        return *number >= 0 ? std::optional<int64_t>(ClampedId(*number)) : std::nullopt;
    if (key == "size")
        return *number >= 0 ? number : std::nullopt;
    return number;
}

// The nanoseconds of a pax time within the second it is floored to.
uint32_t PaxNanoseconds(const std::string& value)
{
    const size_t dot = value.find('.');
    if (dot == std::string::npos)
        return 0;
    uint32_t fraction = 0;
    size_t digits = 0;
    for (size_t i = dot + 1; i < value.size() && digits < 9; ++i, ++digits) {
        if (value[i] < '0' || value[i] > '9')
            return 0;
        fraction = fraction * 10 + static_cast<uint32_t>(value[i] - '0');
    }
    for (; digits < 9; ++digits)
        fraction *= 10;
    return value[0] == '-' && fraction != 0 ? 1000000000 - fraction : fraction;
}

// The access time of a pax record: applied after mtime, which gives both.
void ApplyPaxAtime(const std::map<std::string, std::string>& values, ArchiveMember& member)
{
    const auto at = values.find("atime");
    if (at == values.end())
        return;
    if (const auto number = ReadDecimal(at->second, true)) {
        member.stat.atime = *number;
        member.stat.atimeNsec = PaxNanoseconds(at->second);
    }
}

// Applies one pax value; false when it cannot be used. A malformed number
// is passed over, as GNU tar and bsdtar pass it: the header's field stands.
bool ApplyPax(const std::string& key, const std::string& value, ArchiveMember& member,
              PaxSparse& sparse)
{
    if (key == "path") {
        member.name = value;
    } else if (key == "linkpath") {
        member.linkName = value;
    } else if (key == "uname") {
        member.uname = value;
    } else if (key == "gname") {
        member.gname = value;
    } else if (key == "GNU.sparse.name") {
        sparse.name = value;
    } else if (key == "GNU.sparse.map") {
        sparse.map = ParseSparseMapText(value);
        return sparse.map.has_value();
    } else if (key == "GNU.sparse.major") {
        sparse.mapInData = value == "1";
    } else if (key == "size" || key == "mtime" || key == "uid" || key == "gid"
               || key == "GNU.sparse.size" || key == "GNU.sparse.realsize") {
        const auto number = PaxNumber(key, value);
        if (!number)
            return true;
        if (key == "size") {
            member.dataSize = member.stat.size = *number;
        } else if (key == "mtime") {
            member.stat.mtime = member.stat.atime = member.stat.ctime = *number;
            member.stat.mtimeNsec = member.stat.atimeNsec = PaxNanoseconds(value);
        } else if (key == "uid") {
            member.stat.uid = static_cast<uint32_t>(*number);
        } else if (key == "gid") {
            member.stat.gid = static_cast<uint32_t>(*number);
        } else {
            sparse.realSize = *number;
        }
    }
    // Other keywords say nothing this program uses.
    return true;
}

// The names in their fields, into the member's strings, whose room is kept.
void OwnerNames(const TarRecord& record, ArchiveMember& member)
{
    const auto text = [&](size_t offset, size_t width, std::string& into) {
        const auto* field = reinterpret_cast<const char*>(record.data() + offset);
        into.assign(field, ::strnlen(field, width));
    };
    text(kTarUnameOffset, kTarUnameWidth, member.uname);
    text(kTarGnameOffset, kTarGnameWidth, member.gname);
}

// Only links use the field; for the others no string is made.
std::string LinkNameOf(const TarRecord& record, char typeFlag)
{
    if (typeFlag != kTarTypeHardLink && typeFlag != kTarTypeSymlink)
        return {};
    return TarTextField(record, kTarLinknameOffset, kTarLinknameWidth);
}

}  // namespace

ReadOutcome TarMemberReader::ReadHeader(ArchiveMember& member, int64_t& padding)
{
    Extensions extensions;
    for (;;) {
        TarRecord record;
        const ReadOutcome read = ReadHeaderBytes(record.data(), record.size());
        if (read != ReadOutcome::Member)
            // Records for a member that never comes are a broken archive.
            return extensions.any && read == ReadOutcome::EndOfFile ? ReadOutcome::Corrupt : read;
        if (TarIsEndRecord(record))
            return extensions.any ? ReadOutcome::Corrupt : ReadOutcome::End;
        // Records that would say more of it belong to a header that is lost.
        if (!TarChecksumOk(record))
            return ReadDamaged(record, member, padding);
        member.stat = TarMemberStat(record);
        // A negative size would step backwards and never end.
        if (member.stat.size < 0)
            return ReadOutcome::Corrupt;
        member.typeFlag = TarTypeFlag(record);
        if (TarIsExtension(member.typeFlag)) {
            if (const ReadOutcome ext = ReadExtension(member.typeFlag, member.stat.size, extensions);
                ext != ReadOutcome::Member)
                return ext;
            continue;
        }
        TarMemberName(record, member.name);
        member.linkName = LinkNameOf(record, member.typeFlag);
        if (OwnerNamesKept())
            OwnerNames(record, member);
        member.paxHeader = extensions.paxLocal;
        member.dataSize = member.stat.size;
        if (member.typeFlag == kTarTypeGnuSparse) {
            if (const ReadOutcome sparse = ReadGnuSparse(record, member); sparse != ReadOutcome::Member)
                return sparse;
        }
        if (const ReadOutcome applied = ApplyExtensions(extensions, member);
            applied != ReadOutcome::Member)
            return applied;
        if (member.name.empty())
            member.name = ".";
        if (!CarriesData(member))
            member.dataSize = 0;
        padding = PaddingTo(member.dataSize, kTarRecordSize);
        return ReadOutcome::Member;
    }
}

// Some writers put a directory's own size, or a linked file's, in the size
// field. A hard link may carry its file's data (pax allows it): then the
// record after its header is no header, as bsdtar tells it.
bool TarMemberReader::CarriesData(const ArchiveMember& member)
{
    if (!TarIsHeaderOnly(member.typeFlag))
        return true;
    if (member.typeFlag != kTarTypeHardLink || member.dataSize == 0)
        return false;
    const TarRecordsAhead::Kind next = m_ahead.RecordAt(Stream().Tell()).kind;
    return next != TarRecordsAhead::Kind::None && !IsMemberBoundary(next);
}

ReadOutcome TarMemberReader::ReadDamaged(const TarRecord& record, ArchiveMember& member,
                                         int64_t& padding)
{
    member.stat = TarMemberStat(record);
    member.typeFlag = TarTypeFlag(record);
    TarMemberName(record, member.name);
    member.linkName = LinkNameOf(record, member.typeFlag);
    if (member.name.empty())
        member.name = ".";
    const int64_t size = member.stat.size;
    std::optional<int64_t> sized;
    if (TarIsHeaderOnly(member.typeFlag))
        sized = 0;
    else if (size >= 0 && size <= std::numeric_limits<int64_t>::max() - static_cast<int64_t>(kTarRecordSize))
        sized = TarDataRecords(size) * static_cast<int64_t>(kTarRecordSize);
    const int64_t extent = DamagedExtent(sized);
    // Never more data than the header says, nor than there is room for.
    member.dataSize = std::clamp<int64_t>(size, 0, extent);
    member.stat.size = member.dataSize;
    padding = extent - member.dataSize;
    return ReadOutcome::BadChecksum;
}

// Whether the records after a damaged header may end at `position`: a
// sound header or the end records are there, or the end of the file.
bool TarMemberReader::IsMemberBoundaryAt(int64_t position)
{
    const TarRecordsAhead::Look look = m_ahead.RecordAt(position);
    return look.endsHere || IsMemberBoundary(look.kind);
}

// Where the member of a damaged header ends, in bytes after the header: at
// `sized` when a sound header or the end of the archive is there, else at
// the next sound header, looked for a record at a time, or at the end of the
// file. One changed digit of a size would otherwise hide every member after.
int64_t TarMemberReader::DamagedExtent(std::optional<int64_t> sized)
{
    using Kind = TarRecordsAhead::Kind;
    const int64_t start = Stream().Tell();
    for (int64_t offset = 0;; offset += kTarRecordSize) {
        const TarRecordsAhead::Look look = m_ahead.RecordAt(start + offset);
        if (look.kind == Kind::None)
            return offset;  // the end of the file
        if (look.kind == Kind::Short)
            return offset + look.bytes;  // the file ends inside it
        if (sized && *sized == offset && IsMemberBoundary(look.kind))
            return offset;
        if (look.kind != Kind::Sound)
            continue;
        if (!sized || *sized < offset || *sized > std::numeric_limits<int64_t>::max() - start)
            return offset;
        return IsMemberBoundaryAt(start + *sized) ? *sized : offset;
    }
}

TarRecordsAhead::Look TarRecordsAhead::RecordAt(int64_t position)
{
    constexpr auto kRecord = static_cast<int64_t>(kTarRecordSize);
    // Nothing before the stream's position is asked for again.
    const int64_t here = m_stream.Tell();
    while (!m_kinds.empty() && m_first < here) {
        m_kinds.pop_front();
        m_first += kRecord;
    }
    if (m_kinds.empty() && m_first < here && !m_reachedEnd)
        m_first = here;
    const bool plain = m_stream.Length() != ArchiveStream::kUnknownLength;
    const int64_t known = m_first + static_cast<int64_t>(m_kinds.size()) * kRecord;
    // A plain file is read where it is asked; a compressed one only forward.
    if (position < m_first || (position - m_first) % kRecord != 0 ||
        (plain && position > known + static_cast<int64_t>(kLookAhead)))
        Restart(position);
    for (;;) {
        const auto index = static_cast<size_t>((position - m_first) / kRecord);
        if (index < m_kinds.size())
            return {m_kinds[index]};
        if (m_reachedEnd) {
            if (position < *m_end)
                return {Kind::Short, *m_end - position};
            return {Kind::None, 0, position == *m_end};
        }
        LookFurther();
    }
}

void TarRecordsAhead::Restart(int64_t position)
{
    m_kinds.clear();
    m_first = position;
    m_reachedEnd = false;
}

void TarRecordsAhead::LookFurther()
{
    std::array<unsigned char, kLookAhead> chunk;
    const int64_t from = m_first + static_cast<int64_t>(m_kinds.size()) * kTarRecordSize;
    const size_t got = m_stream.PeekAt(from, chunk.data(), chunk.size());
    for (size_t at = 0; at + kTarRecordSize <= got; at += kTarRecordSize) {
        TarRecord record;
        std::copy_n(chunk.begin() + static_cast<ptrdiff_t>(at), kTarRecordSize, record.begin());
        m_kinds.push_back(TarChecksumOk(record) ? Kind::Sound
                          : std::all_of(record.begin(), record.end(), [](unsigned char c) { return c == 0; })
                              ? Kind::Zero
                              : Kind::Other);
    }
    if (got == chunk.size())
        return;
    // Fewer bytes than asked: the end of the data, or a failed read, which
    // the reading itself meets too. A plain file's end is its length, also
    // when the look began past it.
    m_reachedEnd = true;
    const int64_t end = m_stream.Length() != ArchiveStream::kUnknownLength ? m_stream.Length()
                                                                            : from + static_cast<int64_t>(got);
    m_end = m_end ? std::min(*m_end, end) : end;
}

ReadOutcome TarMemberReader::ReadExtension(char typeFlag, int64_t size, Extensions& extensions)
{
    if (size > BytesLeft())
        return ReadOutcome::Corrupt;
    if (typeFlag == kTarTypeGnuLongName || typeFlag == kTarTypeGnuLongLink) {
        // Nothing is allocated for a name no path can be.
        if (size > kMaxExtensionSize)
            return ReadOutcome::Corrupt;
        std::vector<unsigned char> bytes(static_cast<size_t>(TarDataRecords(size)) * kTarRecordSize);
        const ReadOutcome read = ReadExactly(bytes.data(), bytes.size(), CutPlace::Data);
        if (read != ReadOutcome::Member)
            return read == ReadOutcome::CutShort ? ReadOutcome::Corrupt : read;
        SetText(typeFlag == kTarTypeGnuLongName ? extensions.longName : extensions.longLink,
                extensions.bytes, TextOf(std::span(bytes.data(), static_cast<size_t>(size))));
        extensions.any = true;
        return HeldWithinBound(extensions);
    }
    // Read a piece at a time: only the values kept are held.
    constexpr int64_t kPiece = 64 * 1024;
    std::vector<unsigned char> piece(static_cast<size_t>(std::min(size, kPiece)));
    PaxRecordReader parser(size, PaxValueLimit);
    PaxRecords records;
    for (int64_t left = size; left > 0;) {
        const auto count = static_cast<size_t>(std::min(left, kPiece));
        const ReadOutcome read = ReadExactly(piece.data(), count, CutPlace::Data);
        if (read != ReadOutcome::Member)
            return read == ReadOutcome::CutShort ? ReadOutcome::Corrupt : read;
        left -= static_cast<int64_t>(count);
        records.clear();
        if (!parser.Add(std::span(piece.data(), count), records))
            return ReadOutcome::Corrupt;
        for (auto& [key, value] : records)
            KeepPaxValue(typeFlag, key, value, extensions);
        if (const ReadOutcome held = HeldWithinBound(extensions); held != ReadOutcome::Member)
            return held;
    }
    if (!parser.Complete())
        return ReadOutcome::Corrupt;
    extensions.any |= typeFlag != kTarTypePaxGlobal;
    extensions.paxLocal = extensions.paxLocal || typeFlag != kTarTypePaxGlobal;
    const ReadOutcome padding = SkipBytes(PaddingTo(size, kTarRecordSize), CutPlace::Data);
    return padding == ReadOutcome::CutShort ? ReadOutcome::Corrupt : padding;
}

void TarMemberReader::KeepPaxValue(char typeFlag, const std::string& key, const std::string& value,
                                   Extensions& extensions)
{
    if (typeFlag == kTarTypePaxGlobal) {
        // An empty value takes the keyword back.
        if (value.empty())
            EraseValue(m_global, m_globalBytes, key);
        else
            SetValue(m_global, m_globalBytes, key, value);
        return;
    }
    if (key == "GNU.sparse.offset") {
        const auto offset = ReadDecimal(value);
        extensions.paxRegionsBroken |= !offset;
        extensions.paxRegions.push_back({offset.value_or(0), 0});
        extensions.sparseBytes += static_cast<int64_t>(sizeof(SparseRegion));
    } else if (key == "GNU.sparse.numbytes") {
        const auto bytes = ReadDecimal(value);
        extensions.paxRegionsBroken |= !bytes || extensions.paxRegions.empty();
        if (!extensions.paxRegions.empty())
            extensions.paxRegions.back().size = bytes.value_or(0);
    } else {
        SetValue(extensions.pax, key == "GNU.sparse.map" ? extensions.sparseBytes : extensions.bytes, key,
                 value);
    }
}

// What one member's records hold together, with the global values in force,
// is bounded as each record is: records that pile up without end would
// take all memory.
ReadOutcome TarMemberReader::HeldWithinBound(const Extensions& extensions) const
{
    const bool within = extensions.bytes + m_globalBytes <= kMaxExtensionSize &&
                        extensions.sparseBytes <= kMaxSparseMapSize &&
                        static_cast<int64_t>(extensions.paxRegions.size()) <= kMaxSparseEntries;
    return within ? ReadOutcome::Member : ReadOutcome::Corrupt;
}

ReadOutcome TarMemberReader::ApplyExtensions(const Extensions& extensions, ArchiveMember& member)
{
    if (!extensions.any && m_global.empty())
        return ReadOutcome::Member;  // as most headers come
    if (extensions.longName)
        member.name = *extensions.longName;
    if (extensions.longLink)
        member.linkName = *extensions.longLink;
    // A local value, empty ones too, stands over the global one; an empty
    // value leaves the header's.
    std::map<std::string, std::string> values = m_global;
    for (const auto& [key, value] : extensions.pax)
        values[key] = value;
    PaxSparse sparse;
    for (const auto& [key, value] : values)
        if (!value.empty() && !ApplyPax(key, value, member, sparse))
            return ReadOutcome::Corrupt;
    ApplyPaxAtime(values, member);
    if (extensions.paxRegionsBroken)
        return ReadOutcome::Corrupt;
    if (!extensions.paxRegions.empty())
        sparse.map = extensions.paxRegions;
    if (!sparse.map && !sparse.mapInData)
        return ReadOutcome::Member;
    // A sparse file in a pax archive: format 0.0, 0.1 or 1.0.
    if (sparse.name)
        member.name = *sparse.name;
    if (!sparse.realSize)
        return ReadOutcome::Corrupt;
    member.sparse = true;
    if (sparse.map)
        member.sparseMap = std::move(*sparse.map);
    if (sparse.mapInData) {
        if (const ReadOutcome read = ReadSparseDataMap(member); read != ReadOutcome::Member)
            return read;
    }
    if (!SparseMapSound(member.sparseMap, *sparse.realSize, member.dataSize))
        return ReadOutcome::Corrupt;
    member.stat.size = *sparse.realSize;
    return ReadOutcome::Member;
}

ReadOutcome TarMemberReader::ReadGnuSparse(const TarRecord& record, ArchiveMember& member)
{
    const auto realSize = ReadTarNumber(
        std::span<const unsigned char>(record).subspan(kGnuRealSizeOffset, kGnuRealSizeWidth));
    if (!realSize || !ReadGnuSparseEntries(record, kGnuSparseHeaderOffset, kGnuSparseHeaderEntries,
                                           member.sparseMap))
        return ReadOutcome::Corrupt;
    // Further regions in records of their own, before the data.
    bool extended = record[kGnuIsExtendedOffset] != 0;
    for (int64_t records = 0; extended; ++records) {
        TarRecord more;
        if (records * static_cast<int64_t>(kTarRecordSize) >= kMaxSparseMapSize)
            return ReadOutcome::Corrupt;
        const ReadOutcome read = ReadExactly(more.data(), more.size(), CutPlace::Data);
        if (read != ReadOutcome::Member)
            return read == ReadOutcome::CutShort ? ReadOutcome::Corrupt : read;
        if (!ReadGnuSparseEntries(more, 0, kGnuSparseRecordEntries, member.sparseMap))
            return ReadOutcome::Corrupt;
        extended = more[kGnuSparseRecordExtendedOffset] != 0;
    }
    if (!SparseMapSound(member.sparseMap, *realSize, member.dataSize))
        return ReadOutcome::Corrupt;
    member.sparse = true;
    member.typeFlag = kTarTypeRegular;
    member.stat.size = *realSize;
    return ReadOutcome::Member;
}

// Format 1.0 keeps its map in whole records at the start of the data.
ReadOutcome TarMemberReader::ReadSparseDataMap(ArchiveMember& member)
{
    SparseDataMapReader map;
    for (int64_t used = 0;; used += static_cast<int64_t>(kTarRecordSize)) {
        if (used + static_cast<int64_t>(kTarRecordSize) > std::min(member.dataSize, kMaxSparseMapSize))
            return ReadOutcome::Corrupt;
        TarRecord record;
        const ReadOutcome read = ReadExactly(record.data(), record.size(), CutPlace::Data);
        if (read != ReadOutcome::Member)
            return read == ReadOutcome::CutShort ? ReadOutcome::Corrupt : read;
        switch (map.Add(record)) {
        case SparseDataMapReader::State::More: continue;
        case SparseDataMapReader::State::Malformed: return ReadOutcome::Corrupt;
        case SparseDataMapReader::State::Done:
            member.sparseMap = std::move(map.Map().regions);
            member.dataSize -= map.Map().bytes;
            return ReadOutcome::Member;
        }
    }
}

}  // namespace ostrel
