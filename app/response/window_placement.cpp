/*
 * Tries the left and right sides of the main frame first, then the strips below and above it, and
 * overlaps it only when none of these is large enough. The wanted size is capped to the available
 * area before any of this. The arithmetic relies on QRect's right() and bottom() being the last
 * pixel inside, hence the +1 terms.
 */
#include "app/response/window_placement.h"

#include <algorithm>

namespace {

// Kept between the two frames, so that their edges do not run together.
constexpr int kGap = 8;

// `extent` from `start`, held within lo..hi (inclusive) as far as it fits.
int within(int start, int extent, int lo, int hi) {
  // The lower bound is applied last, so an extent too long for the range starts at lo. Example:
  // start 900, extent 600 in 0..1079 gives 480, and the last pixel is 1079.
  return std::max(lo, std::min(start, hi - extent + 1));
}

}  // namespace

QRect placeBeside(const QRect& mainFrame, const QSize& wanted, const QSize& smallest,
                  const QRect& available) {
  const int roomRight = available.right() - mainFrame.right() - kGap;
  const int roomLeft = mainFrame.left() - available.left() - kGap;
  const int roomBelow = available.bottom() - mainFrame.bottom() - kGap;
  const int roomAbove = mainFrame.top() - available.top() - kGap;
  const int height = std::min(wanted.height(), available.height());
  const int width = std::min(wanted.width(), available.width());

  const int sideRoom = std::max(roomRight, roomLeft);
  if (sideRoom >= smallest.width()) {
    const int w = std::min(wanted.width(), sideRoom);
    // With the main frame's right edge at 999 and the screen's at 1919, roomRight is 912 and x is
    // 1008, so a window 912 wide ends exactly at 1919.
    const int x =
        roomRight >= roomLeft ? mainFrame.right() + 1 + kGap : mainFrame.left() - kGap - w;
    return {x, within(mainFrame.top(), height, available.top(), available.bottom()), w, height};
  }
  const int endRoom = std::max(roomBelow, roomAbove);
  if (endRoom >= smallest.height()) {
    const int h = std::min(wanted.height(), endRoom);
    const int y =
        roomBelow >= roomAbove ? mainFrame.bottom() + 1 + kGap : mainFrame.top() - kGap - h;
    return {within(mainFrame.left(), width, available.left(), available.right()), y, width, h};
  }
  const bool right = mainFrame.center().x() <= available.center().x();
  const int x = right ? available.right() - width + 1 : available.left();
  return {x, within(mainFrame.top(), height, available.top(), available.bottom()), width, height};
}
