#include "platform/line_store.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace ostrel {

namespace {

// Lengths take seven bits a byte, the high bit saying that more follow.
constexpr size_t kMostLengthBytes = (sizeof(size_t) * 8 + 6) / 7;

char* PutLength(char* out, size_t length)
{
    while (length >= 0x80) {
        *out++ = static_cast<char>((length & 0x7F) | 0x80);
        length >>= 7;
    }
    *out++ = static_cast<char>(length);
    return out;
}

size_t GetLength(const char*& in)
{
    size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*in++);
        length |= static_cast<size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return length;
    }
}

// A run of equal bytes shorter than this costs more as a run than as bytes.
constexpr size_t kShortestRun = 3;

// Where the bytes of `a` and `b` from `at` first differ, or `end`; eight
// bytes at a time, as most of a line is the same as the line before.
size_t SameUpTo(std::string_view a, std::string_view b, size_t at, size_t end)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= end; at += 8) {
            uint64_t x, y;
            std::memcpy(&x, a.data() + at, 8);
            std::memcpy(&y, b.data() + at, 8);
            if (x != y)
                return at + static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
        }
    }
    while (at < end && a[at] == b[at])
        ++at;
    return at;
}

// A record: the line's length, then pairs of a run kept from the line before
// at the same places and a run of new bytes, with those bytes. New bytes go
// on up to the next run of kShortestRun kept ones; one pass finds both.
void EncodeRecord(std::string_view before, std::string_view line, char*& out)
{
    out = PutLength(out, line.size());
    const size_t shared = std::min(before.size(), line.size());
    size_t at = 0;
    while (at < line.size()) {
        const size_t kept = SameUpTo(before, line, at, shared);
        size_t end = kept;
        size_t equal = 0;
        while (end < line.size() && equal < kShortestRun) {
            equal = end < shared && line[end] == before[end] ? equal + 1 : 0;
            ++end;
        }
        if (equal == kShortestRun)
            end -= kShortestRun;
        out = PutLength(out, kept - at);
        out = PutLength(out, end - kept);
        std::memcpy(out, line.data() + kept, end - kept);
        out += end - kept;
        at = end;
    }
}

// The most bytes a record of a line of `size` bytes takes: every pair
// after the first follows a kept run of kShortestRun bytes or more.
size_t MostRecordBytes(size_t size)
{
    return kMostLengthBytes * (3 + 2 * (size / kShortestRun)) + size;
}

}  // namespace

void LineStore::Append(std::string_view line)
{
    const bool groupStart = m_count % kGroup == 0;
    const std::string_view before = groupStart ? std::string_view() : std::string_view(m_last);
    if (const size_t most = MostRecordBytes(line.size()); most > m_recordRoom) {
        m_record.reset(new char[most]);
        m_recordRoom = most;
    }
    char* end = m_record.get();
    EncodeRecord(before, line, end);
    const auto size = static_cast<size_t>(end - m_record.get());
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().size < size) {
        const size_t capacity = std::max(kBlockSize, size);
        m_blocks.push_back({std::unique_ptr<char[]>(new char[capacity]), 0, capacity});
    }
    Block& block = m_blocks.back();
    if (groupStart)
        m_groupStarts.push_back({static_cast<uint32_t>(m_blocks.size() - 1), block.size});
    std::memcpy(block.bytes.get() + block.size, m_record.get(), size);
    block.size += size;
    // Copied as bytes: the generic assign costs more than the copy itself.
    m_last.resize(line.size());
    std::memcpy(m_last.data(), line.data(), line.size());
    ++m_count;
}

void LineStore::Insert(size_t index, std::string_view line)
{
    if (index >= m_count) {
        Append(line);
        return;
    }
    std::vector<std::string> after;
    for (size_t i = index; i < m_count; ++i)
        after.push_back(Line(i));
    Place cut = m_groupStarts[index / kGroup];
    if (index % kGroup != 0) {
        MoveCursor(index - 1);
        cut = m_cursorNext;
        m_last = m_cursorLine;
    } else {
        m_last = index > 0 ? Line(index - 1) : std::string();
    }
    // A cut at a block's start leaves no empty block for a record to lead to.
    m_blocks.resize(cut.offset == 0 ? cut.block : cut.block + 1);
    if (cut.offset != 0)
        m_blocks.back().size = cut.offset;
    m_groupStarts.resize((index + kGroup - 1) / kGroup);
    m_count = index;
    m_cursorValid = false;
    Append(line);
    for (const std::string& moved : after)
        Append(moved);
}

std::string LineStore::Line(size_t index) const
{
    if (index >= m_count)
        return {};
    MoveCursor(index);
    return m_cursorLine;
}

std::string LineStore::LineStart(size_t index, size_t limit) const
{
    if (index >= m_count)
        return {};
    if (m_cursorValid && m_cursorIndex == index)
        return m_cursorLine.substr(0, limit);
    std::string line;
    Place at = m_groupStarts[index / kGroup];
    for (size_t i = index / kGroup * kGroup; i <= index; ++i)
        at = ReadRecord(at, line, limit);
    return line;
}

void LineStore::Clear()
{
    std::vector<Block>().swap(m_blocks);
    std::vector<Place>().swap(m_groupStarts);
    m_last.clear();
    m_count = 0;
    m_cursorValid = false;
}

size_t LineStore::StoredBytes() const
{
    size_t bytes = 0;
    for (const Block& block : m_blocks)
        bytes += block.size;
    return bytes;
}

LineStore::Place LineStore::ReadRecord(Place at, std::string& line, size_t limit) const
{
    if (at.offset == m_blocks[at.block].size)
        at = {at.block + 1, 0};  // the record did not fit the block before
    const Block& block = m_blocks[at.block];
    const char* in = block.bytes.get() + at.offset;
    const size_t length = GetLength(in);
    // Kept runs stay where they are: line holds the line before in place.
    line.resize(std::min(length, limit));
    for (size_t done = 0; done < length;) {
        done += GetLength(in);
        const size_t fresh = GetLength(in);
        if (done < line.size())
            std::memcpy(line.data() + done, in, std::min(fresh, line.size() - done));
        in += fresh;
        done += fresh;
    }
    return {at.block, static_cast<size_t>(in - block.bytes.get())};
}

void LineStore::MoveCursor(size_t index) const
{
    const bool sameGroup = m_cursorValid && m_cursorIndex <= index &&
                           m_cursorIndex / kGroup == index / kGroup;
    if (!sameGroup) {
        const size_t group = index / kGroup;
        m_cursorIndex = group * kGroup;
        m_cursorNext = ReadRecord(m_groupStarts[group], m_cursorLine);
        m_cursorValid = true;
    }
    while (m_cursorIndex < index) {
        m_cursorNext = ReadRecord(m_cursorNext, m_cursorLine);
        ++m_cursorIndex;
    }
}

}  // namespace ostrel
