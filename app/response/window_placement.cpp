#include "app/response/window_placement.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

namespace {

// Kept between the two frames, so that their edges do not run together.
constexpr int kGap = 8;

// `extent` from `start`, held within lo..hi (inclusive) as far as it fits.
int within(int start, int extent, int lo, int hi) {
  // The lower bound is applied last, so an extent too long for the range starts at lo. Example:
  // start 900, extent 600 in 0..1079 gives 480, and the last pixel is 1079.
  return std::max(lo, std::min(start, hi - extent + 1));
}

long long covered(const QRect& window, const QRect& under) {
  const QRect both = window.intersected(under);
  return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

enum class Side { Right, Left, Below, Above };

}  // namespace

QRect placeBeside(const QRect& available, const QRect& mainFrame, const QRect& sliders,
                  const QSize& wanted, const QSize& minimum) {
  const QSize most = wanted.expandedTo(minimum).boundedTo(available.size());
  const QSize least = minimum.boundedTo(most);
  const auto roomAt = [&](Side side) {
    switch (side) {
      case Side::Right:
        return available.right() - mainFrame.right() - kGap;
      case Side::Left:
        return mainFrame.left() - available.left() - kGap;
      case Side::Below:
        return available.bottom() - mainFrame.bottom() - kGap;
      case Side::Above:
        return mainFrame.top() - available.top() - kGap;
    }
    return 0;
  };

  // In the order of preference where places cover alike and are as large:
  // beside before below and above, the side with more room first. On each
  // side the window takes the room there, within its least and most size;
  // along that side it lines up with the main window, or else with either
  // end of the screen, at its full size or at its least.
  std::array<Side, 4> sides = {Side::Right, Side::Left, Side::Below, Side::Above};
  if (roomAt(Side::Left) > roomAt(Side::Right)) std::swap(sides[0], sides[1]);
  if (roomAt(Side::Above) > roomAt(Side::Below)) std::swap(sides[2], sides[3]);
  std::vector<QRect> places;
  for (Side side : sides) {
    const bool beside = side == Side::Right || side == Side::Left;
    const int room = roomAt(side);
    if (beside) {
      const int width = std::clamp(room, least.width(), most.width());
      const int next =
          side == Side::Right ? mainFrame.right() + 1 + kGap : mainFrame.left() - kGap - width;
      const int x = within(next, width, available.left(), available.right());
      for (int height : {most.height(), least.height()})
        for (int y : {within(mainFrame.top(), height, available.top(), available.bottom()),
                      available.top(), available.bottom() - height + 1})
          places.emplace_back(x, y, width, height);
    } else {
      const int height = std::clamp(room, least.height(), most.height());
      const int next =
          side == Side::Below ? mainFrame.bottom() + 1 + kGap : mainFrame.top() - kGap - height;
      const int y = within(next, height, available.top(), available.bottom());
      for (int width : {most.width(), least.width()})
        for (int x : {within(mainFrame.left(), width, available.left(), available.right()),
                      available.left(), available.right() - width + 1})
          places.emplace_back(x, y, width, height);
    }
  }
  const auto cost = [&](const QRect& place) {
    return std::tuple(covered(place, sliders), covered(place, mainFrame),
                      -static_cast<long long>(place.width()) * place.height());
  };
  // The first of the cheapest: min_element keeps the earliest of equals.
  return *std::min_element(places.begin(), places.end(),
                           [&](const QRect& a, const QRect& b) { return cost(a) < cost(b); });
}
