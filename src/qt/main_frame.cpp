#include "qt/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImageReader>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <iterator>

#include "resources/resources.h"
#include "qt/find_bar.h"
#include "qt/qt_form_view.h"
#include "qt/qt_listbox.h"
#include "qt/qt_text.h"
#include "qt/screen_fit.h"
#include "qt/template_controls.h"
#include "qt/translation.h"

namespace ostrel {

namespace {

constexpr QSize kWantedSize(720, 480);  // the first size, on a screen with room for it
constexpr int kIdleInterval = 250;  // ms between idle updates of the toolbar
constexpr QSize kButtonImage(16, 15);
constexpr int kProgressSteps = 1000;
constexpr int kPlaceWaitMs = 2000;  // a desktop maps a new window in far less

QKeySequence KeyOf(AccelKey key)
{
    switch (key) {
    case AccelKey::CtrlN: return QKeySequence(Qt::CTRL | Qt::Key_N);
    case AccelKey::CtrlO: return QKeySequence(Qt::CTRL | Qt::Key_O);
    case AccelKey::CtrlF: return QKeySequence(Qt::CTRL | Qt::Key_F);
    case AccelKey::F1: return QKeySequence(Qt::Key_F1);
    case AccelKey::Delete: return QKeySequence(Qt::Key_Delete);
    }
    return {};
}

// "&Open Archive...\tCtrl+O" as a button names it: "Open Archive".
QString ButtonText(const QString& menuText)
{
    QString text = menuText.left(menuText.indexOf(QLatin1Char('\t')));
    text.remove(QStringLiteral("..."));
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

// Image `index` of the toolbar strip, with its double-size twin when there is one.
QIcon ButtonImage(const QImage& strip, const QImage& strip2x, int index)
{
    QIcon icon;
    const QRect cell(QPoint(index * kButtonImage.width(), 0), kButtonImage);
    if (!strip.isNull())
        icon.addPixmap(QPixmap::fromImage(strip.copy(cell)));
    if (!strip2x.isNull()) {
        QPixmap large = QPixmap::fromImage(
            strip2x.copy(QRect(cell.topLeft() * 2, cell.size() * 2)));
        large.setDevicePixelRatio(2.0);
        icon.addPixmap(large);
    }
    return icon;
}

std::vector<std::string> LocalFiles(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.push_back(PathFromQString(url.toLocalFile()));
    return paths;
}

}  // namespace

QtMainFrame::QtMainFrame(CWinApp& app, QWidget* parent) : QMainWindow(parent), m_app(app)
{
    setWindowIcon(ProgramIcon());
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    createView();
    updateTitle();
    resize(FitToArea(kWantedSize, AvailableArea(*this)));
    connect(&m_idleTimer, &QTimer::timeout, this, &QtMainFrame::UpdateIdle);
    m_idleTimer.start(kIdleInterval);
    m_app.SetFrame(this);
}

QtMainFrame::~QtMainFrame()
{
    if (CDocument* document = m_app.Document())
        document->m_onTitleChanged = nullptr;
    if (CFormView* view = m_app.View(); view && view->Host() == m_form)
        view->Attach(nullptr);
    if (m_app.Frame() == this)
        m_app.SetFrame(nullptr);
}

QAction* QtMainFrame::makeAction(int id, const std::string& text)
{
    auto* action = new QAction(Translated(kMenuContext, text), this);
    action->setIconText(ButtonText(action->text()));
    action->setStatusTip(Translated(kStringContext, LoadString(id)));
    action->setIconVisibleInMenu(false);
    action->setData(id);
    m_actions[id] = action;
    return action;
}

void QtMainFrame::createActions()
{
    for (const MenuPopup& popup : MainMenu())
        for (const MenuItem& item : popup.items)
            if (item.id != 0)
                makeAction(item.id, item.text);
    for (const Accelerator& accelerator : Accelerators())
        if (QAction* action = Action(accelerator.id))
            action->setShortcut(KeyOf(accelerator.key));

    Action(ID_VIEW_TOOLBAR)->setCheckable(true);
    Action(ID_VIEW_STATUS_BAR)->setCheckable(true);
    connect(Action(ID_VIEW_TOOLBAR), &QAction::triggered, this, &QtMainFrame::toggleToolBar);
    connect(Action(ID_VIEW_STATUS_BAR), &QAction::triggered, this, &QtMainFrame::toggleStatusBar);
    // The desktop's quit key beside the menu's Exit; Ctrl+Q where the
    // platform names none.
    QList<QKeySequence> quit = QKeySequence::keyBindings(QKeySequence::Quit);
    if (quit.isEmpty())
        quit << QKeySequence(Qt::CTRL | Qt::Key_Q);
    Action(ID_APP_EXIT)->setShortcuts(quit);
    connect(Action(ID_APP_EXIT), &QAction::triggered, this, &QWidget::close);
    // The logic enables Find, as the archive commands; the bar is the window's.
    connect(Action(ID_ACTIONS_FIND), &QAction::triggered, this, [this] {
        if (m_form && m_form->Find())
            m_form->Find()->Open();
    });
    for (auto [id, action] : m_actions) {
        if (id == ID_VIEW_TOOLBAR || id == ID_VIEW_STATUS_BAR || id == ID_APP_EXIT ||
            id == ID_ACTIONS_FIND)
            continue;
        connect(action, &QAction::triggered, this, [this, id = id] { RunCommand(id); });
    }
}

void QtMainFrame::createMenus()
{
    for (const MenuPopup& popup : MainMenu()) {
        QMenu* menu = menuBar()->addMenu(Translated(kMenuContext, popup.text));
        for (const MenuItem& item : popup.items) {
            if (item.id == 0)
                menu->addSeparator();
            else
                menu->addAction(Action(item.id));
        }
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { updateMenu(menu); });
    }
}

void QtMainFrame::createToolBar()
{
    m_toolBar = addToolBar(tr("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(kButtonImage);
    // The bitmap's images belong to the buttons in table order.
    const QImage strip = QImageReader(QStringLiteral(":/toolbar/toolbar.png")).read();
    const QImage strip2x = QImageReader(QStringLiteral(":/toolbar/toolbar@2x.png")).read();
    int image = 0;
    for (int id : ToolbarButtons()) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = Action(id);
        if (!action)
            action = makeAction(id, LoadString(id));
        action->setIcon(ButtonImage(strip, strip2x, image++));
        m_toolBar->addAction(action);
    }
}

void QtMainFrame::createStatusBar()
{
    m_englishIdleMessage = ToQString(LoadString(AFX_IDS_IDLEMESSAGE));
    m_idleMessage = Translated(kStringContext, LoadString(AFX_IDS_IDLEMESSAGE));
    m_messagePane = new QLabel(m_idleMessage);
    statusBar()->addWidget(m_messagePane, 1);
    m_progress = new QProgressBar;
    m_progress->setRange(0, kProgressSteps);
    m_progress->setMaximumWidth(160);
    m_progress->setTextVisible(false);
    m_progress->hide();
    statusBar()->addWidget(m_progress);
    m_cancel = new QPushButton(Translated(kStringContext, kCancelPassText));
    m_cancel->setFocusPolicy(Qt::NoFocus);  // the listing keeps the focus
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, &QtMainFrame::RequestCancel);
    statusBar()->addWidget(m_cancel);
    for (int id : StatusIndicators()) {
        auto* indicator = new QLabel;
        indicator->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        indicator->setAlignment(Qt::AlignCenter);
        indicator->setMinimumWidth(
            indicator->fontMetrics().horizontalAdvance(ToQString(LoadString(id))) + 8);
        indicator->setProperty("indicator", id);
        statusBar()->addPermanentWidget(indicator);
        m_indicators.push_back(indicator);
    }
}

void QtMainFrame::createView()
{
    if (CFormView* view = m_app.View()) {
        m_form = new QtFormView(*view, this);
        setCentralWidget(m_form);
        view->Attach(m_form);
    }
    if (CDocument* document = m_app.Document())
        document->m_onTitleChanged = [this] { updateTitle(); };
}

QAction* QtMainFrame::Action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void QtMainFrame::updateAction(QAction* action)
{
    const int id = action->data().toInt();
    if (id == ID_VIEW_TOOLBAR) {
        action->setChecked(!m_toolBar->isHidden());
    } else if (id == ID_VIEW_STATUS_BAR) {
        action->setChecked(!statusBar()->isHidden());
    } else if (id != ID_APP_EXIT) {
        CCmdUI ui(id);
        m_app.UpdateCommand(ui);
        action->setEnabled(ui.m_bEnabled);
        action->setCheckable(ui.m_nCheck != 0);
        action->setChecked(ui.m_nCheck != 0);
        if (ui.m_strText)
            action->setText(Translated(kMenuContext, *ui.m_strText));
        action->setVisible(ui.m_bVisible);
    }
}

void QtMainFrame::updateMenu(QMenu* menu)
{
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            updateAction(action);
}

void QtMainFrame::UpdateIdle()
{
    if (m_app.InCommand())
        return;  // a long pass keeps the window painted; nothing else runs
    for (int id : ToolbarButtons())
        if (QAction* action = Action(id); action && id != 0)
            updateAction(action);
    // A key works only while its action is enabled, menu shown or not.
    for (const Accelerator& accelerator : Accelerators())
        if (QAction* action = Action(accelerator.id))
            updateAction(action);
    const LockState locks = m_lockKeys.State();
    const bool lit[] = {locks.caps, locks.num, locks.scroll};
    for (size_t i = 0; i < m_indicators.size() && i < std::size(lit); ++i)
        m_indicators[i]->setText(
            lit[i] ? ToQString(LoadString(m_indicators[i]->property("indicator").toInt()))
                   : QString());
    if (m_closePending)
        afterCommand();
    openDroppedFiles();
}

void QtMainFrame::RunCommand(int id)
{
    // A command disabled since its button was last updated does not run.
    m_app.DispatchCommand(id);
    afterCommand();
}

void QtMainFrame::updateActions()
{
    for (auto [id, action] : m_actions)
        updateAction(action);
}

void QtMainFrame::afterCommand()
{
    if (m_app.InCommand())
        return;
    updateActions();
    if (m_closePending) {
        m_closePending = false;
        close();
    }
}

void QtMainFrame::toggleToolBar(bool show)
{
    m_toolBar->setVisible(show);
    Action(ID_VIEW_TOOLBAR)->setChecked(show);
}

void QtMainFrame::toggleStatusBar(bool show)
{
    statusBar()->setVisible(show);
    Action(ID_VIEW_STATUS_BAR)->setChecked(show);
}

void QtMainFrame::updateTitle() { setWindowTitle(ToQString(m_app.FrameTitle())); }

QString QtMainFrame::MessageText() const { return m_messagePane->text(); }

void QtMainFrame::SetMessageText(const QString& text)
{
    // A hover tip shown as the pass began would hide the pane for all of it.
    statusBar()->clearMessage();
    // The logic says "Ready" in English; the pane says it in the window's language.
    m_messagePane->setText(text == m_englishIdleMessage ? m_idleMessage : text);
    // A pass that sets a text for each of thousands of files would spend
    // its time painting them: at once only when none was painted lately,
    // otherwise with the pass's next events.
    constexpr int kPaintInterval = 100;  // ms
    if (m_messagePane->isVisible() &&
        (!m_sinceMessagePaint.isValid() || m_sinceMessagePaint.elapsed() >= kPaintInterval)) {
        m_messagePane->repaint();
        m_sinceMessagePaint.start();
    }
}

void QtMainFrame::ShowProgress(int64_t done, int64_t total)
{
    const int64_t steps = total > 0 ? std::clamp<int64_t>(done, 0, total) * kProgressSteps / total
                                    : 0;
    // Painted with the pass's other events: painting at every call would
    // cost a long listing more than the listing itself.
    m_progress->setValue(static_cast<int>(steps));
    m_progress->show();
    m_cancel->show();
}

void QtMainFrame::RequestCancel()
{
    if (m_cancel->isVisible())
        m_cancelRequested = true;
}

void QtMainFrame::EndProgress()
{
    m_progress->hide();
    m_cancel->hide();
    m_cancelRequested = false;
    // The last lines of a listing reach the view now rather than in a later batch.
    if (m_form)
        for (QtListBox* listBox : m_form->findChildren<QtListBox*>())
            listBox->Sync();
}

void QtMainFrame::ShowWindow()
{
    // Greyed and checked as the application says before it is first
    // painted, also when a start-up pass runs on.
    updateActions();
    show();
    if (!m_shown) {
        m_shown = true;
        waitUntilPlaced();
    }
}

void QtMainFrame::waitUntilPlaced()
{
    // The desktop places and maps the window before a first listing runs, so
    // that the window is painted meanwhile and its message boxes open over
    // it, not where the window was before the desktop placed it.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < kPlaceWaitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtMainFrame::DragAcceptFiles() { setAcceptDrops(true); }

void QtMainFrame::ActivateFrame()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool QtMainFrame::event(QEvent* event)
{
    // While a command runs the pane shows its text, whatever the mouse rests on.
    if (event->type() == QEvent::StatusTip && m_app.InCommand())
        return true;
    return QMainWindow::event(event);
}

void QtMainFrame::closeEvent(QCloseEvent* event)
{
    // Closed once the running command has ended, never in the middle of it.
    if (m_app.InCommand()) {
        m_closePending = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void QtMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Members dragged out of the listing are no archives to open here.
    if (event->source())
        return;
    if (!m_app.InCommand() && !LocalFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

void QtMainFrame::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths = LocalFiles(event->mimeData());
    if (m_app.InCommand() || paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened after the drop has ended, so the program the files came from
    // does not wait for the listing.
    m_droppedFiles.push_back(std::move(paths));
    QMetaObject::invokeMethod(this, &QtMainFrame::openDroppedFiles, Qt::QueuedConnection);
}

void QtMainFrame::openDroppedFiles()
{
    while (!m_droppedFiles.empty() && !m_app.InCommand()) {
        std::vector<std::string> paths = std::move(m_droppedFiles.front());
        m_droppedFiles.erase(m_droppedFiles.begin());
        m_app.OnDropFiles(paths);
        afterCommand();
    }
}

}  // namespace ostrel
