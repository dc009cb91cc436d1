#pragma once
// First sizes and places of the program's windows: within most of the
// screen's available area, whatever the screen's size and scale, and inside
// that area.

#include <QRect>
#include <QSize>

class QWidget;

namespace ostrel {

// The share of the available area that a window takes at most when it opens.
inline constexpr double kMostOfScreen = 0.8;

// The available area of the screen the widget is on (of the main screen
// before it has one).
QRect AvailableArea(const QWidget& widget);

// `wanted`, made no larger than kMostOfScreen of the area in either direction.
QSize FitToArea(QSize wanted, const QRect& area);

// `window` moved, as little as it takes, to lie inside the area; its top
// left corner stays inside when it is larger than the area.
QRect PlaceInside(QRect window, const QRect& area);

// A window of `size` centred over `owner`, inside the area.
QRect CentredOver(QSize size, const QRect& owner, const QRect& area);

}  // namespace ostrel
