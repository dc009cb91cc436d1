#pragma once
// The list box of the listing and of the dialogs: the lines live in a small
// model as the bytes they were given, a QListView shows them.

#include <QAbstractListModel>
#include <QListView>
#include <QTimer>

class QMimeData;
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/line_store.h"
#include "platform/listbox.h"

namespace ostrel {

// What the view draws of a line at most, in characters; the rest is elided.
// A cpio name may be a quarter of a megabyte, and shaping such lines whole
// at every paint stalls the window. The line itself stays whole.
inline constexpr int kShownCharacters = 1000;

// The characters of a line that the view draws.
QString ShownText(std::string_view line);

// Lines added at the end reach the view in batches: each batch makes the
// view lay out every line again.
class ListBoxModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ListBoxModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Every line may be dragged; only a view that drags out starts one.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int Count() const { return static_cast<int>(m_lines.Count()); }
    std::string Line(int row) const { return m_lines.Line(static_cast<size_t>(row)); }
    // Appended lines are announced in batches that grow with the list, the
    // first at once when events next run, the rest within half a second.
    int Append(std::string_view line);
    // Inserted lines are announced at once.
    int Insert(int row, std::string_view line);
    void Clear();
    // Announces every line added so far.
    void Publish();
    // The announced line that the view shows widest, or -1: rows of one
    // size are measured on it, so that a long line gets a scroll bar.
    int WidestRow() const { return m_widest.row; }

private:
    struct Widest {
        int row = -1;
        int length = -1;  // characters shown
        void Measure(int lineRow, std::string_view line);
    };
    void PublishBatch();

    LineStore m_lines;
    int m_published = 0;
    bool m_publishQueued = false;
    QTimer m_lateBatch;
    Widest m_widest;         // among the announced lines
    Widest m_widestPending;  // among the others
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

    // The selected lines can be dragged out as the files that `files` makes
    // when the drag begins.
    void SetDragOut(std::function<std::vector<std::string>()> files);
    // What a drag of the selected lines carries: the files' URLs; nothing
    // when no file was made.
    QMimeData* DragData() const;

    // The selected lines, whole, each ended by "\n", as Ctrl+C copies them.
    std::string SelectedText() const;

signals:
    // A line was chosen: double-clicked, or Enter pressed on it in a list
    // that notifies its dialog.
    void chosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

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
    std::function<std::vector<std::string>()> m_dragFiles;
};

}  // namespace ostrel
