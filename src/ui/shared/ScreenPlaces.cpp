/*
 * Works out window positions by plain arithmetic on frame rectangles, with the placements beside
 * and below an anchor both passing through one clamping step.
 */
#include "shared/ScreenPlaces.h"

#include <algorithm>

namespace nalo::ui::places {

QPoint salesScreen(const QRect &available, const QSize &frame, int besideWidth)
{
    // With 1024 available, a frame of 760 and 240 beside it, room is 14; a negative room becomes
    // 0.
    const int room = available.width() - frame.width() - kGap - besideWidth;
    return available.topLeft() + QPoint(std::clamp(room, 0, kSalesLeft), 0);
}

QRect keepInside(QRect frame, const QRect &available)
{
    // Right and bottom come first, so the left and top corrections win for an oversized frame.
    if (frame.right() > available.right())
        frame.moveRight(available.right());
    if (frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    if (frame.left() < available.left())
        frame.moveLeft(available.left());
    if (frame.top() < available.top())
        frame.moveTop(available.top());
    return frame;
}

QRect beside(const QRect &available, const QRect &anchor, const QSize &frame, int topOffset)
{
    return keepInside(QRect(QPoint(anchor.right() + 1 + kGap, anchor.top() + topOffset), frame), available);
}

QRect below(const QRect &available, const QRect &anchor, const QSize &frame)
{
    return keepInside(QRect(QPoint(anchor.left(), anchor.bottom() + 1 + kGap), frame), available);
}

} // namespace nalo::ui::places
