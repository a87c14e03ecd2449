#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the start-up windows stand on a screen, as frames (title bar and borders included) in the
// screen's available area. On a screen of 1024×768 or more the sales screen, the calculator and the
// barcode query are all on the screen and apart; on a smaller one the sales screen still fits and the
// small windows stay on the screen, over the sales screen's right side.
namespace nalo::ui::places {

// The space between the sales screen and the windows beside it, and between those.
constexpr int kGap = 10;
// The sales screen stands this far in from the left edge when the windows beside it leave room.
constexpr int kSalesLeft = 69;
// The widest window beside the sales screen, the barcode query, with its frame.
constexpr int kBesideWidth = 240;

// The top left corner of the sales screen's frame, leaving besideWidth (and a gap) free to its right
// where the screen is wide enough.
QPoint salesScreen(const QRect &available, const QSize &frame, int besideWidth);

// A frame moved as little as it must to lie inside available (its top left corner wins when it is
// larger).
QRect keepInside(QRect frame, const QRect &available);

// A window right of anchor, topOffset lower than its top; and one under anchor, at its left edge.
QRect beside(const QRect &available, const QRect &anchor, const QSize &frame, int topOffset);
QRect below(const QRect &available, const QRect &anchor, const QSize &frame);

} // namespace nalo::ui::places
