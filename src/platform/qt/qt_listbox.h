#pragma once
// The list box of the listing and of the dialogs: the lines live in a small
// model as the bytes they were given, a QListView shows them.

#include <QAbstractListModel>
#include <QListView>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/listbox.h"

namespace ostrel {

// Lines added at the end reach the view in batches: announcing rows one at a
// time costs the view a layout step per line.
class ListBoxModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ListBoxModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int Count() const { return static_cast<int>(m_lines.size()); }
    const std::string& Line(int row) const { return m_lines[static_cast<size_t>(row)]; }
    // Appended lines are announced at the next Publish, which is queued.
    int Append(std::string line);
    // Inserted lines are announced at once.
    int Insert(int row, std::string line);
    void Clear();
    // Announces every line added so far.
    void Publish();

private:
    std::vector<std::string> m_lines;
    int m_published = 0;
    bool m_publishQueued = false;
};

class QtListBox : public QListView, public CListBox {
    Q_OBJECT
public:
    static constexpr int kDefaultCapacity = 1 << 24;

    // style: the list box bits of ControlStyle (kSorted, kMultiColumn,
    // kHScroll, kExtendedSel, kBorder).
    explicit QtListBox(int capacity = kDefaultCapacity, unsigned style = kExtendedSel | kBorder,
                       QWidget* parent = nullptr);

    int AddString(const std::string& line) override;
    void ResetContent() override;
    int GetCount() const override;
    int GetSelCount() const override;
    std::vector<int> GetSelItems() const override;
    void SetSel(int index, bool select) override;
    std::string GetText(int index) const override;

    int Capacity() const { return m_capacity; }
    // Tests make a small list to reach the list-full paths.
    void SetCapacity(int capacity) { m_capacity = capacity; }
    // Brings the view up to date with the lines and the selection set so far.
    void Sync() const;

private:
    bool Sorted() const;
    int SortedPosition(const std::string& line) const;
    void ApplyPendingSelection() const;

    ListBoxModel* m_model;
    int m_capacity;
    unsigned m_style;
    // SetSel calls in a row are applied to the view's selection together:
    // each single change costs the selection model a pass over its ranges.
    mutable std::vector<std::pair<int, bool>> m_pendingSel;
    mutable bool m_selQueued = false;
};

}  // namespace ostrel
