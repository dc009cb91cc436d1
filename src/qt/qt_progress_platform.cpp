#include "qt/qt_progress_platform.h"

#include <cstdio>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "resources/resources.h"
#include "qt/qt_text.h"
#include "qt/translation.h"

namespace ostrel {

namespace {

constexpr int kEventInterval = 100;  // ms between event passes
constexpr int kShowAfter = 400;      // ms: a quick action shows no window
constexpr int kSteps = 1000;
constexpr int kTextColumns = 60;     // average characters the text has room for

}  // namespace

QtProgressWindow::QtProgressWindow() : m_text(new QLabel), m_bar(new QProgressBar)
{
    setWindowTitle(ToQString(kAppTitle));
    setWindowIcon(QIcon(QStringLiteral(":/icons/ostrel.png")));
    m_text->setMinimumWidth(kTextColumns * m_text->fontMetrics().averageCharWidth());
    m_text->setTextFormat(Qt::PlainText);
    m_bar->setRange(0, kSteps);
    m_bar->setTextVisible(false);
    auto* cancel = new QPushButton(Translated(kStringContext, kCancelPassText));
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    auto* row = new QHBoxLayout;
    row->addWidget(m_bar, 1);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(row);
}

void QtProgressWindow::SetText(const QString& text)
{
    // A text wider than the label loses its middle, so a long path keeps its start and its file
    // name.
    m_text->setText(m_text->fontMetrics().elidedText(text, Qt::ElideMiddle, m_text->width()));
}

void QtProgressWindow::SetProgress(int64_t done, int64_t total)
{
    // With 3 of 8 done the bar stands at 3 * 1000 / 8 = 375. A total of zero or less shows an
    // empty bar, which also keeps the clamp and the division valid.
    m_bar->setValue(total > 0 ? static_cast<int>(std::clamp<int64_t>(done, 0, total) * kSteps / total) : 0);
}

void QtProgressWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window stops the action as Cancel does; it closes when the action ends.
    Cancel();
    // An ignored close event leaves the window open.
    event->ignore();
}

void QtProgressWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        Cancel();
    else
        QWidget::keyPressEvent(event);
}

QtProgressPlatform::QtProgressPlatform()
{
    // kShowAfter counts from here, not from the first text or progress.
    m_running.start();
}

int QtProgressPlatform::MessageBox(const std::string& text, MsgType type)
{
    const bool question = type != MsgType::Ok && type != MsgType::Information;
    // Once the program was told to end, nobody waits for a box: the text
    // goes where a terminal shows it.
    if (QuitSignals::Raised()) {
        std::fprintf(stderr, "ostrel: %s\n", text.c_str());
        return question ? IDNO : IDOK;
    }
    ShowPendingText();
    QMessageBox box(type == MsgType::Information ? QMessageBox::Information
                    : question                   ? QMessageBox::Question
                                                 : QMessageBox::Warning,
                    ToQString(kAppTitle), ToQString(text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    m_window.isVisible() ? &m_window : nullptr);
    box.setTextFormat(Qt::PlainText);
    if (question)
        box.setDefaultButton(type == MsgType::YesNo ? QMessageBox::Yes : QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return question ? IDNO : IDOK;
    }
}

void QtProgressPlatform::SetMessageText(const std::string& text)
{
    // A text for each member comes faster than anyone reads it: only the
    // one standing when the window is painted is laid out.
    m_pendingText = text;
    KeepAlive();
}

void QtProgressPlatform::ShowPendingText()
{
    if (m_pendingText) {
        m_window.SetText(PathToQString(*m_pendingText));
        m_pendingText.reset();
    }
}

void QtProgressPlatform::ShowProgress(int64_t done, int64_t total)
{
    m_window.SetProgress(done, total);
    KeepAlive();
}

bool QtProgressPlatform::CancelRequested()
{
    KeepAlive();
    return m_window.Cancelled();
}

void QtProgressPlatform::KeepAlive()
{
    if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kEventInterval)
        return;
    ShowPendingText();
    if (!m_window.isVisible() && m_running.elapsed() >= kShowAfter)
        m_window.show();
    // The window holds nothing but Cancel: all of its input is taken.
    QCoreApplication::processEvents();
    m_sinceEvents.start();
}

}  // namespace ostrel
