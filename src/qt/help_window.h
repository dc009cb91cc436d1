#pragma once
// The program's help: HTML pages built into the program, a contents list
// that a search field narrows, and a browser that follows their links.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class QSplitter;
class QListWidget;
class QTextBrowser;
class QToolButton;

namespace ostrel {

inline constexpr char kHelpWindowTitle[] = "Ostrel Help";
inline constexpr char kHelpContentsPage[] = "index.html";

// The page of a dialog's Help button; the contents page for any other number.
QString HelpPageForContext(int context);

class QtHelpWindow : public QWidget {
    Q_OBJECT
public:
    // root holds toc.tsv ("file<TAB>title" lines, the contents page first)
    // and the pages.
    explicit QtHelpWindow(QString root = QStringLiteral(":/help"), QWidget* parent = nullptr);

    // Shows the window and brings it up; when it was not shown, first
    // sizes it within the screen and places it over `owner` (the screen's
    // middle without one).
    void OpenOver(const QWidget* owner);

    void ShowContents();
    void ShowContext(int context);
    void ShowPage(const QString& file);
    // The file name of the page shown.
    QString CurrentPage() const { return m_current; }

    // The contents entries the search leaves, by file name.
    QStringList ListedPages() const;
    QLineEdit* SearchField() const { return m_search; }
    QTextBrowser* Browser() const { return m_browser; }
    // The pages before and after this one in the contents.
    void ShowPrevious() { Step(-1); }
    void ShowNext() { Step(+1); }
    bool HasPrevious() const { return CurrentIndex() > 0; }
    bool HasNext() const;
    QSplitter* Panes() const { return m_splitter; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Page {
        QString file;
        QString title;
        QString text;  // lower case, for the search
    };

    QHBoxLayout* CreateButtons();
    QWidget* CreateContentsPane();
    void SizePanes();
    void LoadContents();
    void Filter(const QString& words);
    void OnSourceChanged(const QUrl& url);
    QUrl PageUrl(const QString& file) const;
    // The shown page's place in the contents, or -1.
    int CurrentIndex() const;
    void Step(int by);
    void UpdateSteps();

    QString m_root;
    QString m_current;
    std::vector<Page> m_pages;
    QLineEdit* m_search = nullptr;
    QListWidget* m_contents = nullptr;
    QSplitter* m_splitter = nullptr;
    QTextBrowser* m_browser = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
};

}  // namespace ostrel
