/*
 * Drives the help window through its public calls and simulated keys, then checks which page it
 * shows and which pages it lists. The first three tests open the help built into the Qt resources.
 * The HelpPages tests write three pages to a temporary directory and pass its path to the
 * constructor, so that titles, words and links are known. There, toc.tsv sets the order in which
 * pages are listed and stepped through.
 */
#include "qt/help_window.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "resources/resources.h"

namespace ostrel {
namespace {

TEST(QtHelpWindow, OpensThePageOfEachContext)
{
    QtHelpWindow help;
    // The last number has no page of its own and must lead to index.html. It follows select.html,
    // so a call that merely left the page as it was would fail.
    const struct {
        int context;
        const char* page;
    } cases[] = {
        {HELP_CONTEXT_WRITE, "write.html"},
        {HELP_CONTEXT_READ, "read.html"},
        {HELP_CONTEXT_SELECT, "select.html"},
        {4711, "index.html"},
    };
    for (const auto& c : cases) {
        help.ShowContext(c.context);
        EXPECT_EQ(help.CurrentPage(), QLatin1String(c.page)) << c.context;
    }
    help.ShowContents();
    EXPECT_EQ(help.CurrentPage(), QLatin1String("index.html"));
}

TEST(QtHelpWindow, ProgramHelpHasItsPages)
{
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/help/toc.tsv"))) << "the help is not built in";
    QtHelpWindow help;
    const QStringList pages = help.ListedPages();
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(pages.first(), QLatin1String("index.html"));
    for (const char* page : {"write.html", "read.html", "select.html"}) {
        EXPECT_TRUE(pages.contains(QLatin1String(page))) << page;
        // A page can be listed while its file is absent, so the list and the resource are checked
        // separately.
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/") + QLatin1String(page))) << page;
    }
}

TEST(QtHelpWindow, EscapeAndCtrlWCloseItAndItsControlsHaveAccessKeys)
{
    // The key closes the window, so each round needs a fresh one.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        QtHelpWindow help;
        help.OpenOver(nullptr);
        // Qt matches shortcuts against the active window; a key sent before activation could be
        // lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
        QTest::keySequence(&help, key);
        EXPECT_FALSE(help.isVisible()) << key.toString().toStdString();
    }
    QtHelpWindow help;
    help.OpenOver(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    QStringList keys;
    for (const QAbstractButton* button : help.findChildren<QAbstractButton*>()) {
        const QString label = button->text();
        const qsizetype amp = label.indexOf(QLatin1Char('&'));
        if (label.isEmpty())
            continue;  // the search field's clear button
        ASSERT_GE(amp, 0) << label.toStdString();
        // The letter after "&" is the access key: "&Contents" has its "&" at 0 and gives "c".
        keys << label.mid(amp + 1, 1).toLower();
    }
    // Focus starts elsewhere, so that finding it in the search field proves Alt+S moved it.
    help.Browser()->setFocus();
    QTest::keyClick(&help, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(help.SearchField()->hasFocus()) << "Alt+S goes to the search field";
    keys << QStringLiteral("s");
    // Two controls with the same letter leave fewer than five entries, which fails the count
    // below.
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 5) << "one key each: Contents, Back, Previous, Next, Search";
}

// A small help of its own, so the search and the links are tested on known pages.
class HelpPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each line holds a file name, a tab and a title. "Archive" occurs in two titles but in no
        // page's text, which the search test relies on.
        Write("toc.tsv",
              "index.html\tContents\nwrite.html\tWriting an archive\nread.html\tReading an "
              "archive\n");
        Write("index.html", "<p><a href=\"read.html\">Reading</a> and writing.</p>");
        Write("write.html", "<p>Pick files by <b>pattern</b> and by age.</p>");
        Write("read.html", "<p>Members go to the target directory.</p>");
    }
    // A failed ASSERT leaves only this function, but gtest then skips the test body because SetUp
    // had a fatal failure.
    void Write(const char* name, const char* text)
    {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir dir;
};

TEST_F(HelpPages, PreviousAndNextFollowTheContents)
{
    QtHelpWindow help(dir.path());
    help.ShowContents();
    EXPECT_FALSE(help.HasPrevious());
    help.ShowNext();
    EXPECT_EQ(help.CurrentPage(), QLatin1String("write.html"));
    help.ShowNext();
    EXPECT_EQ(help.CurrentPage(), QLatin1String("read.html"));
    EXPECT_FALSE(help.HasNext());
    // On the last page this must stay put, not wrap round to index.html.
    help.ShowNext();
    EXPECT_EQ(help.CurrentPage(), QLatin1String("read.html"));
    help.ShowPrevious();
    EXPECT_EQ(help.CurrentPage(), QLatin1String("write.html"));
}

TEST_F(HelpPages, SearchKeepsPagesWithEveryWordInTitleOrText)
{
    QtHelpWindow help(dir.path());
    EXPECT_EQ(help.ListedPages(),
              (QStringList{"index.html", "write.html", "read.html"}));
    // "ARCHIVE" matches titles only and in another case. "pattern" is in write.html and "target"
    // in read.html, so the two together match no page.
    const struct {
        const char* typed;
        QStringList pages;
    } cases[] = {
        {"directory", {"read.html"}},
        {"ARCHIVE", {"write.html", "read.html"}},
        {"pattern age", {"write.html"}},
        {"pattern target", {}},
        {"", {"index.html", "write.html", "read.html"}},
    };
    for (const auto& c : cases) {
        // Without this the words of successive cases would run together. The empty case types
        // nothing, so there clearing alone must bring back all pages.
        help.SearchField()->clear();
        QTest::keyClicks(help.SearchField(), QLatin1String(c.typed));
        EXPECT_EQ(help.ListedPages(), c.pages) << c.typed;
    }
}

TEST_F(HelpPages, ShowsPagesAndFollowsTheirLinks)
{
    QtHelpWindow help(dir.path());
    help.show();
    help.ShowContents();
    EXPECT_TRUE(help.Browser()->toPlainText().contains(QLatin1String("and writing")));
    help.Browser()->setFocus();
    // index.html has a single link, so one Tab reaches it.
    QTest::keyClick(help.Browser(), Qt::Key_Tab);  // to the link
    QTest::keyClick(help.Browser(), Qt::Key_Return);
    EXPECT_EQ(help.CurrentPage(), QLatin1String("read.html"));
    EXPECT_TRUE(help.Browser()->toPlainText().contains(QLatin1String("target directory")));
}

}  // namespace
}  // namespace ostrel
