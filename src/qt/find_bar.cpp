/*
 * Searches the lines of a list box for the typed text in short slices, so that the window keeps
 * answering. An edit makes Restart drop the old matches, and unless there is nothing to look at, a
 * timer runs MatchStretch until m_next reaches m_lineCount. Apply then selects the matches and
 * chooses the current one. Step first finishes a search still under way, so it moves through the
 * full set. What counts as a match is up to the installed matcher.
 */
#include "qt/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "qt/qt_listbox.h"
#include "qt/qt_text.h"
#include "qt/translation.h"
#include "resources/resources.h"

namespace ostrel {

namespace {

// Lines are looked at in stretches of this many, and the window answers
// once a stretch has taken longer than kStretchMs: a keystroke never waits
// for a million lines.
constexpr int kLinesAStretch = 4096;
constexpr int kStretchMs = 30;

}  // namespace

FindBar::FindBar(QtListBox& list, QWidget* parent)
    : QWidget(parent),
      m_list(list),
      m_edit(new QLineEdit(this)),
      m_place(new QLabel(this)),
      m_nextButton(new QPushButton(Translated(kStringContext, kFindNext), this)),
      m_previousButton(new QPushButton(Translated(kStringContext, kFindPrevious), this))
{
    auto* label = new QLabel(Translated(kStringContext, kFindLabel), this);
    label->setBuddy(m_edit);
    auto* close = new QPushButton(Translated(kStringContext, kFindClose), this);
    for (QPushButton* button : {m_nextButton, m_previousButton, close}) {
        button->setAutoDefault(false);
        // A click on a button leaves the keyboard focus in the text field, so typing can go on.
        button->setFocusPolicy(Qt::TabFocus);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(label);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_place);
    layout->addWidget(m_nextButton);
    layout->addWidget(m_previousButton);
    layout->addWidget(close);

    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { Restart(); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { Step(1); });
    connect(m_previousButton, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(close, &QPushButton::clicked, this, [this] { Close(); });
    m_stretches.setSingleShot(true);
    // With no delay the timer fires once control is back in the event loop, which lets waiting
    // input in between two slices.
    m_stretches.setInterval(0);
    connect(&m_stretches, &QTimer::timeout, this, [this] { MatchStretch(); });
    hide();
}

void FindBar::Open()
{
    // The signal is sent only on a real change, since Open may be called on a bar already shown.
    const bool wasHidden = isHidden();
    show();
    if (wasHidden)
        emit shownOrHidden();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
    Restart();
}

void FindBar::Close()
{
    m_stretches.stop();
    hide();
    emit shownOrHidden();
    m_list.setFocus(Qt::OtherFocusReason);
}

// Sees the keys before the line edit does; returning true keeps Escape and Enter from reaching it.
bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            Close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Step(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::Restart()
{
    m_text = ToStdString(m_edit->text());
    m_lineCount = m_list.GetCount();
    // An empty text counts as fully looked at, so Apply runs at once and clears the selection.
    m_next = m_text.empty() ? m_lineCount : 0;
    m_matches.clear();
    m_current = -1;
    m_place->clear();
    if (Done())
        Apply();
    else
        m_stretches.start();
}

void FindBar::MatchStretch()
{
    if (!m_matcher) {
        // Without a matcher the search ends here with no matches.
        m_next = m_lineCount;
    } else {
        QElapsedTimer spent;
        spent.start();
        while (!Done() && spent.elapsed() < kStretchMs) {
            const std::vector<int> found = m_matcher(m_text, m_next, kLinesAStretch);
            m_matches.insert(m_matches.end(), found.begin(), found.end());
            // May pass the end: with 10000 lines it goes 4096, 8192, 12288, which is why Done
            // tests with >=.
            m_next += kLinesAStretch;
        }
    }
    if (Done())
        Apply();
    else
        m_stretches.start();
}

void FindBar::FinishMatching()
{
    // The listing changed under the bar (another archive, Verbose).
    if (m_list.GetCount() != m_lineCount)
        Restart();
    while (!Done()) {
        // MatchStretch starts the timer again while lines remain, so it is stopped on each turn.
        m_stretches.stop();
        MatchStretch();
    }
}

// The matches become the selection, and the first of them at or after the
// current line the current one.
void FindBar::Apply()
{
    m_list.SetSel(-1, false);
    for (int line : m_matches)
        m_list.SetSel(line, true);
    // SetSel calls may still be pending; the view takes them over here, before its current line is
    // read.
    m_list.Sync();
    const int from = std::max(m_list.currentIndex().row(), 0);
    m_current = m_matches.empty() ? -1 : 0;
    for (size_t i = 0; i < m_matches.size(); ++i) {
        if (m_matches[i] >= from) {
            m_current = static_cast<int>(i);
            break;
        }
    }
    ShowPlace();
}

void FindBar::Step(int direction)
{
    FinishMatching();
    if (m_matches.empty())
        return;
    const int count = static_cast<int>(m_matches.size());
    // Adding count keeps the sum from going negative: with 5 matches, a step back from 0 gives 4,
    // and a step on from 4 gives 0.
    m_current = m_current < 0 ? 0 : (m_current + direction + count) % count;
    ShowPlace();
}

void FindBar::ShowPlace()
{
    if (m_text.empty()) {
        m_place->clear();
        return;
    }
    if (m_current < 0) {
        m_place->setText(Translated(kStringContext, kFindNoMatch));
        return;
    }
    m_place->setText(ToQString(FindPlace(m_current + 1, static_cast<int>(m_matches.size()))));
    const QModelIndex line = m_list.model()->index(m_matches[static_cast<size_t>(m_current)], 0);
    // NoUpdate moves only the current line; the selection goes on holding all the matches.
    m_list.selectionModel()->setCurrentIndex(line, QItemSelectionModel::NoUpdate);
    m_list.scrollTo(line);
}

}  // namespace ostrel
