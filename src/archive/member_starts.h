#pragma once
// Where each listed member begins in the archive (its extension records
// first), kept small: a listing of millions of members holds one position
// each. Positions only grow, so each is kept as its distance from the one
// before, in 7-bit groups, with a whole position every kStride entries for
// the lookups.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel {

class MemberStarts {
public:
    // `position` is at or after the last one added.
    void Add(int64_t position);
    // The position of entry `index`, below Size().
    int64_t At(size_t index) const;
    size_t Size() const { return m_count; }
    void Clear();

private:
    static constexpr size_t kStride = 64;
    struct Mark {
        int64_t position;  // of entry k * kStride
        size_t byte;       // where the distances after it begin
    };
    std::vector<Mark> m_marks;
    std::vector<uint8_t> m_distances;
    size_t m_count = 0;
    int64_t m_last = 0;
};

}  // namespace ostrel
