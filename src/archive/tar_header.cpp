#include "archive/tar_header.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "archive/number_field.h"
#include "archive/pax_header.h"
#include "archive/shown_name.h"
#include "archive/tar_extensions.h"

namespace ostrel {

namespace {

// Digits written into the 8-byte and the 12-byte number fields; a blank
// follows them.
constexpr size_t kShortDigits = 6;
constexpr size_t kLongDigits = 11;

constexpr std::string_view kUstarMagic{"ustar\0", 6};
// The magic and version of GNU tar's own headers.
constexpr std::string_view kGnuMagic{"ustar  \0", 8};
// The letters of the magic, without the NUL that ustar writes after them.
constexpr size_t kUstarMagicLetters = 5;
constexpr std::string_view kUstarVersion = "00";

std::span<const unsigned char> Field(const TarRecord& record, size_t offset, size_t width)
{
    return std::span<const unsigned char>(record).subspan(offset, width);
}

int64_t NumberAt(const TarRecord& record, size_t offset, size_t width)
{
    return ReadOctalField(Field(record, offset, width));
}

std::optional<int64_t> WideNumberAt(const TarRecord& record, size_t offset, size_t width)
{
    return ReadTarNumber(Field(record, offset, width));
}

// The text of a field up to its first NUL.
std::string TextAt(const TarRecord& record, size_t offset, size_t width)
{
    const auto field = Field(record, offset, width);
    const auto end = std::find(field.begin(), field.end(), 0);
    return std::string(field.begin(), end);
}

void PutText(TarRecord& record, size_t offset, std::string_view text)
{
    std::memcpy(record.data() + offset, text.data(), text.size());
}

// Octal digits and a blank; callers have checked that the value fits.
void PutNumber(TarRecord& record, size_t offset, size_t digits, uint64_t value)
{
    FormatOctalField(value, std::span<unsigned char>(record).subspan(offset, digits));
    record[offset + digits] = ' ';
}

// Puts the name into the name field, or a long ustar name into prefix and
// name split at a "/". A part that does not fit is never cut: that would
// store another name than the file's.
TarBuildResult PutName(TarRecord& record, const std::string& name, bool ustar)
{
    if (name.empty())
        return TarBuildResult::NameCannotSplit;
    if (name.size() <= kTarNameWidth) {
        PutText(record, kTarNameOffset, name);
        return TarBuildResult::Ok;
    }
    if (!ustar)
        return TarBuildResult::NameTooLong;
    // A directory's final "/" stays with the last part.
    const size_t last = name.size() - (name.back() == '/' ? 2 : 1);
    const size_t slash = name.rfind('/', std::min(last, kTarPrefixWidth));
    if (slash == std::string::npos || slash == 0)
        return TarBuildResult::NameCannotSplit;
    const std::string_view whole(name);
    const std::string_view rest = whole.substr(slash + 1);
    if (rest.empty() || rest.size() > kTarNameWidth)
        return TarBuildResult::NameCannotSplit;
    PutText(record, kTarPrefixOffset, whole.substr(0, slash));
    PutText(record, kTarNameOffset, rest);
    return TarBuildResult::Ok;
}

// The sum of the record's bytes from `from` up to `to`, eight at a time in
// 16-bit lanes: the compiler's -O2 leaves a byte loop unvectorised, and
// every listed header pays for this sum. A record of 255s fills a lane to
// 64 * 2 * 255, which fits.
uint32_t UnsignedSum(const TarRecord& record, size_t from, size_t to)
{
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    uint64_t lanes = 0;
    size_t i = from;
    for (; i + 8 <= to; i += 8) {
        uint64_t word;
        std::memcpy(&word, record.data() + i, sizeof word);
        lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
    }
    uint32_t sum = static_cast<uint32_t>((lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) +
                                         ((lanes >> 32) & 0xFFFF) + (lanes >> 48));
    for (; i < to; ++i)
        sum += record[i];
    return sum;
}

uint32_t SumWithBlankChecksum(const TarRecord& record)
{
    uint32_t sum = UnsignedSum(record, 0, kTarChecksummedBytes);
    for (size_t i = kTarChksumOffset; i < kTarChksumOffset + kTarChksumWidth; ++i)
        sum += ' ' - record[i];
    return sum;
}

// How many bytes outside the checksum field read negative as signed chars.
int32_t HighBytes(const TarRecord& record)
{
    int32_t count = 0;
    for (size_t i = 0; i < kTarRecordSize; ++i)
        count += record[i] >> 7;
    for (size_t i = kTarChksumOffset; i < kTarChksumOffset + kTarChksumWidth; ++i)
        count -= record[i] >> 7;
    return count;
}

}  // namespace

std::string TarMemberName(const TarRecord& record)
{
    std::string name;
    TarMemberName(record, name);
    return name;
}

void TarMemberName(const TarRecord& record, std::string& name)
{
    const auto text = [&](size_t offset, size_t width) {
        const auto field = Field(record, offset, width);
        return std::string_view(reinterpret_cast<const char*>(field.data()),
                                std::find(field.begin(), field.end(), 0) - field.begin());
    };
    name.clear();
    if (record[kTarPrefixOffset] != 0 && !TarHasGnuMagic(record))
        name.append(text(kTarPrefixOffset, kTarPrefixWidth)).append("/");
    name.append(text(kTarNameOffset, kTarNameWidth));
}

std::string TarTextField(const TarRecord& record, size_t offset, size_t width)
{
    return TextAt(record, offset, width);
}

MemberStat TarMemberStat(const TarRecord& record)
{
    MemberStat st;
    // The mode keeps the 16 bits of file type and permissions.
    st.mode = static_cast<uint32_t>(NumberAt(record, kTarModeOffset, kTarModeWidth)) & 0177777;
    const auto uid = WideNumberAt(record, kTarUidOffset, kTarUidWidth);
    const auto gid = WideNumberAt(record, kTarGidOffset, kTarGidWidth);
    const auto size = WideNumberAt(record, kTarSizeOffset, kTarSizeWidth);
    const auto mtime = WideNumberAt(record, kTarMtimeOffset, kTarMtimeWidth);
    // A user or group number outside what Linux ids hold (base-256 can) is
    // held at the largest, which is no one's, never root's; extraction says
    // it is out of range.
    st.uid = ClampedId(uid.value_or(0));
    st.gid = ClampedId(gid.value_or(0));
    st.size = uid && gid && size && mtime ? *size : -1;
    st.mtime = mtime.value_or(0);
    st.atime = st.mtime;
    st.ctime = st.mtime;
    st.nlink = 1;
    return st;
}

bool TarIsEndRecord(const TarRecord& record)
{
    return record[0] == 0 && !TarChecksumOk(record);
}

bool TarHasUstarMagic(const TarRecord& record)
{
    const auto magic = Field(record, kTarMagicOffset, kUstarMagicLetters);
    return std::equal(magic.begin(), magic.end(), kUstarMagic.begin());
}

bool TarHasGnuMagic(const TarRecord& record)
{
    const auto magic = Field(record, kTarMagicOffset, kGnuMagic.size());
    return std::equal(magic.begin(), magic.end(), kGnuMagic.begin());
}

bool TarHasNoMagic(const TarRecord& record)
{
    const auto magic = Field(record, kTarMagicOffset, kUstarMagicLetters);
    return std::all_of(magic.begin(), magic.end(), [](unsigned char c) { return c == 0; });
}

int64_t TarDataRecords(int64_t size)
{
    if (size <= 0)
        return 0;
    // Written so that no size near the limit can overflow.
    return size / kTarRecordSize + (size % kTarRecordSize != 0 ? 1 : 0);
}

char TarTypeFlag(const TarRecord& record)
{
    return static_cast<char>(record[kTarTypeflagOffset]);
}

bool TarIsHeaderOnly(char typeFlag)
{
    return typeFlag >= kTarTypeHardLink && typeFlag <= kTarTypeFifo;
}

bool TarIsRegularFile(const TarRecord& record)
{
    const char flag = TarTypeFlag(record);
    return flag == kTarTypeRegular || flag == 0;
}

bool TarIsDirectory(const TarRecord& record, bool ustar)
{
    if (ustar)
        return TarTypeFlag(record) == kTarTypeDirectory;
    const std::string name = TarMemberName(record);
    return !name.empty() && name.back() == '/';
}

uint32_t TarHeaderSum(const TarRecord& record) { return SumWithBlankChecksum(record); }

bool TarChecksumOk(const TarRecord& record)
{
    // The sum of bytes 0-499 first, the one this program writes; the sums
    // of all 512 bytes, unsigned and signed, follow from it.
    const int64_t stored = NumberAt(record, kTarChksumOffset, kTarChksumWidth);
    const uint32_t header = SumWithBlankChecksum(record);
    if (stored == header)
        return true;
    const uint32_t whole = header + UnsignedSum(record, kTarChecksummedBytes, kTarRecordSize);
    return stored == whole || stored == int64_t{whole} - 256 * int64_t{HighBytes(record)};
}

namespace {

// Digits of an owner or group field that ends in a NUL instead of a blank,
// as GNU tar writes numbers of seven digits.
constexpr size_t kOwnerDigits = 7;

// The fields of one member's ustar header and the pax records of what they
// cannot hold.
class TarEntryBuilder {
public:
    TarEntryBuilder(const MemberEntry& entry, TarForm form) : m_entry(entry), m_form(form) {}

    TarBuildResult Build(std::string& out)
    {
        if (m_form == TarForm::Gnu)
            return BuildGnu(out);
        TarBuildResult result = PutTheName();
        if (result == TarBuildResult::Ok)
            result = PutLink();
        if (result == TarBuildResult::Ok)
            result = PutNumbers();
        if (result == TarBuildResult::Ok)
            result = PutType();
        if (result != TarBuildResult::Ok)
            return result;
        if (m_form != TarForm::OldTar) {
            PutText(m_record, kTarMagicOffset, kUstarMagic);
            PutText(m_record, kTarVersionOffset, kUstarVersion);
            PutNumber(m_record, kTarDevmajorOffset, kShortDigits, 0);
            PutNumber(m_record, kTarDevminorOffset, kShortDigits, 0);
            PutOwnerName(kTarUnameOffset, "uname", m_entry.uname);
            PutOwnerName(kTarGnameOffset, "gname", m_entry.gname);
        }
        out.clear();
        if (!m_pax.empty())
            out = ExtendedHeader();
        Seal(m_record);
        out.append(m_record.begin(), m_record.end());
        return TarBuildResult::Ok;
    }

private:
    bool Pax() const { return m_form == TarForm::Pax; }
    bool Linked() const { return m_entry.kind == EntryKind::Symlink || m_entry.kind == EntryKind::HardLink; }
    bool Sparse() const { return Pax() && m_entry.kind == EntryKind::File && !m_entry.sparse.empty(); }

    std::string StoredName() const
    {
        return m_entry.kind == EntryKind::Directory ? m_entry.name + "/" : m_entry.name;
    }

    // A name as a record holds it; bytes that are not UTF-8 are declared
    // raw, or readers that convert names refuse them.
    void AddText(std::string_view keyword, const std::string& value)
    {
        m_binary = m_binary || !IsValidUtf8(value);
        m_pax += PaxRecord(keyword, value);
    }

    // GNU sparse format 1.0: the header holds a stand-in name, the records
    // the real one and size, and the data begins with the map.
    TarBuildResult PutSparseName()
    {
        const std::string& name = m_entry.name;
        if (name.empty())
            return TarBuildResult::NameCannotSplit;
        m_pax += PaxRecord("GNU.sparse.major", "1");
        m_pax += PaxRecord("GNU.sparse.minor", "0");
        AddText("GNU.sparse.name", name);
        m_pax += PaxRecord("GNU.sparse.realsize", std::to_string(m_entry.stat.size));
        const std::string standIn = SparseStandInName(name);
        if (PutName(m_record, standIn, true) != TarBuildResult::Ok)
            PutText(m_record, kTarNameOffset, std::string_view(standIn).substr(0, kTarNameWidth));
        return TarBuildResult::Ok;
    }

    TarBuildResult PutTheName()
    {
        if (Sparse())
            return PutSparseName();
        const std::string name = StoredName();
        const TarBuildResult named = PutName(m_record, name, m_form != TarForm::OldTar);
        if (named == TarBuildResult::Ok || !Pax() || name.empty())
            return named;
        // The whole name goes into a record; the header holds its start.
        AddText("path", name);
        PutText(m_record, kTarNameOffset, std::string_view(name).substr(0, kTarNameWidth));
        return TarBuildResult::Ok;
    }

    TarBuildResult PutLink()
    {
        if (!Linked())
            return TarBuildResult::Ok;
        const std::string& link = m_entry.link;
        if (link.size() <= kTarLinknameWidth) {
            PutText(m_record, kTarLinknameOffset, link);
            return TarBuildResult::Ok;
        }
        if (!Pax())
            return TarBuildResult::LinkTooLong;
        AddText("linkpath", link);
        PutText(m_record, kTarLinknameOffset, std::string_view(link).substr(0, kTarLinknameWidth));
        return TarBuildResult::Ok;
    }

    // A number that does not fit its field goes into a record as a decimal,
    // with zeros in the field; outside pax it leaves the member out.
    bool PutWide(size_t offset, size_t digits, std::string_view keyword, int64_t value)
    {
        if (FitsOctalDigits(value, digits)) {
            PutNumber(m_record, offset, digits, static_cast<uint64_t>(value));
            return true;
        }
        if (!Pax())
            return false;
        m_pax += PaxRecord(keyword, std::to_string(value));
        PutNumber(m_record, offset, digits, 0);
        return true;
    }

    bool PutOwner(size_t offset, std::string_view keyword, int64_t value)
    {
        if (FitsOctalDigits(value, kShortDigits)) {
            PutNumber(m_record, offset, kShortDigits, static_cast<uint64_t>(value));
            return true;
        }
        if (FitsOctalDigits(value, kOwnerDigits)) {
            FormatOctalField(static_cast<uint64_t>(value),
                             std::span<unsigned char>(m_record).subspan(offset, kOwnerDigits));
            return true;
        }
        return PutWide(offset, kShortDigits, keyword, value);
    }

    TarBuildResult PutNumbers()
    {
        const MemberStat& st = m_entry.stat;
        const int64_t size = Sparse() ? SparseStoredSize(m_entry.sparse)
                           : m_entry.kind == EntryKind::File ? st.size : 0;
        if (!PutWide(kTarSizeOffset, kLongDigits, "size", size) || !PutMtime())
            return TarBuildResult::FieldTooWide;
        if (!PutOwner(kTarUidOffset, "uid", static_cast<uint32_t>(st.uid)) ||
            !PutOwner(kTarGidOffset, "gid", static_cast<uint32_t>(st.gid)))
            return TarBuildResult::OwnerTooWide;
        PutNumber(m_record, kTarModeOffset, kShortDigits, st.mode & 07777);
        return TarBuildResult::Ok;
    }

    // A fraction of a second goes into a record too, so that a reader
    // restores the time the file has.
    bool PutMtime()
    {
        const MemberStat& st = m_entry.stat;
        if (!Pax() || st.mtimeNsec == 0)
            return PutWide(kTarMtimeOffset, kLongDigits, "mtime", st.mtime);
        m_pax += PaxRecord("mtime", PaxTime(st.mtime, st.mtimeNsec));
        const bool fits = FitsOctalDigits(st.mtime, kLongDigits);
        PutNumber(m_record, kTarMtimeOffset, kLongDigits, fits ? static_cast<uint64_t>(st.mtime) : 0);
        return true;
    }

    TarBuildResult PutType()
    {
        char flag = kTarTypeRegular;
        switch (m_entry.kind) {
        case EntryKind::File: break;
        case EntryKind::Directory: flag = kTarTypeDirectory; break;
        case EntryKind::Symlink: flag = kTarTypeSymlink; break;
        case EntryKind::HardLink: flag = kTarTypeHardLink; break;
        case EntryKind::Fifo:
            if (m_form == TarForm::OldTar)
                return TarBuildResult::KindNotHeld;
            flag = kTarTypeFifo;
            break;
        }
        m_record[kTarTypeflagOffset] = static_cast<unsigned char>(flag);
        return TarBuildResult::Ok;
    }

    // A name longer than its field is not cut, which would name another
    // user: pax takes it whole, ustar leaves the field empty.
    void PutOwnerName(size_t offset, std::string_view keyword, const std::string& name)
    {
        if (name.size() <= kTarUnameWidth)
            PutText(m_record, offset, name);
        else if (Pax())
            AddText(keyword, name);
    }

    // The 'x' header and its records, filled up to whole records.
    std::string ExtendedHeader() const
    {
        const std::string records = (m_binary ? PaxRecord("hdrcharset", "BINARY") : "") + m_pax;
        TarRecord header{};
        PutText(header, kTarNameOffset, PaxHeaderName(StoredName()));
        PutNumber(header, kTarModeOffset, kShortDigits, 0644);
        PutNumber(header, kTarUidOffset, kShortDigits, 0);
        PutNumber(header, kTarGidOffset, kShortDigits, 0);
        PutNumber(header, kTarSizeOffset, kLongDigits, records.size());
        const int64_t mtime = m_entry.stat.mtime;
        PutNumber(header, kTarMtimeOffset, kLongDigits,
                  FitsOctalDigits(mtime, kLongDigits) ? static_cast<uint64_t>(mtime) : 0);
        header[kTarTypeflagOffset] = 'x';
        PutText(header, kTarMagicOffset, kUstarMagic);
        PutText(header, kTarVersionOffset, kUstarVersion);
        PutNumber(header, kTarDevmajorOffset, kShortDigits, 0);
        PutNumber(header, kTarDevminorOffset, kShortDigits, 0);
        Seal(header);
        std::string bytes(header.begin(), header.end());
        bytes += records;
        return Padded(std::move(bytes));
    }

    // ---- GNU tar's own form ----

    // Numbers as GNU tar writes them: octal digits and a NUL, or base-256
    // for what the digits cannot hold.
    static void PutGnuNumber(TarRecord& record, size_t offset, size_t width, int64_t value)
    {
        if (FitsOctalDigits(value, width - 1)) {
            FormatOctalField(static_cast<uint64_t>(value),
                             std::span<unsigned char>(record).subspan(offset, width - 1));
            record[offset + width - 1] = 0;
            return;
        }
        uint64_t bits = static_cast<uint64_t>(value);
        for (size_t i = width; i-- > 0; bits = static_cast<uint64_t>(static_cast<int64_t>(bits) >> 8))
            record[offset + i] = static_cast<unsigned char>(bits & 0xFF);
        record[offset] |= 0x80;
    }

    static void SealGnu(TarRecord& record)
    {
        Seal(record);
        record[kTarChksumOffset + kShortDigits] = 0;
        record[kTarChksumOffset + kShortDigits + 1] = ' ';
    }

    // The "././@LongLink" record and its data that carry a name or link
    // target longer than its field, NUL included.
    static std::string GnuLongRecord(char type, const std::string& text)
    {
        TarRecord header{};
        PutText(header, kTarNameOffset, "././@LongLink");
        PutGnuNumber(header, kTarModeOffset, kTarModeWidth, 0644);
        PutGnuNumber(header, kTarUidOffset, kTarUidWidth, 0);
        PutGnuNumber(header, kTarGidOffset, kTarGidWidth, 0);
        PutGnuNumber(header, kTarSizeOffset, kTarSizeWidth, static_cast<int64_t>(text.size() + 1));
        PutGnuNumber(header, kTarMtimeOffset, kTarMtimeWidth, 0);
        header[kTarTypeflagOffset] = static_cast<unsigned char>(type);
        PutText(header, kTarMagicOffset, kGnuMagic);
        PutText(header, kTarUnameOffset, "root");
        PutText(header, kTarGnameOffset, "root");
        SealGnu(header);
        std::string bytes(header.begin(), header.end());
        bytes += text;
        bytes += '\0';
        return Padded(std::move(bytes));
    }

    TarBuildResult BuildGnu(std::string& out)
    {
        const std::string name = StoredName();
        if (name.empty())
            return TarBuildResult::NameCannotSplit;
        std::string records;
        if (Linked() && m_entry.link.size() > kTarLinknameWidth)
            records += GnuLongRecord(kTarTypeGnuLongLink, m_entry.link);
        if (name.size() > kTarNameWidth)
            records += GnuLongRecord(kTarTypeGnuLongName, name);
        PutText(m_record, kTarNameOffset, std::string_view(name).substr(0, kTarNameWidth));
        if (Linked())
            PutText(m_record, kTarLinknameOffset, std::string_view(m_entry.link).substr(0, kTarLinknameWidth));
        const MemberStat& st = m_entry.stat;
        PutGnuNumber(m_record, kTarModeOffset, kTarModeWidth, st.mode & 07777);
        PutGnuNumber(m_record, kTarUidOffset, kTarUidWidth, st.uid);
        PutGnuNumber(m_record, kTarGidOffset, kTarGidWidth, st.gid);
        PutGnuNumber(m_record, kTarSizeOffset, kTarSizeWidth, m_entry.kind == EntryKind::File ? st.size : 0);
        PutGnuNumber(m_record, kTarMtimeOffset, kTarMtimeWidth, st.mtime);
        PutType();
        PutText(m_record, kTarMagicOffset, kGnuMagic);
        if (m_entry.uname.size() <= kTarUnameWidth)
            PutText(m_record, kTarUnameOffset, m_entry.uname);
        if (m_entry.gname.size() <= kTarGnameWidth)
            PutText(m_record, kTarGnameOffset, m_entry.gname);
        SealGnu(m_record);
        out = std::move(records);
        out.append(m_record.begin(), m_record.end());
        return TarBuildResult::Ok;
    }

    // Zeros up to the end of the last record.
    static std::string Padded(std::string bytes)
    {
        bytes.append(static_cast<size_t>(TarDataRecords(static_cast<int64_t>(bytes.size()))) *
                         kTarRecordSize - bytes.size(),
                     '\0');
        return bytes;
    }

    // The sum counts the checksum field as blanks; 500 bytes of 255 fit six digits.
    static void Seal(TarRecord& record)
    {
        std::fill_n(record.begin() + kTarChksumOffset, kTarChksumWidth, ' ');
        PutNumber(record, kTarChksumOffset, kShortDigits, TarHeaderSum(record));
        record[kTarChksumOffset + kTarChksumWidth - 1] = 0;
    }

    const MemberEntry& m_entry;
    const TarForm m_form;
    TarRecord m_record{};
    std::string m_pax;
    bool m_binary = false;  // a name among the records is not UTF-8
};

}  // namespace

TarBuildResult BuildTarEntry(const MemberEntry& entry, TarForm form, std::string& out)
{
    return TarEntryBuilder(entry, form).Build(out);
}

TarBuildResult BuildTarHeader(const std::string& name, const MemberStat& st, bool ustar,
                              TarRecord& out)
{
    MemberEntry entry;
    entry.name = name;
    entry.stat = st;
    std::string bytes;
    const TarBuildResult result = BuildTarEntry(entry, ustar ? TarForm::Ustar : TarForm::OldTar, bytes);
    if (result == TarBuildResult::Ok)
        std::copy(bytes.begin(), bytes.end(), out.begin());
    return result;
}

}  // namespace ostrel
