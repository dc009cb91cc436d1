#pragma once
// Plays the user in a modal window of the Qt platform: acts on it once it is
// shown, whatever events run before it appears.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace ostrel::test {

inline void WhenModalShown(std::function<void(QWidget&)> act)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(*modal);
    });
    poll->start();
}

}  // namespace ostrel::test
