/*
 * Serves the program's requests for message boxes, dialogs, file choosers, status text, help,
 * settings and the clipboard through Qt. A long pass brackets its work with BeginWaitCursor and
 * EndWaitCursor, and the depth they count decides whether status text may be held back and whether
 * a question needs the arrow cursor. SetMessageText and ShowProgress also run the event loop at
 * intervals, so the window keeps painting during the pass. The main frame may be absent, in which
 * case status and progress calls change nothing on screen.
 */
#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

#include "resources/resources.h"
#include "platform/framework.h"
#include "platform/qt/help_window.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_text.h"

namespace ostrel {

namespace {

constexpr int kRepaintInterval = 100;  // ms between event passes of a long pass
const std::string kOpenArchiveFilter =
    "All Files (*.*)|*.*|Tar Files (*.tar)|*.tar|Cpio Files (*.cpio)|*.cpio||";

// Dialogs and message boxes are light grey with black text.
void SetDialogColours()
{
    QPalette palette = QApplication::palette("QDialog");
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    // The disabled group is left out, so greyed text keeps the colour it had in the palette copied
    // above.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
    }
    QApplication::setPalette(palette, "QDialog");
    QApplication::setPalette(palette, "QMessageBox");
}

// The wait cursor gives way to the arrow while the user is asked something.
class ArrowWhileAsking {
public:
    // Qt stacks override cursors, so the arrow covers the wait cursor and popping it brings the
    // wait cursor back. The flag is fixed here, so the destructor pops exactly what was pushed
    // even if the wait depth changes meanwhile.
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
    // A copy would pop the cursor a second time and take away the wait cursor of the pass.
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

private:
    bool m_active;
};

// Turns a list with semicolons into Qt's list with spaces: "*.*;*.tar" becomes "* *.tar". Qt takes
// "*.*" literally and would pass over names without a dot.
QString QtPatterns(const std::string& patterns)
{
    QStringList list;
    for (const QString& pattern : ToQString(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list << (pattern.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : pattern.trimmed());
    return list.join(QLatin1Char(' '));
}

}  // namespace

// Splits text and pattern pairs joined by bars. "Tar Files (*.tar)|*.tar||" gives the one entry
// "Tar Files (*.tar) (*.tar)"; the second closing bar is then found at start itself, which ends
// the loop.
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
        // A last pattern without a closing bar runs to the end of the string, and start then lies
        // past the end.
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

QtPlatform::QtPlatform() { SetDialogColours(); }

QtPlatform::~QtPlatform()
{
    // Override cursors belong to the whole application, so any still pushed would outlast this
    // object.
    while (m_waitDepth > 0)
        EndWaitCursor();
}

void QtPlatform::SetMainFrame(QtMainFrame* frame)
{
    m_frame = frame;
    // A null frame leaves m_app as it was, so PostCommand can still dispatch to the application
    // without a window.
    if (frame)
        m_app = &frame->App();
}

QtHelpWindow& QtPlatform::HelpWindow()
{
    if (!m_help)
        m_help = std::make_unique<QtHelpWindow>();
    return *m_help;
}

// A box opened from within a dialog must belong to that dialog rather than to the frame, which the
// dialog blocks. Without a frame the result is null and the box has no parent.
QWidget* QtPlatform::ModalParent() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return m_frame.data();
}

int QtPlatform::MessageBox(const std::string& text, MsgType type)
{
    // Text held back by the interval is shown first, so the status behind the question is current.
    ShowMessageText();
    ArrowWhileAsking arrow(m_waitDepth > 0);
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton first = QMessageBox::Ok;
    if (type == MsgType::YesNo) {
        buttons = QMessageBox::Yes | QMessageBox::No;
        first = QMessageBox::Yes;
    } else if (type == MsgType::YesNoCancel) {
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        first = QMessageBox::Yes;
    }
    QMessageBox box(QMessageBox::NoIcon, ToQString(kAppTitle), ToQString(text), buttons,
                    ModalParent());
    // Qt would otherwise guess the format, and a message holding something like a tag could be
    // drawn as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(first);
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    // The Ok button arrives here too. A plain message gives IDOK however it was closed; a question
    // closed without one of its buttons counts as cancelled.
    default: return type == MsgType::Ok ? IDOK : IDCANCEL;
    }
}

void QtPlatform::BeginWaitCursor()
{
    ++m_waitDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtPlatform::EndWaitCursor()
{
    // An end without a begin is ignored, which keeps the depth equal to the number of wait cursors
    // pushed.
    if (m_waitDepth == 0)
        return;
    ShowMessageText();
    --m_waitDepth;
    QApplication::restoreOverrideCursor();
}

void QtPlatform::KeepWindowAlive()
{
    // Paints and answers the desktop; the user's input waits for the pass to end.
    if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kRepaintInterval)
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Started after the events are handled, so the time they took does not count towards the next
    // interval.
    m_sinceEvents.start();
}

void QtPlatform::SetMessageText(const std::string& text)
{
    // During a pass a new text is painted at most every kRepaintInterval:
    // painting each one would cost a pass of many small members more than
    // its work. The last one is shown when the pass ends or asks the user.
    m_messageText = ToQString(text);
    m_messagePending = true;
    // Within a pass, texts set at 0, 40 and 120 ms show the first and the third; the second is
    // replaced while it waits. Outside a pass each one shows at once.
    if (m_waitDepth == 0 || !m_sinceMessage.isValid() || m_sinceMessage.elapsed() >= kRepaintInterval)
        ShowMessageText();
    KeepWindowAlive();
}

void QtPlatform::ShowMessageText()
{
    if (!m_messagePending)
        return;
    // The flag falls even without a frame, so a text set before a frame exists is not shown later.
    m_messagePending = false;
    if (m_frame)
        m_frame->SetMessageText(m_messageText);
    m_sinceMessage.start();
}

void QtPlatform::ShowProgress(int64_t done, int64_t total)
{
    if (m_frame)
        m_frame->ShowProgress(done, total);
    KeepWindowAlive();
}

void QtPlatform::EndProgress()
{
    if (m_frame)
        m_frame->EndProgress();
}

int QtPlatform::DoModal(CDialog& dialog)
{
    ShowMessageText();
    ArrowWhileAsking arrow(m_waitDepth > 0);
    return RunModal(dialog, ModalParent());
}

bool QtPlatform::ExecFileDialog(QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

std::optional<std::string> QtPlatform::ChooseFile(const std::string& filter, bool save)
{
    ArrowWhileAsking arrow(m_waitDepth > 0);
    QFileDialog dialog(ModalParent(), QString(), QDir::currentPath());
    // Qt's own chooser, so that "*.*" takes names without a dot as well.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Hides the pattern list that ChooserFilters appends, so the user sees only the entry's own
    // text.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet, while opening needs a file that does.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(ChooserFilters(filter));
    if (!ExecFileDialog(dialog) || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return PathFromQString(dialog.selectedFiles().first());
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
    // The command runs from the event loop, after the caller has returned or inside a later
    // KeepWindowAlive. Frame and application are looked up at that moment, so a frame set or
    // cleared in between is respected. Destroying m_postTarget drops commands still queued.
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

void QtPlatform::OpenTextViewer(const std::string& path)
{
    // The path is made absolute because a file URL built from a relative one would not locate the
    // file.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(PathToQString(path)).absoluteFilePath()));
}

void QtPlatform::WinHelp(int data, HelpCommand command)
{
    QtHelpWindow& help = HelpWindow();
    if (command == HelpCommand::Context)
        help.ShowContext(data);
    else
        help.ShowContents();
    // Help may already be open behind other windows, so it is also raised and activated.
    help.show();
    help.raise();
    help.activateWindow();
}

namespace {

// ~/.config/ostrel/ostrel.conf
QSettings ProgramSettings() { return QSettings(QSettings::UserScope, "ostrel", "ostrel"); }

QString SettingKey(const std::string& section, const std::string& entry)
{
    return ToQString(section) + QLatin1Char('/') + ToQString(entry);
}

}  // namespace

int QtPlatform::GetProfileInt(const std::string& section, const std::string& entry,
                              int defaultValue)
{
    bool ok = false;
    const int value = ProgramSettings().value(SettingKey(section, entry)).toInt(&ok);
    // A missing entry and one that does not read as a number both give the default.
    return ok ? value : defaultValue;
}

void QtPlatform::WriteProfileInt(const std::string& section, const std::string& entry,
                                 int value)
{
    ProgramSettings().setValue(SettingKey(section, entry), value);
}

void QtPlatform::EmptyClipboard() { QGuiApplication::clipboard()->clear(); }

bool QtPlatform::SetClipboardText(const std::string& text)
{
    QGuiApplication::clipboard()->setText(ToQString(text));
    return true;
}

}  // namespace ostrel
