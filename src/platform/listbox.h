#pragma once
// The list box operations that the archive logic needs: the listing and the
// list boxes inside dialogs.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ascii.h"

namespace ostrel {

inline constexpr int LB_ERR = -1;       // another failure: no list box to add to
inline constexpr int LB_ERRSPACE = -2;  // no room left for another line

// The order of a sorted list box: byte by byte, ASCII letters without
// regard to case. A new line goes after the lines that sort equal to it.
inline bool SortsBefore(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
    });
}

class CListBox {
public:
    virtual ~CListBox() = default;

    // Index of the new line, or LB_ERRSPACE when the list is full.
    virtual int AddString(const std::string& line) = 0;
    virtual void ResetContent() = 0;
    virtual int GetCount() const = 0;
    virtual int GetSelCount() const = 0;
    // Selected line numbers, ascending.
    virtual std::vector<int> GetSelItems() const = 0;
    // index -1 selects or deselects every line.
    virtual void SetSel(int index, bool select) = 0;
    virtual std::string GetText(int index) const = 0;
};

}  // namespace ostrel
