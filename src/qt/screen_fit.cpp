/*
 * Works out sizes and places for windows as plain rectangles, which the caller then applies.
 */
#include "qt/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace ostrel {

QRect AvailableArea(const QWidget& widget)
{
    if (QScreen* screen = widget.screen())
        return screen->availableGeometry();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    // Without a screen the area is empty, and the functions below then leave sizes and places
    // unconstrained.
    return {};
}

QSize FitToArea(QSize wanted, const QRect& area)
{
    if (area.isEmpty())
        return wanted;
    const QSize most(static_cast<int>(area.width() * kMostOfScreen),
                     static_cast<int>(area.height() * kMostOfScreen));
    return wanted.boundedTo(most);
}

QRect PlaceInside(QRect window, const QRect& area)
{
    if (area.isEmpty())
        return window;
    // QRect::right() is left + width - 1, hence the + 1: in an area 0 to 1919, a window 300 wide
    // goes no further than 1620. The outer max lets the left edge win.
    window.moveLeft(std::max(area.left(), std::min(window.left(), area.right() - window.width() + 1)));
    window.moveTop(std::max(area.top(), std::min(window.top(), area.bottom() - window.height() + 1)));
    return window;
}

QRect CentredOver(QSize size, const QRect& owner, const QRect& area)
{
    QRect window(QPoint(), size);
    window.moveCenter(owner.center());
    return PlaceInside(window, area);
}

}  // namespace ostrel
