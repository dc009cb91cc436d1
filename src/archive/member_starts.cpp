/*
 * Packs a rising sequence of stream positions into bytes: Add appends an entry, and At rebuilds
 * one from the nearest whole mark at or before it plus at most 63 distances.
 */
#include "archive/member_starts.h"

namespace ostrel {

void MemberStarts::Add(int64_t position)
{
    if (m_count % kStride == 0) {
        m_marks.push_back({position, m_distances.size()});
    } else {
        auto distance = static_cast<uint64_t>(position - m_last);
        // The lowest 7 bits go first, with the high bit set while more follow: a distance of 1536
        // is stored as 0x80 0x0c, a distance of 0 as one zero byte.
        while (distance >= 0x80) {
            m_distances.push_back(static_cast<uint8_t>(distance | 0x80));
            distance >>= 7;
        }
        m_distances.push_back(static_cast<uint8_t>(distance));
    }
    m_last = position;
    ++m_count;
}

int64_t MemberStarts::At(size_t index) const
{
    const Mark& mark = m_marks[index / kStride];
    int64_t position = mark.position;
    size_t byte = mark.byte;
    for (size_t left = index % kStride; left > 0; --left) {
        uint64_t distance = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t group = m_distances[byte++];
            distance |= uint64_t{group & 0x7fu} << shift;
            if (group < 0x80)
                break;
        }
        position += static_cast<int64_t>(distance);
    }
    return position;
}

void MemberStarts::Clear()
{
    m_marks.clear();
    m_distances.clear();
    m_count = 0;
    m_last = 0;
}

}  // namespace ostrel
