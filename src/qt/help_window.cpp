#include "qt/help_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "resources/resources.h"
#include "qt/screen_fit.h"
#include "qt/template_controls.h"
#include "qt/translation.h"

namespace ostrel {

namespace {

constexpr int kFileRole = Qt::UserRole;
constexpr QSize kWantedSize(760, 540);
constexpr int kContentsWidth = 220;

QString ReadText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing table of contents gives an empty
    // list and a missing page is still listed by its title.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

QString HelpPageForContext(int context)
{
    switch (context) {
    case HELP_CONTEXT_WRITE: return QStringLiteral("write.html");
    case HELP_CONTEXT_READ: return QStringLiteral("read.html");
    case HELP_CONTEXT_SELECT: return QStringLiteral("select.html");
    default: return QString::fromLatin1(kHelpContentsPage);
    }
}

QtHelpWindow::QtHelpWindow(QString root, QWidget* parent)
    : QWidget(parent, Qt::Window), m_root(std::move(root))
{
    setWindowTitle(Translated(kStringContext, kHelpWindowTitle));
    setWindowIcon(ProgramIcon());
    // Help left open must not keep the program running once its window is gone.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_browser = new QTextBrowser;
    m_browser->setOpenExternalLinks(true);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &QtHelpWindow::OnSourceChanged);

    // The buttons run across the window, so that the contents beside the
    // text can be narrow, or dragged away.
    m_splitter = new QSplitter;
    m_splitter->addWidget(CreateContentsPane());
    m_splitter->addWidget(m_browser);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setCollapsible(0, true);
    m_splitter->setCollapsible(1, false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(CreateButtons());
    layout->addWidget(m_splitter);
    resize(kWantedSize);
    SizePanes();
    LoadContents();

    // Ctrl+W as on every desktop, and the platform's own close key where it names another.
    QList<QKeySequence> closeKeys = {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close))
        if (!closeKeys.contains(key))
            closeKeys << key;
    for (const QKeySequence& key : closeKeys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

void QtHelpWindow::OpenOver(const QWidget* owner)
{
    if (!isVisible()) {
        const QRect area = AvailableArea(owner ? *owner : *this);
        const QSize size = FitToArea(kWantedSize, area);
        const QRect over = owner ? owner->window()->geometry() : area;
        setGeometry(CentredOver(size, over, area));
        SizePanes();
    }
    show();
    raise();
    activateWindow();
}

// The contents take a third of the window at most, the text the rest.
void QtHelpWindow::SizePanes()
{
    const int room = std::max(width() - m_splitter->handleWidth(), 2);
    const int contents = std::min(kContentsWidth, room / 3);
    m_splitter->setSizes({contents, room - contents});
}

// Never more than half the window, however it is resized.
void QtHelpWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QList<int> sizes = m_splitter->sizes();
    const int room = sizes.value(0) + sizes.value(1);
    if (sizes.value(0) > room / 2)
        m_splitter->setSizes({room / 2, room - room / 2});
}

QHBoxLayout* QtHelpWindow::CreateButtons()
{
    auto* contents = new QToolButton;
    contents->setText(tr("&Contents"));
    connect(contents, &QToolButton::clicked, this, &QtHelpWindow::ShowContents);
    auto* back = new QToolButton;
    back->setText(tr("&Back"));
    connect(back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    back->setEnabled(false);

    m_previous = new QToolButton;
    m_previous->setText(tr("&Previous"));
    connect(m_previous, &QToolButton::clicked, this, &QtHelpWindow::ShowPrevious);
    m_next = new QToolButton;
    m_next->setText(tr("&Next"));
    connect(m_next, &QToolButton::clicked, this, &QtHelpWindow::ShowNext);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addStretch();
    return buttons;
}

QWidget* QtHelpWindow::CreateContentsPane()
{
    m_search = new QLineEdit;
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, &QtHelpWindow::Filter);
    auto* label = new QLabel(tr("&Search:"));
    label->setBuddy(m_search);

    m_contents = new QListWidget;
    auto open = [this](QListWidgetItem* item) { ShowPage(item->data(kFileRole).toString()); };
    connect(m_contents, &QListWidget::itemClicked, this, open);
    connect(m_contents, &QListWidget::itemActivated, this, open);

    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(m_search);
    layout->addWidget(m_contents);
    return pane;
}

void QtHelpWindow::LoadContents()
{
    const QString toc = ReadText(m_root + QStringLiteral("/toc.tsv"));
    for (const QString& line : toc.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Skips lines without a tab, where the index is -1, and lines with an empty file name,
        // where it is 0.
        if (tab <= 0)
            continue;
        Page page;
        page.file = line.left(tab).trimmed();
        page.title = line.mid(tab + 1).trimmed();
        // Kept as lower-case plain text, so a search neither reads files again nor matches the
        // names of tags.
        page.text = QTextDocumentFragment::fromHtml(ReadText(m_root + QLatin1Char('/') + page.file))
                        .toPlainText()
                        .toLower();
        m_pages.push_back(std::move(page));
    }
    // An empty search matches every page and so fills the list.
    Filter(QString());
}

// Each word must occur in the title or the text, in any order and also as part of a longer word.
// "read tape" finds a page with "read" in its title and "tape" only in its text.
void QtHelpWindow::Filter(const QString& words)
{
    const QStringList wanted = words.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    m_contents->clear();
    for (const Page& page : m_pages) {
        const QString title = page.title.toLower();
        bool matches = true;
        for (const QString& word : wanted)
            matches = matches && (title.contains(word) || page.text.contains(word));
        if (!matches)
            continue;
        auto* item = new QListWidgetItem(page.title, m_contents);
        item->setData(kFileRole, page.file);
        // Clearing the list lost the selection, so the page on show is marked again if it is still
        // listed.
        if (page.file == m_current)
            m_contents->setCurrentItem(item);
    }
}

QStringList QtHelpWindow::ListedPages() const
{
    QStringList files;
    for (int row = 0; row < m_contents->count(); ++row)
        files << m_contents->item(row)->data(kFileRole).toString();
    return files;
}

QUrl QtHelpWindow::PageUrl(const QString& file) const
{
    // A root that begins with a colon is a Qt resource path: ":/help" and "read.html" give
    // "qrc:/help/read.html".
    if (m_root.startsWith(QLatin1Char(':')))
        return QUrl(QStringLiteral("qrc") + m_root + QLatin1Char('/') + file);
    return QUrl::fromLocalFile(m_root + QLatin1Char('/') + file);
}

void QtHelpWindow::ShowContents() { ShowPage(QString::fromLatin1(kHelpContentsPage)); }

void QtHelpWindow::ShowContext(int context) { ShowPage(HelpPageForContext(context)); }

void QtHelpWindow::ShowPage(const QString& file)
{
    m_browser->setSource(PageUrl(file));
    // Known even when the page is missing and the browser stays empty.
    m_current = file;
    // Called directly as well, so buttons and list follow even when the browser sends no signal
    // for the page.
    OnSourceChanged(PageUrl(file));
}

int QtHelpWindow::CurrentIndex() const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].file == m_current)
            return static_cast<int>(i);
    // The page on show is not in the table of contents, for instance one reached by a link.
    return -1;
}

bool QtHelpWindow::HasNext() const
{
    const int index = CurrentIndex();
    return index >= 0 && index + 1 < static_cast<int>(m_pages.size());
}

void QtHelpWindow::Step(int by)
{
    const int index = CurrentIndex();
    const int to = index + by;
    // The test of index matters: from -1 a step of 1 would give 0 and open the first page.
    if (index >= 0 && to >= 0 && to < static_cast<int>(m_pages.size()))
        ShowPage(m_pages[static_cast<size_t>(to)].file);
}

void QtHelpWindow::UpdateSteps()
{
    m_previous->setEnabled(HasPrevious());
    m_next->setEnabled(HasNext());
}

void QtHelpWindow::OnSourceChanged(const QUrl& url)
{
    // Only the last part of the path is kept, so files in the table of contents must be plain
    // names without a directory to be recognised. A link to a place within the page leaves the
    // name unchanged.
    m_current = url.fileName();
    UpdateSteps();
    for (int row = 0; row < m_contents->count(); ++row) {
        if (m_contents->item(row)->data(kFileRole).toString() == m_current) {
            m_contents->setCurrentRow(row);
            return;
        }
    }
    // The search may have filtered the current page out; then no row is highlighted.
    m_contents->clearSelection();
}

}  // namespace ostrel
