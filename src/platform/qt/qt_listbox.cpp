/*
 * Shows text lines in a Qt list view and batches the costly updates. Appended lines and, outside
 * single selection, selection changes are stored at once but reach Qt later through a queued call;
 * m_published counts the lines the view has been told of. Reading the selection first publishes
 * the lines and then applies the pending changes, because a selection can only name published
 * rows. Counts and texts come straight from the model, published or not.
 */
#include "platform/qt/qt_listbox.h"

#include <QItemSelectionModel>
#include <algorithm>

#include "platform/qt/qt_text.h"

namespace ostrel {

ListBoxModel::ListBoxModel(QObject* parent) : QAbstractListModel(parent) {}

int ListBoxModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_published;
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_published)
        return {};
    return ToQString(Line(index.row()));
}

int ListBoxModel::Append(std::string line)
{
    m_lines.push_back(std::move(line));
    // One queued call serves all the appends made before it runs, so a thousand lines added in a
    // row become one row insertion.
    if (!m_publishQueued) {
        m_publishQueued = true;
        QMetaObject::invokeMethod(this, &ListBoxModel::Publish, Qt::QueuedConnection);
    }
    return Count() - 1;
}

int ListBoxModel::Insert(int row, std::string line)
{
    // Waiting appends are announced first; otherwise the row given to Qt would not match its
    // position in m_lines.
    Publish();
    beginInsertRows(QModelIndex(), row, row);
    m_lines.insert(m_lines.begin() + row, std::move(line));
    ++m_published;
    endInsertRows();
    return row;
}

void ListBoxModel::Clear()
{
    beginResetModel();
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<std::string>().swap(m_lines);
    m_published = 0;
    endResetModel();
}

void ListBoxModel::Publish()
{
    m_publishQueued = false;
    // Nothing is left when a direct call came before the queued one or the list was cleared. With
    // 3 published and 5 stored, rows 3 to 4 are announced.
    if (m_published == Count())
        return;
    beginInsertRows(QModelIndex(), m_published, Count() - 1);
    m_published = Count();
    endInsertRows();
}

QtListBox::QtListBox(int capacity, unsigned style, QWidget* parent)
    : QListView(parent), m_model(new ListBoxModel(this)), m_capacity(capacity), m_style(style)
{
    setModel(m_model);
    setEditTriggers(NoEditTriggers);
    setSelectionMode((style & kExtendedSel) ? ExtendedSelection : SingleSelection);
    setTextElideMode(Qt::ElideNone);
    if (!(style & kBorder))
        setFrameShape(QFrame::NoFrame);
    if (style & kMultiColumn) {
        // Columns side by side, scrolled sideways.
        setFlow(TopToBottom);
        setWrapping(true);
        setResizeMode(Adjust);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        setUniformItemSizes(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy((style & kHScroll) ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
    }
}

bool QtListBox::Sorted() const { return (m_style & kSorted) != 0; }

int QtListBox::SortedPosition(const std::string& line) const
{
    // After the lines that compare equal, so equal lines keep their order.
    int low = 0, high = m_model->Count();
    // Adding "b" to a, B, b, c: mid 2 is not after it, so low becomes 3; mid 3 is, so high becomes
    // 3, and the line lands behind both equal ones.
    while (low < high) {
        int mid = low + (high - low) / 2;
        if (SortsBefore(line, m_model->Line(mid)))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

int QtListBox::AddString(const std::string& line)
{
    if (m_model->Count() >= m_capacity)
        return LB_ERRSPACE;
    if (!Sorted())
        return m_model->Append(line);
    // Pending changes hold row numbers that the insertion could shift, so they are applied before
    // it; Qt then moves the selection along with its rows.
    ApplyPendingSelection();
    return m_model->Insert(SortedPosition(line), line);
}

void QtListBox::ResetContent()
{
    m_pendingSel.clear();
    m_model->Clear();
}

int QtListBox::GetCount() const { return m_model->Count(); }

int QtListBox::GetSelCount() const { return static_cast<int>(GetSelItems().size()); }

std::vector<int> QtListBox::GetSelItems() const
{
    ApplyPendingSelection();
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    // Ranges need not come in row order, and a row must count once even if ranges overlap.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void QtListBox::SetSel(int index, bool select)
{
    if (index < -1 || index >= GetCount())
        return;
    if (selectionMode() == SingleSelection) {
        // Single selection is applied at once, so the row has to be published first. Selecting
        // with -1 does nothing in this mode.
        m_model->Publish();
        if (index >= 0)
            selectionModel()->select(m_model->index(index),
                                     select ? QItemSelectionModel::ClearAndSelect
                                            : QItemSelectionModel::Deselect);
        else if (!select)
            selectionModel()->clearSelection();
        return;
    }
    m_pendingSel.emplace_back(index, select);
    if (!m_selQueued) {
        m_selQueued = true;
        QMetaObject::invokeMethod(
            const_cast<QtListBox*>(this), [this] { ApplyPendingSelection(); },
            Qt::QueuedConnection);
    }
}

void QtListBox::ApplyPendingSelection() const
{
    // Reset even when nothing is pending, so that the next SetSel can queue a call again.
    m_selQueued = false;
    if (m_pendingSel.empty())
        return;
    m_model->Publish();
    const int count = m_model->Count();
    // One flag per line, starting from the current selection, lets many changes be replayed
    // without touching Qt for each.
    std::vector<char> selected(static_cast<size_t>(count), 0);
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected[static_cast<size_t>(row)] = 1;
    for (auto [index, select] : m_pendingSel) {
        if (index < 0)
            std::fill(selected.begin(), selected.end(), select);
        else if (index < count)
            selected[static_cast<size_t>(index)] = select;
    }
    m_pendingSel.clear();

    // Neighbouring selected rows are joined: flags 0 1 1 0 1 give the ranges 1 to 2 and 4 to 4.
    QItemSelection runs;
    for (int row = 0; row < count;) {
        if (!selected[static_cast<size_t>(row)]) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < count && selected[static_cast<size_t>(last + 1)])
            ++last;
        runs.append(QItemSelectionRange(m_model->index(row), m_model->index(last)));
        row = last + 1;
    }
    // Cleared first: comparing an old and a new selection of many ranges is
    // quadratic in the selection model.
    selectionModel()->clearSelection();
    selectionModel()->select(runs, QItemSelectionModel::Select);
}

std::string QtListBox::GetText(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return m_model->Line(index);
}

void QtListBox::Sync() const
{
    m_model->Publish();
    ApplyPendingSelection();
}

}  // namespace ostrel
