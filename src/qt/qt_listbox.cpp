/*
 * Keeps the lines of a list box in a store behind a list model and shows them in a QListView. The
 * model announces fewer rows than it stores while appended lines wait for a batch, and selection
 * changes wait in a queue of their own; posted events or a timer flush them. Counts and texts come
 * from the store, so callers see a line before the view does. Whatever needs model indexes must
 * publish first, which is why a pending selection is applied only after Publish.
 */
#include "qt/qt_listbox.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QStyledItemDelegate>
#include <algorithm>

#include "qt/qt_text.h"

namespace ostrel {

namespace {

// Below this many announced lines every batch is announced when events run.
constexpr int kQuickRows = 10000;
constexpr int kLateBatchMs = 500;

// True for each byte but UTF-8 continuation bytes (10xxxxxx), so counting these counts characters:
// C3 A9 is two bytes and one character.
bool IsLeadByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// How many characters the view draws of a line, the ellipsis counted.
int ShownLength(std::string_view line)
{
    // Counting stops at kShownCharacters + 1, that is 1001 for the 1000 characters and the
    // ellipsis, so all longer lines tie and their tails are not read.
    int characters = 0;
    for (char c : line)
        if (IsLeadByte(c) && ++characters > kShownCharacters)
            break;
    return characters;
}

// Rows of one size are measured on one row, which is made the widest.
class WidestRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Answers for the widest announced row whatever row is asked about. Falls back to the given
    // index while no widest row is known.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* model = qobject_cast<const ListBoxModel*>(index.model());
        const int widest = model ? model->WidestRow() : -1;
        return QStyledItemDelegate::sizeHint(option, widest >= 0 ? model->index(widest) : index);
    }
};

}  // namespace

QString ShownText(std::string_view line)
{
    int characters = 0;
    // The cut falls on the lead byte of character 1001, so no character is split, and a line of
    // exactly 1000 gets no ellipsis.
    for (size_t i = 0; i < line.size(); ++i)
        if (IsLeadByte(line[i]) && characters++ == kShownCharacters)
            return QString::fromUtf8(line.data(), static_cast<qsizetype>(i)) + QChar(0x2026);
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

ListBoxModel::ListBoxModel(QObject* parent) : QAbstractListModel(parent)
{
    m_lateBatch.setSingleShot(true);
    m_lateBatch.setInterval(kLateBatchMs);
    connect(&m_lateBatch, &QTimer::timeout, this, &ListBoxModel::Publish);
}

int ListBoxModel::rowCount(const QModelIndex& parent) const
{
    // Reports announced rows, not stored ones; the view must not learn of a row outside
    // beginInsertRows and endInsertRows.
    return parent.isValid() ? 0 : m_published;
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_published)
        return {};
    // A character takes at most four bytes; the rest of a long line is not read.
    constexpr size_t kShownBytes = 4 * (kShownCharacters + 1);
    // The limit is 4 * 1001 = 4004 bytes: 1000 characters of four bytes fill 4000, and the rest
    // holds the start of one more, by which ShownText knows to add the ellipsis.
    return ShownText(m_lines.LineStart(static_cast<size_t>(index.row()), kShownBytes));
}

Qt::ItemFlags ListBoxModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractListModel::flags(index);
    return index.isValid() ? flags | Qt::ItemIsDragEnabled : flags;
}

void ListBoxModel::Widest::Measure(int lineRow, std::string_view line)
{
    // Spares counting characters for lines that cannot win. An empty line never wins, so a list of
    // empty lines keeps row -1.
    if (line.size() <= static_cast<size_t>(std::max(length, 0)))
        return;  // no line has more characters than bytes
    const int shown = ShownLength(line);
    if (shown > length)
        *this = {lineRow, shown};
}

int ListBoxModel::Append(std::string_view line)
{
    // Measured before the line is stored, while Count() is still the row it will get.
    m_widestPending.Measure(Count(), line);
    m_lines.Append(line);
    // One posted call serves a whole run of appends; PublishBatch clears the flag so that later
    // ones post again.
    if (!m_publishQueued) {
        m_publishQueued = true;
        QMetaObject::invokeMethod(this, &ListBoxModel::PublishBatch, Qt::QueuedConnection);
    }
    return Count() - 1;
}

int ListBoxModel::Insert(int row, std::string_view line)
{
    // Waiting lines are announced first, so that the published count equals Count() and the new
    // row lies among rows the view knows.
    Publish();
    // The widest line moves down with the rest: at row 5, an insert at row 3 makes it row 6. This
    // precedes Measure, which may then hand the title to the new line.
    if (m_widest.row >= row)
        ++m_widest.row;
    m_widest.Measure(row, line);
    beginInsertRows(QModelIndex(), row, row);
    m_lines.Insert(static_cast<size_t>(row), line);
    ++m_published;
    endInsertRows();
    return row;
}

void ListBoxModel::Clear()
{
    beginResetModel();
    m_lines.Clear();
    m_published = 0;
    m_widest = m_widestPending = {};
    // A PublishBatch already posted still runs; it returns if the list is empty, else handles the
    // lines appended since.
    m_lateBatch.stop();
    endResetModel();
}

void ListBoxModel::PublishBatch()
{
    m_publishQueued = false;
    const int waiting = Count() - m_published;
    if (waiting <= 0)
        return;
    // Past 10000 rows a batch goes out at once only if it at least doubles the list: with 40000
    // announced, 5000 waiting lines start the timer and 40000 do not wait. A running timer is not
    // restarted, so steady appends cannot put the batch off.
    if (m_published < kQuickRows || waiting >= m_published)
        Publish();
    else if (!m_lateBatch.isActive())
        m_lateBatch.start();
}

void ListBoxModel::Publish()
{
    m_lateBatch.stop();
    if (m_published == Count())
        return;
    // Pending rows were counted over the whole store, so they need no shift. The widest is settled
    // before the rows are announced, as the view may measure on it then.
    if (m_widestPending.length > m_widest.length)
        m_widest = m_widestPending;
    m_widestPending = {};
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
        // With the top-to-bottom flow, a full column wraps into the next one.
        setWrapping(true);
        setResizeMode(Adjust);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        // Lets Qt take the size of all rows from one, which suits long lists; the delegate makes
        // that one the widest, so the scroll range covers it.
        setUniformItemSizes(true);
        setItemDelegate(new WidestRowDelegate(this));
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy((style & kHScroll) ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
    }
}

void QtListBox::SetDragOut(std::function<std::vector<std::string>()> files)
{
    m_dragFiles = std::move(files);
    setDragEnabled(true);
    setDragDropMode(DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

// Each call asks m_dragFiles for the files anew. The caller owns the result; startDrag hands it to
// the QDrag.
QMimeData* QtListBox::DragData() const
{
    if (!m_dragFiles)
        return nullptr;
    QList<QUrl> urls;
    for (const std::string& path : m_dragFiles())
        urls << QUrl::fromLocalFile(PathToQString(path));
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);  // text/uri-list, which file managers and desktops take
    return data;
}

void QtListBox::startDrag(Qt::DropActions)
{
    Sync();
    QMimeData* data = DragData();
    if (!data)
        return;
    // The files are copies of members in the private folder: the drop
    // copies them, whatever the target would rather do.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool QtListBox::Sorted() const { return (m_style & kSorted) != 0; }

int QtListBox::SortedPosition(const std::string& line) const
{
    // After the lines that compare equal, so equal lines keep their order.
    int low = 0, high = m_model->Count();
    // Lines before low do not sort after the new line, and those from high on do. Adding b to a,
    // b, b, c tries row 2, then row 3, and returns 3.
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
    // Pending changes name rows as they are now, and an insert would shift them. Append moves no
    // row, so there they can wait.
    ApplyPendingSelection();
    return m_model->Insert(SortedPosition(line), line);
}

void QtListBox::ResetContent()
{
    // The queued changes name rows of the old lines and must not reach the new ones.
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
    // Ranges come in the order they were selected, so 5-7 and 2-3 must become 2, 3, 5, 6, 7.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void QtListBox::SetSel(int index, bool select)
{
    // Index -1 stands for all lines; other values out of range are ignored.
    if (index < -1 || index >= GetCount())
        return;
    if (selectionMode() == SingleSelection) {
        // A line not yet announced has no valid model index to select.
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
    m_selQueued = false;
    if (m_pendingSel.empty())
        return;
    m_model->Publish();
    const int count = m_model->Count();
    // One flag per row, starting from the view's present selection; the queued changes are then
    // replayed in order, so the last one for a row wins. Selecting -1 and deselecting 3 among six
    // lines leaves the runs 0-2 and 4-5.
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
    // Emptied before the selection model changes, so a slot that asks for the selection meanwhile
    // finds nothing left to apply.
    m_pendingSel.clear();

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

// The view would measure every row of a large change to repaint just those;
// repainting what is in view costs the same whatever changed.
void QtListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    constexpr qsizetype kRangesMeasured = 64;
    // Ranges count here, not rows: selecting a whole list is one range, while 100 scattered lines
    // are 100 and repaint the viewport.
    if (selected.size() + deselected.size() <= kRangesMeasured) {
        QListView::selectionChanged(selected, deselected);
        return;
    }
    viewport()->update();
}

std::string QtListBox::GetText(int index) const
{
    // Out of range gives an empty string, the same as an empty line does.
    if (index < 0 || index >= GetCount())
        return {};
    return m_model->Line(index);
}

std::string QtListBox::SelectedText() const
{
    std::string text;
    for (int row : GetSelItems()) {
        text += m_model->Line(row);
        text += '\n';
    }
    return text;
}

void QtListBox::keyPressEvent(QKeyEvent* event)
{
    // Qt's view copies the current line alone.
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(ToQString(SelectedText()));
        event->accept();
        return;
    }
    // Enter on a line of a notifying list chooses it, as a double click
    // does, rather than pressing the dialog's default button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (m_style & kNotify) && currentIndex().isValid()) {
        // The current line may be unselected or one of several; handlers of chosen() find it
        // selected alone.
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
        event->accept();
        emit chosen();
        return;
    }
    QListView::keyPressEvent(event);
}

void QtListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    // A double click on the empty space below the lines chooses nothing. Unlike Enter, this does
    // not depend on kNotify.
    if (indexAt(event->position().toPoint()).isValid())
        emit chosen();
}

void QtListBox::Sync() const
{
    // Needed although ApplyPendingSelection publishes too, since that returns early when no change
    // is queued.
    m_model->Publish();
    ApplyPendingSelection();
}

}  // namespace ostrel
