#pragma once

#include <QRect>
#include <QSize>

// Where a second window opens beside the main one: on the side with more
// room, within the screen's available area and clear of the main window,
// narrowed (or lowered) to the room there but never below `smallest`. When
// no side has that much room it lies at the screen's edge farthest from the
// main window's middle, over as little of it as it can.
QRect placeBeside(const QRect& mainFrame, const QSize& wanted, const QSize& smallest,
                  const QRect& available);
