/*
 * Walks an archive stream one member at a time, leaving the header's layout to ReadHeader. Next
 * passes what remains of the current member, reads a header and records its data and padding
 * sizes; ReadData and SkipRest then use up those counts, so a caller may leave a member half read
 * and still reach the next header. A cut, corrupt or unreadable stream ends the walk for good, and
 * later steps return that same outcome.
 */
#include "archive/member_reader.h"

#include <algorithm>
#include <limits>

namespace ostrel {

namespace {

// The sum wraps modulo 2^32, as the 32-bit checksum it is compared with requires.
uint32_t AddBytes(uint32_t sum, const void* data, size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return sum;
}

}  // namespace

// The one place that makes an ending outcome stick: every public step runs
// through it, and nothing after such an outcome touches the stream.
template <class Step>
ReadOutcome MemberReader::UnlessFailed(Step step)
{
    if (m_failed)
        return *m_failed;
    const ReadOutcome outcome = step();
    // BadChecksum, End and EndOfFile do not stick: after a bad checksum the sizes still serve to
    // find the next member.
    if (outcome == ReadOutcome::CutShort || outcome == ReadOutcome::Corrupt
        || outcome == ReadOutcome::ReadError)
        m_failed = outcome;
    return outcome;
}

ReadOutcome MemberReader::Next(ArchiveMember& member)
{
    return UnlessFailed([&] {
        if (const ReadOutcome skipped = SkipDataAndPadding(); skipped != ReadOutcome::Member)
            return skipped;
        // The name's room is kept: a listing reads millions of headers.
        std::string name = std::move(member.name);
        name.clear();
        // Every field is reset because ReadHeader may set some only when present, as the cpio
        // reader does with dataChecksum; an old value would otherwise pass to the next member.
        member = ArchiveMember{};
        member.name = std::move(name);
        int64_t padding = 0;
        const ReadOutcome outcome = ReadHeader(member, padding);
        // A member with a bad header checksum gets its counts too, so its data can be read or
        // skipped. After other outcomes both counts stay at the zero that the skip left.
        if (outcome == ReadOutcome::Member || outcome == ReadOutcome::BadChecksum) {
            member.dataStart = m_stream.Tell();
            m_dataLeft = member.dataSize;
            m_padding = padding;
            m_dataCheck = member.dataChecksum;
            m_dataSum = 0;
        }
        return outcome;
    });
}

ReadOutcome MemberReader::Next(ArchiveMember& member, int64_t& start)
{
    // Skipping first puts `start` at the member's header and not at leftover data. The skip inside
    // the other Next then finds nothing to pass.
    const ReadOutcome passed = SkipRest();
    start = m_stream.Tell();
    return passed == ReadOutcome::Member ? Next(member) : passed;
}

ReadOutcome MemberReader::ReadData(void* buffer, size_t count, size_t& got)
{
    got = 0;
    return UnlessFailed([&] {
        const auto take = static_cast<size_t>(std::min<int64_t>(m_dataLeft, count));
        got = take == 0 ? 0 : m_stream.Read(buffer, take);
        m_dataLeft -= static_cast<int64_t>(got);
        if (m_dataCheck)
            m_dataSum = AddBytes(m_dataSum, buffer, got);
        if (got != take)
            return ShortRead(CutPlace::Data);
        // The sum is compared only on a read that finds no data left, so a caller must read until
        // `got` is 0. With 10 bytes and a buffer of 8, the reads give 8, 2 and 0, and the third
        // can return BadChecksum, once.
        if (take == 0 && count > 0 && m_dataCheck) {
            const bool matches = *m_dataCheck == m_dataSum;
            m_dataCheck.reset();
            if (!matches)
                return ReadOutcome::BadChecksum;
        }
        return ReadOutcome::Member;
    });
}

ReadOutcome MemberReader::SkipRest()
{
    return UnlessFailed([this] { return SkipDataAndPadding(); });
}

ReadOutcome MemberReader::PassTo(int64_t position)
{
    return UnlessFailed([&] {
        // A position already passed is no error: nothing moves, and the current member's counts
        // stay as they are.
        if (position < m_stream.Tell())
            return ReadOutcome::Member;
        m_dataLeft = m_padding = 0;
        m_dataCheck.reset();
        return SkipBytes(position - m_stream.Tell(), CutPlace::Data);
    });
}

ReadOutcome MemberReader::SkipDataAndPadding()
{
    const int64_t data = m_dataLeft, padding = m_padding;
    // Cleared before the skip so that the same bytes are never passed twice. The checksum goes as
    // well, since a member not read to its end has no full sum.
    m_dataLeft = m_padding = 0;
    m_dataCheck.reset();
    // Compared one part at a time, so no claimed size can overflow the sum.
    if (data > BytesLeft() || padding > BytesLeft() - data) {
        // With 100 bytes left, 90 of data and 20 of padding are cut short, as 20 exceeds the
        // remaining 10. The stream still moves to its end.
        m_stream.Skip(BytesLeft());
        return CutAt(CutPlace::Data);
    }
    return SkipBytes(data + padding, CutPlace::Data);
}

ReadOutcome MemberReader::ReadExactly(void* buffer, size_t count, CutPlace place)
{
    if (m_stream.Read(buffer, count) == count)
        return ReadOutcome::Member;
    return ShortRead(place);
}

ReadOutcome MemberReader::ReadHeaderBytes(void* buffer, size_t count)
{
    const size_t got = m_stream.Read(buffer, count);
    if (got == count)
        return ReadOutcome::Member;
    // A read error or corrupt data outranks the end of the file, even when no byte was read. Some
    // bytes but too few are a cut header.
    const ReadOutcome why = ShortRead(CutPlace::Header);
    // Compressed data that ends before its end mark is cut, wherever.
    const bool ended = got == 0 && !m_stream.DataCutShort();
    return why == ReadOutcome::CutShort && ended ? ReadOutcome::EndOfFile : why;
}

ReadOutcome MemberReader::SkipBytes(int64_t count, CutPlace place)
{
    if (count > BytesLeft()) {
        m_stream.Skip(BytesLeft());
        return CutAt(place);
    }
    return m_stream.Skip(count) == count ? ReadOutcome::Member : ShortRead(place);
}

ReadOutcome MemberReader::ShortRead(CutPlace place)
{
    if (m_stream.ReadFailed())
        return ReadOutcome::ReadError;
    // A compressed file cut short is cut short as a plain one is.
    if (m_stream.DataCorrupt() && !m_stream.DataCutShort())
        return ReadOutcome::Corrupt;
    return CutAt(place);
}

ReadOutcome MemberReader::CutAt(CutPlace place)
{
    m_cut = place;
    return ReadOutcome::CutShort;
}

int64_t MemberReader::BytesLeft() const
{
    // With no known length, size checks against this limit pass, and a cut shows only when a read
    // or skip falls short.
    if (m_stream.Length() == ArchiveStream::kUnknownLength)
        return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(0, m_stream.Length() - m_stream.Tell());
}

int64_t MemberReader::PaddingTo(int64_t size, int64_t alignment)
{
    // The outer remainder turns a full step into none: for alignment 4, size 121 gives 3 and size
    // 120 gives 0, not 4. Alignment 1 always gives 0.
    return (alignment - size % alignment) % alignment;
}

}  // namespace ostrel
