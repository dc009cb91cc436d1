#include "platform/line_store.h"

#include <algorithm>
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

}  // namespace

void LineStore::Append(std::string_view line)
{
    const bool groupStart = m_count % kGroup == 0;
    size_t shared = 0;
    if (!groupStart) {
        const size_t most = std::min(line.size(), m_last.size());
        while (shared < most && line[shared] == m_last[shared])
            ++shared;
    }
    const size_t rest = line.size() - shared;
    const size_t need = 2 * kMostLengthBytes + rest;
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().size < need) {
        const size_t capacity = std::max(kBlockSize, need);
        m_blocks.push_back({std::unique_ptr<char[]>(new char[capacity]), 0, capacity});
    }
    Block& block = m_blocks.back();
    if (groupStart)
        m_groupStarts.push_back({static_cast<uint32_t>(m_blocks.size() - 1), block.size});
    char* out = block.bytes.get() + block.size;
    out = PutLength(out, shared);
    out = PutLength(out, rest);
    std::memcpy(out, line.data() + shared, rest);
    block.size = static_cast<size_t>(out + rest - block.bytes.get());
    m_last.assign(line);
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
    const size_t shared = GetLength(in);
    const size_t rest = GetLength(in);
    // line holds the line before, or as much of it as the limit keeps.
    line.resize(std::min(shared, limit));
    if (line.size() < limit)
        line.append(in, std::min(rest, limit - line.size()));
    return {at.block, static_cast<size_t>(in + rest - block.bytes.get())};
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
