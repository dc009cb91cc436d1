/*
 * Turns cpio headers into CpioHeader values, and members back into header bytes. The two readers
 * decode a header of fixed size, octal digits for the portable form and hex for the newc one, and
 * leave the judging of the sizes to CpioSizesSound. For writing, BuildCpioEntry first checks the
 * values that must not be cut, then fills a HeaderBuilder and appends the name. The trailer comes
 * from the same builder, so both share one layout.
 */
#include "archive/cpio_header.h"

#include <algorithm>
#include <array>

#include "archive/number_field.h"

namespace ostrel {

namespace {

// Six octal digits hold 18 bits, so the mask is also the largest value such a field takes, 262143.
constexpr uint64_t kSixDigitMask = 0777777;

int64_t NumberAt(CpioHeaderBytes bytes, size_t offset, size_t width)
{
    return ReadOctalField(bytes.subspan(offset, width));
}

class HeaderBuilder {
public:
    // Every field starts as zeros.
    HeaderBuilder()
    {
        // The digit '0', not a zero byte: a field that is never put must still read as an octal
        // number.
        m_bytes.fill('0');
        std::copy(kCpioMagic.begin(), kCpioMagic.end(), m_bytes.begin());
    }

    // Callers pass values that fit the field.
    void Put(size_t offset, size_t width, uint64_t value)
    {
        FormatOctalField(value, std::span<unsigned char>(m_bytes).subspan(offset, width));
    }

    std::string Text() const { return std::string(m_bytes.begin(), m_bytes.end()); }

private:
    std::array<unsigned char, kCpioHeaderSize> m_bytes;
};

}  // namespace

CpioHeader ReadCpioHeader(CpioHeaderBytes bytes)
{
    CpioHeader header;
    MemberStat& st = header.stat;
    st.dev = static_cast<uint32_t>(NumberAt(bytes, kCpioDevOffset, kCpioDevWidth));
    st.ino = static_cast<uint32_t>(NumberAt(bytes, kCpioInoOffset, kCpioInoWidth));
    st.mode = static_cast<uint32_t>(NumberAt(bytes, kCpioModeOffset, kCpioModeWidth));
    st.uid = static_cast<uint32_t>(NumberAt(bytes, kCpioUidOffset, kCpioUidWidth));
    st.gid = static_cast<uint32_t>(NumberAt(bytes, kCpioGidOffset, kCpioGidWidth));
    st.nlink = static_cast<int32_t>(NumberAt(bytes, kCpioNlinkOffset, kCpioNlinkWidth));
    st.rdev = static_cast<uint32_t>(NumberAt(bytes, kCpioRdevOffset, kCpioRdevWidth));
    st.mtime = NumberAt(bytes, kCpioMtimeOffset, kCpioMtimeWidth);
    header.namesize = NumberAt(bytes, kCpioNamesizeOffset, kCpioNamesizeWidth);
    header.filesize = NumberAt(bytes, kCpioFilesizeOffset, kCpioFilesizeWidth);
    st.size = header.filesize;
    return header;
}

std::optional<CpioHeader> ReadNewcHeader(NewcHeaderBytes bytes)
{
    const std::string_view magic(reinterpret_cast<const char*>(bytes.data()), kNewcMagic.size());
    if (magic != kNewcMagic && magic != kNewcCrcMagic)
        return std::nullopt;
    // The thirteen fields after the magic, in their order.
    std::array<uint32_t, 13> field{};
    constexpr size_t kWidth = 8;
    for (size_t i = 0; i < field.size(); ++i) {
        // Field i starts at 6 + 8 * i: the name size, index 11, at byte 94, and the last, index
        // 12, at 102, so that it ends at 110, the header's size.
        const auto value = ReadHexField(bytes.subspan(kNewcMagic.size() + i * kWidth, kWidth));
        if (!value)
            return std::nullopt;
        field[i] = *value;
    }
    // Indices into `field`; they follow the order of the fields in the header, so none can be
    // moved.
    enum { kIno, kMode, kUid, kGid, kNlink, kMtime, kFilesize, kDevMajor, kDevMinor,
           kRdevMajor, kRdevMinor, kNamesize, kCheck };
    CpioHeader header;
    MemberStat& st = header.stat;
    st.ino = field[kIno];
    st.mode = field[kMode];
    st.uid = field[kUid];
    st.gid = field[kGid];
    st.nlink = static_cast<int32_t>(field[kNlink]);
    st.mtime = field[kMtime];
    st.dev = field[kDevMajor] * 256 + field[kDevMinor];
    st.rdev = field[kRdevMajor] * 256 + field[kRdevMinor];
    header.filesize = field[kFilesize];
    st.size = header.filesize;
    header.namesize = field[kNamesize];
    // The check field is copied for either magic; only this flag tells whether it means anything.
    header.hasChecksum = magic == kNewcCrcMagic;
    header.checksum = field[kCheck];
    return header;
}

bool CpioSizesSound(const CpioHeader& header)
{
    return header.namesize >= 1 && header.filesize >= 0;
}

std::string CpioMemberName(std::span<const unsigned char> nameBytes)
{
    const auto end = std::find(nameBytes.begin(), nameBytes.end(), 0);
    return std::string(nameBytes.begin(), end);
}

// Every check comes before `out` is first assigned, so a refused entry leaves it as it was. A
// file's data is not part of the result, though the header counts it.
CpioBuildResult BuildCpioEntry(const MemberEntry& entry, std::string& out)
{
    const MemberStat& st = entry.stat;
    // The NUL counts, so the longest name that passes has 262142 bytes.
    const uint64_t namesize = entry.name.size() + 1;
    if (namesize > kSixDigitMask)
        return CpioBuildResult::NameTooLong;
    const bool symlink = entry.kind == EntryKind::Symlink;
    const bool data = entry.kind == EntryKind::File || entry.kind == EntryKind::HardLink;
    // Directories and FIFOs get 0 whatever their stat says: a reader passes over as many bytes as
    // this field states, and a size with no data behind it would carry it into the next header.
    const int64_t size = symlink ? static_cast<int64_t>(entry.link.size()) : data ? st.size : 0;
    // Eleven octal digits end at 8589934591, one byte short of 8 GiB.
    if (!FitsOctalDigits(size, kCpioFilesizeWidth) || !FitsOctalDigits(st.mtime, kCpioMtimeWidth))
        return CpioBuildResult::FieldTooWide;
    // Cut to their low bits, owner 262144 would be root.
    for (const uint32_t number : {st.uid, st.gid, static_cast<uint32_t>(st.nlink)})
        if (!FitsOctalDigits(number, kCpioUidWidth))
            return CpioBuildResult::OwnerTooWide;

    const uint32_t mode = (st.mode & kModeTypeMask) == 0 ? st.mode | kModeRegular : st.mode;
    HeaderBuilder header;
    header.Put(kCpioDevOffset, kCpioDevWidth, st.dev & kSixDigitMask);
    header.Put(kCpioInoOffset, kCpioInoWidth, st.ino & kSixDigitMask);
    header.Put(kCpioModeOffset, kCpioModeWidth, mode & kSixDigitMask);
    header.Put(kCpioUidOffset, kCpioUidWidth, static_cast<uint32_t>(st.uid));
    header.Put(kCpioGidOffset, kCpioGidWidth, static_cast<uint32_t>(st.gid));
    header.Put(kCpioNlinkOffset, kCpioNlinkWidth, static_cast<uint32_t>(st.nlink));
    header.Put(kCpioRdevOffset, kCpioRdevWidth, st.rdev & kSixDigitMask);
    header.Put(kCpioMtimeOffset, kCpioMtimeWidth, static_cast<uint64_t>(st.mtime));
    header.Put(kCpioNamesizeOffset, kCpioNamesizeWidth, namesize);
    header.Put(kCpioFilesizeOffset, kCpioFilesizeWidth, static_cast<uint64_t>(size));
    out = header.Text();
    out += entry.name;
    out += '\0';
    if (symlink)
        out += entry.link;
    return CpioBuildResult::Ok;
}

// The entry keeps its default kind, File, so st.size goes into the header whatever type the mode
// has.
CpioBuildResult BuildCpioHeader(const std::string& name, const MemberStat& st, std::string& out)
{
    MemberEntry entry;
    entry.name = name;
    entry.stat = st;
    return BuildCpioEntry(entry, out);
}

const std::string& CpioTrailer()
{
    // Built on the first call and shared afterwards. The name size is 11, written 000013; 76
    // header bytes, 10 of name and the NUL make 87.
    static const std::string trailer = [] {
        HeaderBuilder header;
        header.Put(kCpioNamesizeOffset, kCpioNamesizeWidth, kCpioTrailerName.size() + 1);
        return header.Text() + std::string(kCpioTrailerName) + '\0';
    }();
    return trailer;
}

}  // namespace ostrel
