/*
 * Stands in for the window's list and form when nothing is displayed. The list keeps texts and
 * selection marks in two vectors of equal length, so one index serves both, and the form hands out
 * that single list whichever control is asked for.
 */
#pragma once
// The listing held in memory, for the command line's actions, which list
// and extract an archive without a window.

#include <string>
#include <vector>

#include "platform/framework.h"
#include "platform/listbox.h"

namespace ostrel {

class MemoryListBox : public CListBox {
public:
    int AddString(const std::string& line) override
    {
        m_lines.push_back(line);
        m_selected.push_back(false);
        // The index of the new line, counted from 0.
        return static_cast<int>(m_lines.size()) - 1;
    }
    void ResetContent() override
    {
        m_lines.clear();
        m_selected.clear();
    }
    int GetCount() const override { return static_cast<int>(m_lines.size()); }
    int GetSelCount() const override { return static_cast<int>(GetSelItems().size()); }
    std::vector<int> GetSelItems() const override
    {
        std::vector<int> items;
        for (size_t i = 0; i < m_selected.size(); ++i)
            if (m_selected[i])
                items.push_back(static_cast<int>(i));
        return items;
    }
    void SetSel(int index, bool select) override
    {
        // A negative index sets or clears the whole list; one past the end is ignored.
        if (index < 0)
            m_selected.assign(m_selected.size(), select);
        else if (static_cast<size_t>(index) < m_selected.size())
            m_selected[static_cast<size_t>(index)] = select;
    }
    // Unlike SetSel, an index out of range throws here.
    std::string GetText(int index) const override { return m_lines.at(static_cast<size_t>(index)); }

private:
    std::vector<std::string> m_lines;
    std::vector<bool> m_selected;
};

class MemoryFormHost : public FormHost {
public:
    // The pointer is into this object, so the form must outlive its use by a view.
    CListBox* ListBox(int) override { return &m_listBox; }
    Rect ClientRect() const override { return {0, 0, 640, 400}; }
    void MoveItem(int, const Rect&, bool) override {}
    void SetFixedFont(int) override {}

private:
    MemoryListBox m_listBox;
};

}  // namespace ostrel
