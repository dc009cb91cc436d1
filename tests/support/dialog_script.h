#pragma once
// Plays the user in a real Qt dialog built from its template: runs it
// modally and acts on its widgets once it is shown.

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "platform/dialog.h"
#include "platform/qt/qt_dialog.h"

namespace ostrel::test {

// Runs the dialog modally and plays the user once it is shown; the result
// the dialog ended with.
inline int RunWith(CDialog& dialog, std::function<void(QtDialog&)> script)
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
    return RunModal(dialog, nullptr);
}

// Radio buttons and check boxes take clicks on their mark and text only.
inline void ClickMark(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

template <typename Widget>
Widget* ControlOf(QtDialog& window, int id)
{
    auto* widget = qobject_cast<Widget*>(window.Control(id));
    EXPECT_NE(widget, nullptr) << "control " << id;
    return widget;
}

}  // namespace ostrel::test
