#pragma once
// Many text lines in little memory. A listing's neighbouring lines share
// most of their bytes in the same columns (mode, owners, most of the size and
// the date, the directory), so each line is kept as its length and the runs
// where it differs from the line before it at the same places; every
// kGroup-th line is kept whole, so any line is a few steps from one that is.

#include <cstddef>
#include <cstdint>
#include <memory>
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
    // At most the first `limit` bytes of a line, without reading the rest.
    std::string LineStart(size_t index, size_t limit) const;
    void Clear();
    // The bytes the lines take here.
    size_t StoredBytes() const;

private:
    static constexpr size_t kGroup = 32;
    static constexpr size_t kBlockSize = 64 * 1024;

    // Where a line's record begins. Records never cross a block's end, so a
    // block grows without being copied and a record is read in one piece.
    struct Place {
        uint32_t block = 0;
        size_t offset = 0;
    };
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
        size_t capacity = 0;
    };

    // Reads the record at `at` into line, which holds the line before it
    // (its first `limit` bytes at least), keeping at most `limit` bytes;
    // returns where the next record begins.
    Place ReadRecord(Place at, std::string& line, size_t limit = SIZE_MAX) const;
    void MoveCursor(size_t index) const;

    std::vector<Block> m_blocks;
    std::vector<Place> m_groupStarts;  // where lines 0, kGroup, 2 kGroup, ... begin
    std::string m_last;                // the last line, whose bytes the next may share
    std::unique_ptr<char[]> m_record;  // the record being made
    size_t m_recordRoom = 0;
    size_t m_count = 0;

    // The line read last and where the one after it begins.
    mutable size_t m_cursorIndex = 0;
    mutable Place m_cursorNext;
    mutable std::string m_cursorLine;
    mutable bool m_cursorValid = false;
};

}  // namespace ostrel
