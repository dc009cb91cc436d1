#pragma once
// Plays the user in a real Qt dialog built from its template: runs it
// modally and acts on its widgets once it is shown.

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "platform/dialog.h"
#include "qt/qt_dialog.h"
#include "qt/qt_listbox.h"

namespace ostrel::test {

// Plays the user in the next modal dialog, once it is shown: one that a
// command opens, or one inside another.
inline void WhenShown(std::function<void(QtDialog&)> script)
{
    QTimer::singleShot(0, [script] {
        auto* window = qobject_cast<QtDialog*>(QApplication::activeModalWidget());
        if (!window) {
            ADD_FAILURE() << "no modal dialog shown";
            return;
        }
        script(*window);
        if (window->isVisible()) {
            ADD_FAILURE() << "the dialog did not end";
            window->done(-1);
        }
    });
}

// Runs the dialog modally and plays the user once it is shown; the result
// the dialog ended with.
inline int RunWith(CDialog& dialog, std::function<void(QtDialog&)> script)
{
    WhenShown(std::move(script));
    return RunModal(dialog, nullptr);
}

// Radio buttons and check boxes take clicks on their mark and text only.
inline void ClickMark(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The lines of a list box as it shows them.
inline std::vector<std::string> Rows(const QtListBox& list)
{
    list.Sync();
    std::vector<std::string> rows;
    for (int i = 0; i < list.model()->rowCount(); ++i)
        rows.push_back(list.model()->index(i, 0).data().toString().toStdString());
    return rows;
}

// A double click on a line of a list box, as the desktop sends it.
inline void DoubleClickRow(QtListBox& list, int row)
{
    list.Sync();
    list.doItemsLayout();
    const QRect place = list.visualRect(list.model()->index(row, 0));
    ASSERT_TRUE(list.viewport()->rect().contains(place.center())) << "row " << row << " not shown";
    // A double click as the desktop sends it: a click, then the second press.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, place.center());
}

template <typename Widget>
Widget* ControlOf(QtDialog& window, int id)
{
    auto* widget = qobject_cast<Widget*>(window.Control(id));
    EXPECT_NE(widget, nullptr) << "control " << id;
    return widget;
}

}  // namespace ostrel::test
