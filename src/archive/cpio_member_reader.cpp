// The cpio member reader, for the portable and the new ASCII form.

#include <algorithm>
#include <array>
#include <vector>

#include "archive/cpio_header.h"
#include "archive/member_reader.h"

namespace ostrel {

std::optional<CpioHeader> CpioMemberReader::ParseHeader(std::span<const unsigned char> bytes) const
{
    if (m_form == CpioForm::Newc)
        return ReadNewcHeader(bytes.first<kNewcHeaderSize>());
    // Every header carries the magic; one without it means the previous
    // member's sizes were wrong and everything after would be read askew.
    if (!std::equal(kCpioMagic.begin(), kCpioMagic.end(), bytes.begin()))
        return std::nullopt;
    return ReadCpioHeader(bytes.first<kCpioHeaderSize>());
}

ReadOutcome CpioMemberReader::ReadHeader(ArchiveMember& member, int64_t& padding)
{
    const bool newc = m_form == CpioForm::Newc;
    const size_t headerSize = newc ? kNewcHeaderSize : kCpioHeaderSize;
    const int64_t alignment = newc ? kNewcAlignment : 1;
    std::array<unsigned char, kNewcHeaderSize> bytes;
    if (const ReadOutcome read = ReadHeaderBytes(bytes.data(), headerSize); read != ReadOutcome::Member)
        return read;
    const auto header = ParseHeader(bytes);
    if (!header || !CpioSizesSound(*header) || header->namesize > kMaxExtensionSize)
        return ReadOutcome::Corrupt;
    // Nothing is allocated for a name that the file cannot hold.
    if (header->namesize > BytesLeft()) {
        Stream().Skip(BytesLeft());
        return CutAt(CutPlace::Name);
    }
    std::vector<unsigned char> name(static_cast<size_t>(header->namesize));
    if (const ReadOutcome read = ReadExactly(name.data(), name.size(), CutPlace::Name);
        read != ReadOutcome::Member)
        return read;
    const int64_t namePadding =
        PaddingTo(static_cast<int64_t>(headerSize) + header->namesize, alignment);
    if (const ReadOutcome passed = SkipBytes(namePadding, CutPlace::Name); passed != ReadOutcome::Member)
        return passed;
    member.name = CpioMemberName(name);
    if (member.name == kCpioTrailerName)
        return ReadOutcome::End;
    member.stat = header->stat;
    member.dataSize = header->filesize;
    // GNU cpio and bsdtar sum a regular file's data only; for a link, whose
    // data is its target, the field holds no sum of it.
    if (header->hasChecksum && (member.stat.mode & kModeTypeMask) == kModeRegular)
        member.dataChecksum = header->checksum;
    padding = PaddingTo(header->filesize, alignment);
    return ReadOutcome::Member;
}

}  // namespace ostrel
