#include "archive/member_reader.h"

#include <algorithm>
#include <array>
#include <vector>

#include "archive/cpio_header.h"
#include "archive/tar_header.h"

namespace ostrel {

ReadOutcome MemberReader::Next(ArchiveMember& member)
{
    if (const ReadOutcome passed = SkipRest(); passed != ReadOutcome::Member)
        return passed;
    member = ArchiveMember{};
    int64_t padding = 0;
    const ReadOutcome outcome = ReadHeader(member, padding);
    if (outcome == ReadOutcome::Member || outcome == ReadOutcome::BadChecksum) {
        member.dataStart = m_stream.Tell();
        m_dataLeft = member.dataSize;
        m_padding = padding;
    }
    return outcome;
}

ReadOutcome MemberReader::ReadData(void* buffer, size_t count, size_t& got)
{
    const auto take = static_cast<size_t>(std::min<int64_t>(m_dataLeft, count));
    got = take == 0 ? 0 : m_stream.Read(buffer, take);
    m_dataLeft -= static_cast<int64_t>(got);
    if (got == take)
        return ReadOutcome::Member;
    return m_stream.ReadFailed() ? ReadOutcome::ReadError : CutAt(CutPlace::Data);
}

ReadOutcome MemberReader::SkipRest()
{
    const int64_t data = m_dataLeft, padding = m_padding;
    m_dataLeft = m_padding = 0;
    // Compared one part at a time, so no claimed size can overflow the sum.
    if (data > BytesLeft() || padding > BytesLeft() - data) {
        m_stream.Skip(BytesLeft());
        return CutAt(CutPlace::Data);
    }
    m_stream.Skip(data + padding);
    return ReadOutcome::Member;
}

ReadOutcome MemberReader::ReadExactly(void* buffer, size_t count, CutPlace place)
{
    if (m_stream.Read(buffer, count) == count)
        return ReadOutcome::Member;
    return m_stream.ReadFailed() ? ReadOutcome::ReadError : CutAt(place);
}

ReadOutcome MemberReader::ReadHeaderBytes(void* buffer, size_t count)
{
    const size_t got = m_stream.Read(buffer, count);
    if (got == count)
        return ReadOutcome::Member;
    if (m_stream.ReadFailed())
        return ReadOutcome::ReadError;
    return got == 0 ? ReadOutcome::EndOfFile : CutAt(CutPlace::Header);
}

ReadOutcome MemberReader::CutAt(CutPlace place)
{
    m_cut = place;
    return ReadOutcome::CutShort;
}

int64_t MemberReader::BytesLeft() const
{
    return std::max<int64_t>(0, m_stream.Length() - m_stream.Tell());
}

ReadOutcome TarMemberReader::ReadHeader(ArchiveMember& member, int64_t& padding)
{
    TarRecord record;
    if (const ReadOutcome read = ReadHeaderBytes(record.data(), record.size());
        read != ReadOutcome::Member)
        return read;
    if (TarIsEndRecord(record))
        return ReadOutcome::End;
    member.stat = TarMemberStat(record);
    // A negative size would step backwards and never end.
    if (member.stat.size < 0)
        return ReadOutcome::Corrupt;
    member.name = TarMemberName(record);
    member.typeFlag = TarTypeFlag(record);
    // Members of every type take their data records.
    member.dataSize = member.stat.size;
    padding = (kTarRecordSize - member.dataSize % kTarRecordSize) % kTarRecordSize;
    return TarChecksumOk(record) ? ReadOutcome::Member : ReadOutcome::BadChecksum;
}

ReadOutcome CpioMemberReader::ReadHeader(ArchiveMember& member, int64_t& padding)
{
    std::array<unsigned char, kCpioHeaderSize> bytes;
    if (const ReadOutcome read = ReadHeaderBytes(bytes.data(), bytes.size());
        read != ReadOutcome::Member)
        return read;
    // Every header carries the magic; one without it means the previous
    // member's sizes were wrong and everything after would be read askew.
    if (!std::equal(kCpioMagic.begin(), kCpioMagic.end(), bytes.begin()))
        return ReadOutcome::Corrupt;
    const CpioHeader header = ReadCpioHeader(bytes);
    if (!CpioSizesSound(header))
        return ReadOutcome::Corrupt;
    // Nothing is allocated for a name that the file cannot hold.
    if (header.namesize > BytesLeft()) {
        Stream().Skip(BytesLeft());
        return CutAt(CutPlace::Name);
    }
    std::vector<unsigned char> name(static_cast<size_t>(header.namesize));
    if (const ReadOutcome read = ReadExactly(name.data(), name.size(), CutPlace::Name);
        read != ReadOutcome::Member)
        return read;
    member.name = CpioMemberName(name);
    if (member.name == kCpioTrailerName)
        return ReadOutcome::End;
    member.stat = header.stat;
    member.dataSize = header.filesize;
    padding = 0;
    return ReadOutcome::Member;
}

}  // namespace ostrel
