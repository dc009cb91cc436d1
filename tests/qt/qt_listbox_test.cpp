/*
 * Checks the list box both through its Windows-style calls, such as AddString, SetSel and
 * GetSelItems, and through the Qt model and view beneath them. The tests of unsorted boxes call
 * Sync() or run events before they read the model, because added lines and selections are handed
 * to the view at those points. Selection is tested in both directions: set by call and seen in the
 * view, and set in the view and read by call. The rest covers capacity, sorting, dragging,
 * shortening of long lines and memory use.
 */
#include "qt/qt_listbox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>

namespace ostrel {
namespace {

TEST(QtListBox, AnswersErrSpaceOnceFull)
{
    // Room for three lines: they get indexes 0 to 2, and the fourth is refused without changing
    // the count.
    QtListBox box(3);
    EXPECT_EQ(box.AddString("a"), 0);
    EXPECT_EQ(box.AddString("b"), 1);
    EXPECT_EQ(box.AddString("c"), 2);
    EXPECT_EQ(box.AddString("d"), LB_ERRSPACE);
    EXPECT_EQ(box.GetCount(), 3);
    // Emptying the box must free its capacity too, so the next line is accepted at index 0.
    box.ResetContent();
    EXPECT_EQ(box.AddString("e"), 0);
}

TEST(QtListBox, KeepsLinesInOrderAndAsBytes)
{
    QtListBox box;
    const std::string accented = "caf\xC3\xA9.txt";
    box.AddString("zeta");
    box.AddString("Alpha");
    box.AddString(accented);
    EXPECT_EQ(box.GetText(0), "zeta");
    EXPECT_EQ(box.GetText(1), "Alpha");
    EXPECT_EQ(box.GetText(2), accented);
    // Index 3 is one past the end and answers with an empty string.
    EXPECT_EQ(box.GetText(3), "");
    // The box gives back the bytes it was given, while the model decodes them as UTF-8: C3 A9
    // becomes one character.
    box.Sync();
    ASSERT_EQ(box.model()->rowCount(), 3);
    EXPECT_EQ(box.model()->index(2, 0).data().toString(), QString::fromUtf8("café.txt"));
}

TEST(QtListBox, LinesReachTheViewWhenEventsRun)
{
    QtListBox box;
    for (int i = 0; i < 500; ++i)
        box.AddString("line " + std::to_string(i));
    // No Sync() here: running the events once must bring in all 500 lines.
    QCoreApplication::processEvents();
    EXPECT_EQ(box.model()->rowCount(), 500);
    EXPECT_EQ(box.model()->index(499, 0).data().toString(), QStringLiteral("line 499"));
}

TEST(QtListBox, ALineWiderThanTheViewGivesAHorizontalScrollBar)
{
    // Rows of one size are measured on one row; the long line is neither
    // the first nor the last.
    QtListBox box(QtListBox::kDefaultCapacity, kExtendedSel | kBorder | kHScroll);
    box.resize(300, 200);
    box.show();
    box.AddString("short");
    box.AddString(std::string(200, 'w'));
    box.AddString("short too");
    QCoreApplication::processEvents();
    EXPECT_TRUE(box.horizontalScrollBar()->isVisible());
    EXPECT_GT(box.horizontalScrollBar()->maximum(), 0);

    // The width of the long line must not outlive it, or the scroll bar would stay for a list of
    // short lines.
    box.ResetContent();
    box.AddString("short");
    QCoreApplication::processEvents();
    EXPECT_FALSE(box.horizontalScrollBar()->isVisible());
}

TEST(QtListBox, AVeryLongLineIsDrawnShortenedAndKeptWhole)
{
    // A cpio name may take 262,142 bytes.
    const std::string name = "dir/" + std::string(262138, 'n');
    // The name above is 4 + 262,138 = 262,142 bytes long, the full length allowed.
    QtListBox box;
    box.AddString("a");
    box.AddString(name);
    box.Sync();
    EXPECT_EQ(box.GetText(1), name);
    const QString shown = box.model()->index(1, 0).data().toString();
    // The shown text is cut to kShownCharacters and one ellipsis, U+2026, is added, hence the + 1.
    EXPECT_EQ(shown.size(), kShownCharacters + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("dir/nnn")));
    EXPECT_EQ(box.model()->index(0, 0).data().toString(), QStringLiteral("a"));
}

// A press and a move over the lines: a list that drags out starts a drag
// of the files its lines stand for; any other extends its selection, as
// the dialogs' lists do.
TEST(QtListBox, APressAndAMoveDragsOnlyWhereDragOutIsSet)
{
    for (bool dragsOut : {false, true}) {
        SCOPED_TRACE(dragsOut);
        QtListBox box;
        box.resize(300, 200);
        box.show();
        for (const char* line : {"one", "two", "three", "four"})
            box.AddString(line);
        // Counts how often the box asks for its files: once for a drag, not once for each mouse
        // move.
        int made = 0;
        if (dragsOut)
            box.SetDragOut([&] {
                ++made;
                return std::vector<std::string>{"/tmp/one"};
            });
        box.Sync();
        // Gives the rows their places now, as the mouse positions below are taken from them.
        box.doItemsLayout();
        const QPoint first = box.visualRect(box.model()->index(0, 0)).center();
        const QPoint third = box.visualRect(box.model()->index(2, 0)).center();
        // A pointer that moves less than this distance does not start a drag, so the round with
        // drag-out would prove nothing.
        ASSERT_GT(third.y() - first.y(), QApplication::startDragDistance());
        QTest::mousePress(box.viewport(), Qt::LeftButton, {}, first);
        // Halfway between the first and third rows, so the pointer crosses the second row on its
        // way, as a real one would.
        QTest::mouseMove(box.viewport(), (first + third) / 2);
        QTest::mouseMove(box.viewport(), third);
        QTest::mouseRelease(box.viewport(), Qt::LeftButton, {}, third);
        EXPECT_EQ(box.findChildren<QDrag*>().size(), dragsOut ? 1 : 0);
        EXPECT_EQ(made, dragsOut ? 1 : 0);
        // With drag-out the pressed line alone stays selected; without it the selection grows from
        // row 0 to row 2.
        EXPECT_EQ(box.GetSelItems(), dragsOut ? std::vector<int>{0} : (std::vector<int>{0, 1, 2}));
    }
}

TEST(ShownText, CountsCharactersNotBytes)
{
    std::string line;
    for (int i = 0; i < kShownCharacters + 5; ++i)
        line += "\xC3\xA4";  // one character, two bytes
    const QString shown = ShownText(line);
    EXPECT_EQ(shown.size(), kShownCharacters + 1);
    EXPECT_EQ(shown.front(), QChar(0x00E4));
    // Each character takes two bytes, so this cut leaves exactly kShownCharacters of them. That is
    // the longest line shown whole, with no ellipsis.
    EXPECT_EQ(ShownText(line.substr(0, 2 * kShownCharacters)).size(), kShownCharacters);
}

// Six lines whose text equals their index, in a box of the default style and capacity.
class QtListBoxSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 6; ++i)
            box.AddString(std::to_string(i));
    }
    // Syncs first, so that the view's selection model has the lines and the selection set by call
    // before it is asked.
    bool ShownSelected(int row)
    {
        box.Sync();
        return box.selectionModel()->isSelected(box.model()->index(row, 0));
    }
    QtListBox box;
};

TEST_F(QtListBoxSelection, SelectsSingleLinesAndAllLines)
{
    // Selected out of order on purpose: GetSelItems() answers in ascending order.
    box.SetSel(4, true);
    box.SetSel(1, true);
    box.SetSel(2, true);
    EXPECT_EQ(box.GetSelItems(), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(box.GetSelCount(), 3);
    box.SetSel(2, false);
    EXPECT_EQ(box.GetSelItems(), (std::vector<int>{1, 4}));
    // Index -1 stands for all lines, both to select and to clear.
    box.SetSel(-1, true);
    EXPECT_EQ(box.GetSelCount(), 6);
    box.SetSel(3, false);
    EXPECT_EQ(box.GetSelItems(), (std::vector<int>{0, 1, 2, 4, 5}));
    box.SetSel(-1, false);
    EXPECT_EQ(box.GetSelCount(), 0);
    box.SetSel(9, true);  // no such line
    EXPECT_EQ(box.GetSelCount(), 0);
}

TEST_F(QtListBoxSelection, ViewShowsTheSelection)
{
    box.SetSel(0, true);
    box.SetSel(5, true);
    EXPECT_TRUE(ShownSelected(0));
    EXPECT_FALSE(ShownSelected(3));
    EXPECT_TRUE(ShownSelected(5));
}

TEST_F(QtListBoxSelection, UserSelectionIsRead)
{
    // The rows must exist in the model before indexes to them can be selected.
    box.Sync();
    box.selectionModel()->select(QItemSelection(box.model()->index(3, 0), box.model()->index(4, 0)),
                                 QItemSelectionModel::Select);
    box.selectionModel()->select(box.model()->index(0, 0), QItemSelectionModel::Select);
    EXPECT_EQ(box.GetSelItems(), (std::vector<int>{0, 3, 4}));
}

TEST_F(QtListBoxSelection, ResetClearsLinesAndSelection)
{
    // With everything selected before the reset, a selection kept by row number would show up on
    // the new line at row 0.
    box.SetSel(-1, true);
    box.ResetContent();
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_EQ(box.GetSelCount(), 0);
    box.AddString("new");
    EXPECT_EQ(box.GetSelCount(), 0);
}

TEST(QtListBox, SortedStyleInsertsInPlaceIgnoringCase)
{
    QtListBox box(QtListBox::kDefaultCapacity, kSorted | kExtendedSel);
    // The result is the place the line took. Before the last call the list is alpha, Bravo,
    // charlie, delta, so "bravo" goes in at 2.
    EXPECT_EQ(box.AddString("delta"), 0);
    EXPECT_EQ(box.AddString("Bravo"), 0);
    EXPECT_EQ(box.AddString("charlie"), 1);
    EXPECT_EQ(box.AddString("alpha"), 0);
    EXPECT_EQ(box.AddString("bravo"), 2);  // after the equal line already there
    std::vector<std::string> lines;
    for (int i = 0; i < box.GetCount(); ++i)
        lines.push_back(box.GetText(i));
    EXPECT_EQ(lines, (std::vector<std::string>{"alpha", "Bravo", "bravo", "charlie", "delta"}));
    EXPECT_EQ(box.model()->rowCount(), 5);
}

TEST(QtListBox, SortedInsertKeepsSelectedLine)
{
    QtListBox box(QtListBox::kDefaultCapacity, kSorted | kExtendedSel);
    box.AddString("m");
    box.SetSel(0, true);
    // "a" goes in at 0 and pushes the selected "m" to 1; the selection must follow the line, not
    // the number.
    box.AddString("a");
    EXPECT_EQ(box.GetSelItems(), (std::vector<int>{1}));
}

TEST(QtListBox, HundredThousandVerboseLinesStaySmall)
{
    // The heap in use before the box exists; subtracting it later leaves what the box and its
    // lines added.
    const size_t before = mallinfo2().uordblks;
    {
        auto box = std::make_unique<QtListBox>();
        box->resize(600, 400);
        box->show();
        char line[128];
        for (int i = 0; i < 100000; ++i) {
            std::snprintf(line, sizeof line,
                          "100644 1  1000  1000      4096  05-03-1997 14:07  src/dir%03d/file%06d.c",
                          i % 1000, i);
            ASSERT_GE(box->AddString(line), 0);
        }
        // Selecting all lines and running the events puts the selection and the filled view into
        // the measurement as well.
        box->SetSel(-1, true);
        QCoreApplication::processEvents();
        ASSERT_EQ(box->model()->rowCount(), 100000);
        const size_t used = mallinfo2().uordblks - before;
        // 40 MiB is 41,943,040 bytes, about 419 for each line of 73 characters.
        EXPECT_LT(used, size_t{40} << 20) << used << " bytes";
    }
}

}  // namespace
}  // namespace ostrel
