/*
 * Exercises the Qt side of the program's platform calls: file choosers, message boxes, the wait
 * cursor, posted commands, the clipboard and the help window. Choosers and boxes wait for a user,
 * so the tests play that part. ChooserPlatform hands the finished file dialog to a callback in
 * place of running it, and a message box is answered by code that is set up before the call and
 * runs once the box is open. What the user would see is checked inside the callback; what the
 * caller gets is checked after it.
 */
#include "qt/qt_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "resources/resources.h"
#include "qt/help_window.h"
#include "support/modal.h"
#include "support/one_document_app.h"

namespace ostrel {
namespace {

// Plays the user in the file choosers.
class ChooserPlatform : public QtPlatform {
public:
    // Receives the dialog once the platform has set it up. True stands for accepting it and false
    // for cancelling. It must be set before a chooser opens, since calling an empty std::function
    // throws.
    std::function<bool(QFileDialog&)> m_user;

protected:
    bool ExecFileDialog(QFileDialog& dialog) override { return m_user(dialog); }
};

// Finds the list of file types by the object name that Qt's own dialog gives it. Without such a
// list the result is empty, so a comparison fails and nothing is dereferenced.
QStringList ShownFilters(QFileDialog& dialog)
{
    QStringList shown;
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; combo && i < combo->count(); ++i)
        shown << combo->itemText(i);
    return shown;
}

// The input is text and patterns in turn, parted by "|". Qt takes the patterns from the last
// parentheses, so they are added there with spaces for semicolons, and the text keeps its own:
// "Sources (*.c;*.h)|*.c;*.h||" becomes "Sources (*.c;*.h) (*.c *.h)". The pattern *.* becomes *,
// because Qt would ask for a real dot in the name.
TEST(ChooserFilters, KeepTheirTextsAndLetStarDotStarMatchEveryName)
{
    EXPECT_EQ(ChooserFilters(kNewArchiveFilter),
              (QStringList{"All Files (*.*) (*)", "Tar Files (*.tar) (*.tar)"}));
    EXPECT_EQ(ChooserFilters("Sources (*.c;*.h)|*.c;*.h||"),
              (QStringList{"Sources (*.c;*.h) (*.c *.h)"}));
    EXPECT_TRUE(ChooserFilters("").isEmpty());
}

TEST(QtPlatform, NewArchiveChooserAsksBeforeReplacingAndGivesPathAndName)
{
    ChooserPlatform platform;
    platform.m_user = [](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        // The added group of patterns is not shown to the user; just the text before it is.
        EXPECT_EQ(ShownFilters(dialog), (QStringList{"All Files (*.*)", "Tar Files (*.tar)"}));
        // "All Files" takes names without a dot as well.
        auto* model = dialog.findChild<QFileSystemModel*>();
        EXPECT_NE(model, nullptr);
        if (model) {
            EXPECT_EQ(model->nameFilters(), QStringList{"*"});
        }
        dialog.selectFile(QStringLiteral("/tmp/new archive.tar"));
        return true;
    };
    auto choice = platform.ChooseNewArchive();
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->path, "/tmp/new archive.tar");
    EXPECT_EQ(choice->title, "new archive.tar");

    // A cancelled chooser gives an empty optional, which callers must test before they use the
    // path.
    platform.m_user = [](QFileDialog&) { return false; };
    EXPECT_FALSE(platform.ChooseNewArchive().has_value());
}

TEST(QtPlatform, OpenChooserOffersArchivesThenAllFiles)
{
    ChooserPlatform platform;
    platform.m_user = [](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(ShownFilters(dialog), (QStringList{"Archives", "All files"}));
        auto* model = dialog.findChild<QFileSystemModel*>();
        EXPECT_NE(model, nullptr);
        if (model) {
            // The model filters by the file type chosen at first, "Archives", so these patterns
            // are in force without the user picking anything.
            for (const char* pattern : {"*.tar", "*.ustar", "*.cpio", "*.tar.gz", "*.tgz",
                                        "*.tar.bz2", "*.tar.xz", "*.tar.zst", "*.cpio.gz",
                                        "*.cpio.zst"})
                EXPECT_TRUE(model->nameFilters().contains(QLatin1String(pattern))) << pattern;
        }
        dialog.selectFile(QStringLiteral("/tmp/old.cpio"));
        return true;
    };
    EXPECT_EQ(platform.ChooseArchiveToOpen(), std::optional<std::string>("/tmp/old.cpio"));
}

TEST(QtPlatform, ChooserColumnsShowTheirTextsWhole)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("big.tar")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(102912, 'x'));  // "100.5 KiB"
    file.close();
    ChooserPlatform platform;
    platform.m_user = [&](QFileDialog& dialog) {
        dialog.setDirectory(dir.path());
        dialog.setViewMode(QFileDialog::Detail);
        dialog.resize(dialog.minimumSizeHint());  // a small screen
        dialog.show();
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* model = dialog.findChild<QFileSystemModel*>();
        EXPECT_TRUE(view && model);
        // The callback returns a bool, so an ASSERT, which returns nothing, cannot be used in it;
        // the test leaves by hand before using a null pointer.
        if (!view || !model)
            return false;
        const QModelIndex root = model->index(dir.path());
        // QFileSystemModel reads a directory in the background, so the row is waited for in steps
        // of 10 ms, for about 5 seconds at most.
        for (int waited = 0; model->rowCount(root) == 0 && waited < 5000; waited += 10)
            QTest::qWait(10);
        EXPECT_EQ(model->rowCount(root), 1);
        QTest::qWait(50);  // the columns follow the loaded rows
        // Starts past column 0, the name. The cast below is needed because sizeHintForColumn is
        // public in QAbstractItemView but protected in QTreeView.
        for (int column = 1; column < model->columnCount(root); ++column) {
            const QString text = model->index(0, column, root).data().toString();
            // What the column's cells need, margins included.
            EXPECT_GE(view->header()->sectionSize(column), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column))
                << text.toStdString();
        }
        return false;
    };
    EXPECT_FALSE(platform.ChooseArchiveToOpen());
}

using test::OneDocumentApp;

TEST(QtPlatform, ChoosersOpenLargeInTheArchivesDirectoryOrTheOneLastUsed)
{
    QTemporaryDir archives, other;
    ChooserPlatform platform;
    OneDocumentApp app;
    platform.SetApp(&app);
    // Gives the document a path, whose directory the first chooser must start in. The file itself
    // is not created.
    app.Document()->SetPathName(archives.filePath(QStringLiteral("open.tar")).toStdString());
    QString shownIn;
    QSize shownSize, letter;
    // Both choosers run this callback, so the captured values are those of the latest dialog.
    platform.m_user = [&](QFileDialog& dialog) {
        shownIn = dialog.directory().absolutePath();
        shownSize = dialog.size();
        // The size is judged in letters of the dialog's font, so the limits below hold for any
        // font size.
        letter = QSize(QFontMetrics(dialog.font()).averageCharWidth(),
                       QFontMetrics(dialog.font()).height());
        // Choosing a file in the other directory makes that directory the one last used.
        dialog.selectFile(other.filePath(QStringLiteral("new.tar")));
        return true;
    };
    ASSERT_TRUE(platform.ChooseNewArchive());
    EXPECT_EQ(shownIn, QDir(archives.path()).absolutePath());
    // Room for long names and a good part of a directory.
    EXPECT_GE(shownSize.width(), 60 * letter.width());
    EXPECT_GE(shownSize.height(), 20 * letter.height());

    // An open archive's directory comes first; with none open, the second chooser must start where
    // the first one ended.
    app.Document()->OnNewDocument();  // no archive open now
    ASSERT_TRUE(platform.ChooseArchiveToOpen());
    EXPECT_EQ(shownIn, QDir(other.path()).absolutePath());
}

TEST(QtPlatform, MessageBoxesHaveADialogsDecorations)
{
    QtPlatform platform;
    Qt::WindowFlags flags;
    // Must be set up before MessageBox, which does not return until the box has been closed.
    test::WhenModalShown([&](QWidget& box) {
        flags = box.windowFlags();
        box.close();
    });
    platform.MessageBox("Corrupt archive - sorry");
    // Qt::Dialog shares a bit with Qt::Window, so the type is compared under its mask and not
    // tested like the single hints below.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

// One kind of message box with the press that ends it: what the box must show, and the id that
// MessageBox must return for that button.
struct BoxCase {
    MsgType type;
    // The first one listed must also be the default button.
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton press;
    int answer;
    QMessageBox::Icon icon;  // of the message's kind
};

TEST(QtPlatform, MessageBoxesAreCaptionedAndAnswer)
{
    QtPlatform platform;
    const BoxCase cases[] = {
        {MsgType::Ok, {QMessageBox::Ok}, QMessageBox::Ok, IDOK, QMessageBox::Warning},
        {MsgType::Information, {QMessageBox::Ok}, QMessageBox::Ok, IDOK,
         QMessageBox::Information},
        {MsgType::YesNo, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::No, IDNO,
         QMessageBox::Question},
        {MsgType::YesNoCancel, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         QMessageBox::Yes, IDYES, QMessageBox::Question},
        {MsgType::YesNoCancel, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         QMessageBox::Cancel, IDCANCEL, QMessageBox::Question},
    };
    for (const BoxCase& c : cases) {
        // The timer fires inside the box's own event loop, when the box is the active modal
        // widget. Capturing the case by reference works because MessageBox returns before the loop
        // moves on.
        QTimer::singleShot(0, [&c] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Ostrel"));
            // The brackets and the ampersand must come out as typed; read as rich text they would
            // be taken for markup.
            EXPECT_EQ(box->text(), QStringLiteral("cant open <a & b>"));
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->buttons().size(), static_cast<qsizetype>(c.buttons.size()));
            for (auto button : c.buttons)
                EXPECT_NE(box->button(button), nullptr);
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(c.buttons.front()));
            box->button(c.press)->click();
        });
        EXPECT_EQ(platform.MessageBox("cant open <a & b>", c.type), c.answer);
    }
}

TEST(QtPlatform, WaitCursorNestsInPairsAndGivesWayToQuestions)
{
    QtPlatform platform;
    platform.BeginWaitCursor();
    // Two begins need two ends. The cursor must still be the waiting one after the first end and
    // be gone after the second.
    platform.BeginWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // While a question is open the arrow replaces the wait cursor. The check after the first
    // EndWaitCursor shows that the wait cursor came back once the box had closed.
    test::WhenModalShown([](QWidget& box) {
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
        box.close();
    });
    platform.MessageBox("question", MsgType::Ok);
    platform.EndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    platform.EndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    platform.EndWaitCursor();  // one too many does no harm
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// An application whose log shows when a posted command runs. ID_FILE_NEW posts ID_ACTIONS_WRITE
// between its two entries; run at once, the log would read new, write, new done.
class PostingApp : public CWinApp {
public:
    PostingApp() : CWinApp(kAppTitle)
    {
        OnCommand(ID_FILE_NEW, [this] {
            m_log.push_back("new");
            ThePlatform().PostCommand(ID_ACTIONS_WRITE);
            m_log.push_back("new done");
        });
        OnCommand(ID_ACTIONS_WRITE, [this] { m_log.push_back("write"); });
    }
    std::vector<std::string> m_log;
};

TEST(QtPlatform, PostedCommandRunsAfterTheCommandThatPostedIt)
{
    QtPlatform platform;
    // The command handler posts through ThePlatform(), so this platform must be installed before
    // the command is dispatched.
    SetPlatform(&platform);
    PostingApp app;
    platform.SetApp(&app);
    app.DispatchCommand(ID_FILE_NEW);
    EXPECT_EQ(app.m_log, (std::vector<std::string>{"new", "new done"}));
    // The posted command waits in the event queue until events run, which is why "write" is
    // missing from the log just before.
    QCoreApplication::processEvents();
    EXPECT_EQ(app.m_log, (std::vector<std::string>{"new", "new done", "write"}));
    // The platform is a local object, so the global pointer must not outlive it.
    SetPlatform(nullptr);
}

TEST(QtPlatform, ClipboardTakesUtf8TextInPlaceOfWhatItHeld)
{
    // Old content, so the checks below also show that it was replaced and not added to.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QtPlatform platform;
    ASSERT_TRUE(platform.OpenClipboard());
    EXPECT_TRUE(platform.SetClipboardText("caf\xC3\xA9.txt\nb.txt\n"));
    platform.CloseClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("café.txt\nb.txt\n"));
    // Other programs ask for the bytes by their type.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Stops before the pointer is used, since the clipboard may have no data to give.
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(QStringLiteral("text/plain;charset=utf-8")),
              QByteArray("caf\xC3\xA9.txt\nb.txt\n"));
}

TEST(QtPlatform, HelpOpensOneWindowAtTheAskedPage)
{
    QtPlatform platform;
    platform.WinHelp(HELP_CONTEXT_READ, HelpCommand::Context);
    // The address is kept to show that the second request turns the page in the same window and
    // opens no other.
    QtHelpWindow* help = &platform.HelpWindow();
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->CurrentPage(), QStringLiteral("read.html"));
    platform.WinHelp(0, HelpCommand::Contents);
    EXPECT_EQ(&platform.HelpWindow(), help);
    EXPECT_EQ(help->CurrentPage(), QStringLiteral("index.html"));
}

}  // namespace
}  // namespace ostrel
