#include "platform/line_store.h"

#include <algorithm>

namespace ostrel {

namespace {

// Lengths take seven bits a byte, the high bit saying that more follow.
void PutLength(std::deque<char>& bytes, size_t length)
{
    while (length >= 0x80) {
        bytes.push_back(static_cast<char>((length & 0x7F) | 0x80));
        length >>= 7;
    }
    bytes.push_back(static_cast<char>(length));
}

size_t GetLength(const std::deque<char>& bytes, size_t& pos)
{
    size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[pos++]);
        length |= static_cast<size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return length;
    }
}

}  // namespace

void LineStore::Append(std::string_view line)
{
    size_t shared = 0;
    if (m_count % kGroup == 0) {
        m_groupStarts.push_back(m_bytes.size());
    } else {
        const size_t most = std::min(line.size(), m_last.size());
        while (shared < most && line[shared] == m_last[shared])
            ++shared;
    }
    PutLength(m_bytes, shared);
    PutLength(m_bytes, line.size() - shared);
    m_bytes.insert(m_bytes.end(), line.begin() + static_cast<std::ptrdiff_t>(shared), line.end());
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
    size_t cut = m_groupStarts[index / kGroup];
    if (index % kGroup != 0) {
        MoveCursor(index - 1);
        cut = m_cursorNext;
        m_last = m_cursorLine;
    } else {
        m_last = index > 0 ? Line(index - 1) : std::string();
    }
    m_bytes.erase(m_bytes.begin() + static_cast<std::ptrdiff_t>(cut), m_bytes.end());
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

void LineStore::Clear()
{
    std::deque<char>().swap(m_bytes);
    std::vector<size_t>().swap(m_groupStarts);
    m_last.clear();
    m_count = 0;
    m_cursorValid = false;
}

size_t LineStore::ReadRecord(size_t pos, std::string& line) const
{
    const size_t shared = GetLength(m_bytes, pos);
    const size_t rest = GetLength(m_bytes, pos);
    line.resize(shared);
    const auto from = m_bytes.begin() + static_cast<std::ptrdiff_t>(pos);
    line.append(from, from + static_cast<std::ptrdiff_t>(rest));
    return pos + rest;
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
