#pragma once
// The find bar above the listing: as the user types, the lines that the
// text picks become the selection; Enter and Shift+Enter move to the next
// and the previous of them, Escape closes the bar.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ostrel {

class QtListBox;

class FindBar : public QWidget {
    Q_OBJECT
public:
    // The lines from `first`, of the next `count`, that a text picks.
    using Matcher = std::function<std::vector<int>(const std::string& text, int first, int count)>;

    FindBar(QtListBox& list, QWidget* parent = nullptr);
    void SetMatcher(Matcher matcher) { m_matcher = std::move(matcher); }

    // Shows the bar with its text chosen, and selects what it picks.
    void Open();
    void Close();
    // The matches of the text typed so far, once all lines were looked at.
    bool Done() const { return m_next >= m_lineCount; }
    const std::vector<int>& Matches() const { return m_matches; }

    QLineEdit* Edit() const { return m_edit; }
    QLabel* Place() const { return m_place; }
    QPushButton* NextButton() const { return m_nextButton; }
    QPushButton* PreviousButton() const { return m_previousButton; }

signals:
    void shownOrHidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restart();
    void MatchStretch();
    void FinishMatching();
    void Apply();
    void Step(int direction);
    void ShowPlace();

    QtListBox& m_list;
    Matcher m_matcher;
    QLineEdit* m_edit;
    QLabel* m_place;
    QPushButton* m_nextButton;
    QPushButton* m_previousButton;
    QTimer m_stretches;

    std::string m_text;
    int m_lineCount = 0;  // of the listing the matches were made on
    int m_next = 0;       // the first line not yet looked at
    std::vector<int> m_matches;
    int m_current = -1;  // index into m_matches
};

}  // namespace ostrel
