/*
 * Keeps the equalizer's sliders in memory and hands each changed position straight back to the
 * equalizer, which can read or set sliders again from inside that call.
 */
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>

#include "equalizer/equalizer.h"

// Sliders with the scroll bar's rules: a set clamps to -60..21, stays silent
// when nothing changes and otherwise notifies the channel's handler at once.
class FakeView final : public EqualizerView {
 public:
  // Must be set before setPosition changes a slider, because the notification dereferences it.
  Equalizer* equalizer = nullptr;
  band::Positions sliders{};
  bool allEqualTicked = false;
  bool leftEqualsRightTicked = false;
  QString status;
  int paints = 0;
  bool failPaint = false;

  // Writing through this reference skips both the clamp and the notification.
  int& at(band::Channel channel, int band) { return sliders[band::wordIndex(channel, band)]; }

  int position(band::Channel channel, int band) const override {
    return sliders[band::wordIndex(channel, band)];
  }
  void setPosition(band::Channel channel, int band, int position) override {
    const int clamped = std::clamp(position, band::kTopPosition, band::kMutePosition);
    // Compared after clamping: with a slider at 21, setting 30 changes nothing and notifies
    // nobody.
    if (clamped == at(channel, band)) return;
    at(channel, band) = clamped;
    if (channel == band::Channel::Left)
      equalizer->EL1Change();
    else
      equalizer->ER1Change();
  }
  bool allEqual() const override { return allEqualTicked; }
  bool leftEqualsRight() const override { return leftEqualsRightTicked; }
  void setStatusText(const QString& text) override { status = text; }
  void paintNow() override {
    // Counted before the throw, so failed paints are included.
    ++paints;
    if (failPaint) throw std::runtime_error("paint failed");
  }
};
