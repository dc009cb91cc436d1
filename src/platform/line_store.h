#pragma once
// Many text lines in little memory. A listing's neighbouring lines share
// most of their bytes (mode, owners, date, directory), so each line is kept
// as the length it shares with the line before it and the bytes that
// follow; every kGroup-th line is kept whole, so any line is a few steps
// from one that is.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class LineStore {
public:
    size_t Count() const { return m_count; }
    void Append(std::string_view line);
    // The lines from index on move one place down.
    void Insert(size_t index, std::string_view line);
    // Empty for an index past the end. Reading lines in order is cheap.
    std::string Line(size_t index) const;
    void Clear();
    // The bytes the lines take here.
    size_t StoredBytes() const { return m_bytes.size(); }

private:
    static constexpr size_t kGroup = 16;

    // Reads the line whose record begins at pos into line, which holds the
    // line before it; returns where the next record begins.
    size_t ReadRecord(size_t pos, std::string& line) const;
    void MoveCursor(size_t index) const;

    std::deque<char> m_bytes;          // in pieces: growing never copies it
    std::vector<size_t> m_groupStarts;  // where lines 0, kGroup, 2 kGroup, ... begin
    std::string m_last;                 // the last line, whose prefix the next may share
    size_t m_count = 0;

    // The line read last and where the one after it begins.
    mutable size_t m_cursorIndex = 0;
    mutable size_t m_cursorNext = 0;
    mutable std::string m_cursorLine;
    mutable bool m_cursorValid = false;
};

}  // namespace ostrel
