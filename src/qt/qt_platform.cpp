#include "qt/qt_platform.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QSettings>
#include <QStyle>
#include <QScreen>
#include <QTreeView>
#include <QUrl>

#include "resources/resources.h"
#include "platform/framework.h"
#include "qt/help_window.h"
#include "qt/qt_dialog.h"
#include "qt/qt_text.h"
#include "qt/screen_fit.h"

namespace ostrel {

namespace {

constexpr int kRepaintInterval = 100;  // ms between event passes of a long pass

// Text on the clipboard as the UTF-8 bytes it was given: a copy as UTF-16
// would more than double the memory of a large listing. Other programs are
// given the same bytes on request.
class Utf8Text : public QMimeData {
public:
    explicit Utf8Text(std::string text) : m_text(std::move(text)) {}
    QStringList formats() const override { return {kUtf8Format, kPlainFormat}; }

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override
    {
        if (format != kUtf8Format && format != kPlainFormat)
            return {};
        return QByteArray::fromRawData(m_text.data(), static_cast<qsizetype>(m_text.size()));
    }

private:
    static inline const QString kUtf8Format = QStringLiteral("text/plain;charset=utf-8");
    static inline const QString kPlainFormat = QStringLiteral("text/plain");
    std::string m_text;
};

// Room beside a caption for the title bar's icon and buttons, in average
// characters of the title font.
constexpr int kTitleBarRoom = 16;

// The decorations of a dialog: a title and a close button.
constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// A file chooser shows this many average characters and lines at least.
constexpr int kChooserColumns = 110;
constexpr int kChooserLines = 32;

// User input that a long pass keeps away from the window.
bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Drops user input for as long as it lives; close requests pass, and the
// main window keeps them until the pass has ended.
class DropInput : public QObject {
public:
    DropInput() { QCoreApplication::instance()->installEventFilter(this); }
    ~DropInput() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return IsUserInput(event->type()); }
};

bool IsMouseInput(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// The input a pass takes: clicks on the Cancel button beside the progress
// bar, and Escape, which presses it. The rest goes: a click held back until
// the pass ends would run a command the user no longer means.
class PassInput : public QObject {
public:
    explicit PassInput(QtMainFrame* frame) : m_frame(frame)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PassInput() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!IsUserInput(type))
            return false;
        if (!m_frame)
            return true;
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_frame->RequestCancel();
            return true;
        }
        if (!IsMouseInput(type))
            return true;
        // A window hands its mouse events on to the widget under the pointer.
        return !receiver->isWindowType() && receiver != m_frame->CancelButton();
    }

private:
    QPointer<QtMainFrame> m_frame;
};

// Centred over the window it belongs to once it has its size (Qt places a
// box before it sizes it to its text), inside the screen. A text too long
// for most of the screen scrolls.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QRect area = AvailableArea(*this);
        const QSize frame = frameGeometry().size() - size();  // the title bar and borders
        const QSize whole = frameGeometry().size();
        if (FitToArea(whole, area) != whole) {
            // Room beside the text for its scroll bar.
            const QSize bar(style()->pixelMetric(QStyle::PM_ScrollBarExtent), 0);
            ScrollText(FitToArea(whole + bar, area) - frame);
        }
        QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        const QRect over = owner ? owner->frameGeometry() : area;
        move(CentredOver(size() + frame, over, area).topLeft());
    }

    bool event(QEvent* event) override
    {
        // The box sizes itself to its text at each layout pass; one whose
        // text scrolls keeps the size it was given.
        const bool result = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && m_fitted.isValid())
            setFixedSize(m_fitted);
        return result;
    }

private:
    void ScrollText(QSize fitted)
    {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (!label || !grid || label->parentWidget() != this)
            return;
        int row = 0, column = 0, rows = 1, columns = 1;
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
        grid->activate();  // the label has its width in the box
        auto* scroll = new QScrollArea(this);
        // As wide as the text was, with its scroll bar beside it.
        scroll->setMinimumWidth(label->width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(label);  // takes it out of the grid
        grid->addWidget(scroll, row, column, rows, columns);
        m_fitted = fitted;
        setFixedSize(fitted);
    }

    QSize m_fitted;
};

QMessageBox::Icon IconOf(MsgType type)
{
    switch (type) {
    case MsgType::YesNo:
    case MsgType::YesNoDefaultNo:
    case MsgType::YesNoCancel: return QMessageBox::Question;
    case MsgType::Information: return QMessageBox::Information;
    case MsgType::Ok: break;
    }
    return QMessageBox::Warning;
}

// Wide enough for its caption in the title bar; Qt sizes a box for its text.
void MakeRoomForCaption(QMessageBox& box)
{
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    const int width = metrics.horizontalAdvance(box.windowTitle()) +
                      kTitleBarRoom * metrics.averageCharWidth();
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

// The wait cursor gives way to the arrow while the user is asked something.
class ArrowWhileAsking {
public:
    explicit ArrowWhileAsking(bool waiting) : m_active(waiting)
    {
        if (m_active)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileAsking()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
    }
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

private:
    bool m_active;
};

// The size, kind and date columns as wide as what they show ("100.5 KiB"
// cut to "100....KiB" says nothing); the name takes the rest.
void ShowColumnsWhole(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

QString QtPatterns(const std::string& patterns)
{
    QStringList list;
    for (const QString& pattern : ToQString(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list << (pattern.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : pattern.trimmed());
    return list.join(QLatin1Char(' '));
}

}  // namespace

QStringList ChooserFilters(const std::string& filter)
{
    // Each entry keeps its own text, "(*.*)" and all, and carries the Qt
    // patterns after it, which the chooser hides.
    QStringList filters;
    size_t start = 0;
    while (start < filter.size()) {
        const size_t textEnd = filter.find('|', start);
        if (textEnd == std::string::npos || textEnd == start)
            break;
        size_t patternEnd = filter.find('|', textEnd + 1);
        if (patternEnd == std::string::npos)
            patternEnd = filter.size();
        const std::string text = filter.substr(start, textEnd - start);
        const std::string patterns = filter.substr(textEnd + 1, patternEnd - textEnd - 1);
        filters << ToQString(text) + QStringLiteral(" (") + QtPatterns(patterns) +
                       QLatin1Char(')');
        start = patternEnd + 1;
    }
    return filters;
}

QtPlatform::QtPlatform() = default;

QtPlatform::~QtPlatform()
{
    while (m_waitDepth > 0)
        EndWaitCursor();
}

void QtPlatform::SetMainFrame(QtMainFrame* frame)
{
    m_frame = frame;
    if (frame)
        m_app = &frame->App();
}

QtHelpWindow& QtPlatform::HelpWindow()
{
    if (!m_help)
        m_help = std::make_unique<QtHelpWindow>();
    return *m_help;
}

QWidget* QtPlatform::ModalParent() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return m_frame.data();
}

int QtPlatform::MessageBox(const std::string& text, MsgType type)
{
    ShowMessageText();
    ShowPendingProgress();
    TakeHeldEvents();
    ArrowWhileAsking arrow(m_waitDepth > 0);
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton first = QMessageBox::Ok;
    if (type == MsgType::YesNo || type == MsgType::YesNoDefaultNo) {
        buttons = QMessageBox::Yes | QMessageBox::No;
        first = type == MsgType::YesNo ? QMessageBox::Yes : QMessageBox::No;
    } else if (type == MsgType::YesNoCancel) {
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        first = QMessageBox::Yes;
    }
    CentredMessageBox box(IconOf(type), ToQString(kAppTitle), ToQString(text), buttons,
                          ModalParent());
    box.setWindowFlags(kDialogFlags);
    box.setWindowModality(Qt::WindowModal);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(first);
    MakeRoomForCaption(box);
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return type == MsgType::Ok || type == MsgType::Information ? IDOK : IDCANCEL;
    }
}

void QtPlatform::BeginWaitCursor()
{
    if (m_waitDepth++ == 0)
        m_sinceEvents.invalidate();  // a pass shows its start at once
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtPlatform::EndWaitCursor()
{
    if (m_waitDepth == 0)
        return;
    ShowMessageText();
    --m_waitDepth;
    QApplication::restoreOverrideCursor();
}

void QtPlatform::KeepWindowAlive()
{
    if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kRepaintInterval)
        return;
    RunEventsOfPass();
}

void QtPlatform::RunEventsOfPass()
{
    // Paints and answers the desktop, and takes Cancel. Close requests wait
    // for the pass to end, and so do posted commands.
    PassInput input(m_frame);
    QCoreApplication::processEvents();
    m_sinceEvents.start();
}

void QtPlatform::TakeHeldEvents()
{
    // Before a pass shows a window with its own loop, what the user did
    // meanwhile is taken out: that loop would drop a close request, as the
    // main window is blocked by the modal one, and give typed keys to the
    // new window. The main window notes the close and closes once the pass
    // has ended; the rest goes.
    if (m_waitDepth == 0)
        return;
    DropInput drop;
    QCoreApplication::processEvents();
}

void QtPlatform::SetMessageText(const std::string& text)
{
    // During a pass a new text reaches the window at most every
    // kRepaintInterval: even turning each one into a QString would cost a
    // pass of many small members more than its work. The last one is shown
    // when the pass ends or asks the user.
    m_messageText = text;
    m_messagePending = true;
    if (m_waitDepth == 0 || !m_sinceMessage.isValid() || m_sinceMessage.elapsed() >= kRepaintInterval)
        ShowMessageText();
    KeepWindowAlive();
}

void QtPlatform::ShowMessageText()
{
    if (!m_messagePending)
        return;
    m_messagePending = false;
    if (m_frame)
        m_frame->SetMessageText(ToQString(m_messageText));
    m_sinceMessage.start();
}

void QtPlatform::ShowProgress(int64_t done, int64_t total)
{
    // Like the text: a pass reports for every block and member, the window
    // takes the latest at most every kRepaintInterval.
    m_progress = {done, total};
    m_progressPending = true;
    if (!m_sinceProgress.isValid() || m_sinceProgress.elapsed() >= kRepaintInterval)
        ShowPendingProgress();
    KeepWindowAlive();
}

void QtPlatform::ShowPendingProgress()
{
    if (!m_progressPending)
        return;
    m_progressPending = false;
    if (m_frame)
        m_frame->ShowProgress(m_progress.first, m_progress.second);
    m_sinceProgress.start();
}

void QtPlatform::EndProgress()
{
    m_progressPending = false;
    m_sinceProgress.invalidate();  // the next pass shows its start at once
    if (m_frame)
        m_frame->EndProgress();
}

bool QtPlatform::CancelRequested() { return m_frame && m_frame->CancelRequested(); }

int QtPlatform::DoModal(CDialog& dialog)
{
    ShowMessageText();
    TakeHeldEvents();
    ArrowWhileAsking arrow(m_waitDepth > 0);
    return RunModal(dialog, ModalParent());
}

bool QtPlatform::ExecFileDialog(QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

QString QtPlatform::ChooserDirectory() const
{
    // The current archive's directory, else the one last chosen in.
    if (m_app && m_app->Document()) {
        const QFileInfo archive(PathToQString(m_app->Document()->GetPathName()));
        if (archive.isAbsolute() && archive.dir().exists())
            return archive.absolutePath();
    }
    if (!m_lastDirectory.isEmpty() && QDir(m_lastDirectory).exists())
        return m_lastDirectory;
    return QDir::currentPath();
}

std::optional<std::string> QtPlatform::ChooseFile(const std::string& filter, bool save)
{
    TakeHeldEvents();
    ArrowWhileAsking arrow(m_waitDepth > 0);
    QFileDialog dialog(ModalParent(), QString(), ChooserDirectory());
    dialog.setWindowModality(Qt::WindowModal);
    // Qt's own chooser, so that "*.*" takes names without a dot as well.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(ChooserFilters(filter));
    const QFontMetrics metrics(dialog.font());
    const QSize usable = FitToArea(
        QSize(kChooserColumns * metrics.averageCharWidth(), kChooserLines * metrics.height()),
        AvailableArea(dialog));
    dialog.resize(dialog.sizeHint().expandedTo(usable));
    ShowColumnsWhole(dialog);
    if (!ExecFileDialog(dialog) || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    m_lastDirectory = QFileInfo(chosen).absolutePath();
    return PathFromQString(chosen);
}

std::optional<FileChoice> QtPlatform::ChooseNewArchive()
{
    auto path = ChooseFile(kNewArchiveFilter, true);
    if (!path)
        return std::nullopt;
    return FileChoice{*path, PathFromQString(QFileInfo(PathToQString(*path)).fileName())};
}

std::optional<std::string> QtPlatform::ChooseArchiveToOpen()
{
    return ChooseFile(kOpenArchiveFilter, false);
}

void QtPlatform::PostCommand(int id)
{
    QMetaObject::invokeMethod(
        &m_postTarget,
        [this, id] {
            if (m_frame)
                m_frame->RunCommand(id);
            else if (m_app)
                m_app->DispatchCommand(id);
        },
        Qt::QueuedConnection);
}

bool QtPlatform::OpenTextViewer(const std::string& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(PathToQString(path)).absoluteFilePath()));
}

void QtPlatform::OpenWithDesktop(const std::string& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(PathToQString(path)));
}

void QtPlatform::WinHelp(int data, HelpCommand command)
{
    QtHelpWindow& help = HelpWindow();
    if (command == HelpCommand::Context)
        help.ShowContext(data);
    else
        help.ShowContents();
    help.OpenOver(m_frame.data());
}

namespace {

QString SettingKey(const std::string& section, const std::string& entry)
{
    return ToQString(section) + QLatin1Char('/') + ToQString(entry);
}

}  // namespace

// ~/.config/ostrel/ostrel.conf
QSettings& QtPlatform::Settings()
{
    if (!m_settings)
        m_settings = std::make_unique<QSettings>(QSettings::UserScope, "ostrel", "ostrel");
    return *m_settings;
}

int QtPlatform::GetProfileInt(const std::string& section, const std::string& entry,
                              int defaultValue)
{
    bool ok = false;
    const int value = Settings().value(SettingKey(section, entry)).toInt(&ok);
    return ok ? value : defaultValue;
}

void QtPlatform::WriteProfileInt(const std::string& section, const std::string& entry,
                                 int value)
{
    Settings().setValue(SettingKey(section, entry), value);
}

// Kept as bytes: a path need not be UTF-8.
std::string QtPlatform::GetProfileString(const std::string& section, const std::string& entry,
                                         const std::string& defaultValue)
{
    const QVariant value = Settings().value(SettingKey(section, entry));
    if (!value.isValid())
        return defaultValue;
    const QByteArray bytes = value.toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void QtPlatform::WriteProfileString(const std::string& section, const std::string& entry,
                                    const std::string& value)
{
    if (value.empty())
        Settings().remove(SettingKey(section, entry));
    else
        Settings().setValue(SettingKey(section, entry),
                                   QByteArray(value.data(), static_cast<qsizetype>(value.size())));
}

bool QtPlatform::SetClipboardText(std::string text)
{
    QGuiApplication::clipboard()->setMimeData(new Utf8Text(std::move(text)));
    return true;
}

}  // namespace ostrel
