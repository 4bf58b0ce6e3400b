#pragma once

#include <QRect>
#include <QSize>

// Where a second window opens beside the main one, within the screen's
// `available` area. Of the places beside, below and above the main window
// it takes the one that covers least: first of the `sliders` (the main
// window's sliders with their labels), then of the rest of `mainFrame`;
// among places that cover alike, the largest, up to `wanted`. Where the
// room beside or below is less than `wanted` the window is narrowed (or
// lowered) to it, never below `minimum`; only when a side has less room
// than that does the window reach over the main one, at the screen's edge.
// All rectangles are in screen coordinates, frames included.
QRect placeBeside(const QRect& available, const QRect& mainFrame, const QRect& sliders,
                  const QSize& wanted, const QSize& minimum);
