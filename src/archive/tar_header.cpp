#include "archive/tar_header.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "archive/number_field.h"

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
    const size_t slash = name.rfind('/', std::min(name.size() - 1, kTarPrefixWidth));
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

template <typename Byte>
int64_t SumWithBlankChecksum(const TarRecord& record, size_t count)
{
    // All bytes first, then the checksum field swapped for blanks: a loop
    // without a test per byte, which every listed header pays for.
    int64_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<Byte>(record[i]);
    for (size_t i = kTarChksumOffset; i < kTarChksumOffset + kTarChksumWidth; ++i)
        sum += ' ' - static_cast<Byte>(record[i]);
    return sum;
}

}  // namespace

std::string TarMemberName(const TarRecord& record)
{
    const std::string name = TextAt(record, kTarNameOffset, kTarNameWidth);
    if (record[kTarPrefixOffset] == 0 || TarHasGnuMagic(record))
        return name;
    return TextAt(record, kTarPrefixOffset, kTarPrefixWidth) + "/" + name;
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
    st.uid = static_cast<int32_t>(uid.value_or(0));
    st.gid = static_cast<int32_t>(gid.value_or(0));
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

uint32_t TarHeaderSum(const TarRecord& record)
{
    return static_cast<uint32_t>(SumWithBlankChecksum<unsigned char>(record, kTarChecksummedBytes));
}

bool TarChecksumOk(const TarRecord& record)
{
    const int64_t stored = NumberAt(record, kTarChksumOffset, kTarChksumWidth);
    return stored == TarHeaderSum(record)
        || stored == SumWithBlankChecksum<unsigned char>(record, kTarRecordSize)
        || stored == SumWithBlankChecksum<signed char>(record, kTarRecordSize);
}

TarBuildResult BuildTarHeader(const std::string& name, const MemberStat& st, bool ustar,
                              TarRecord& out)
{
    TarRecord record{};
    if (const TarBuildResult named = PutName(record, name, ustar); named != TarBuildResult::Ok)
        return named;
    if (!FitsOctalDigits(st.size, kLongDigits) || !FitsOctalDigits(st.mtime, kLongDigits))
        return TarBuildResult::FieldTooWide;

    PutNumber(record, kTarModeOffset, kShortDigits, st.mode & 0777);
    PutNumber(record, kTarUidOffset, kShortDigits, 0);
    PutNumber(record, kTarGidOffset, kShortDigits, 0);
    PutNumber(record, kTarSizeOffset, kLongDigits, static_cast<uint64_t>(st.size));
    PutNumber(record, kTarMtimeOffset, kLongDigits, static_cast<uint64_t>(st.mtime));
    record[kTarTypeflagOffset] = kTarTypeRegular;
    if (ustar) {
        PutText(record, kTarMagicOffset, kUstarMagic);
        PutText(record, kTarVersionOffset, kUstarVersion);
        PutNumber(record, kTarDevmajorOffset, kShortDigits, 0);
        PutNumber(record, kTarDevminorOffset, kShortDigits, 0);
    }
    // The sum counts the checksum field as blanks; 500 bytes of 255 fit six digits.
    PutNumber(record, kTarChksumOffset, kShortDigits, TarHeaderSum(record));
    out = record;
    return TarBuildResult::Ok;
}

}  // namespace ostrel
