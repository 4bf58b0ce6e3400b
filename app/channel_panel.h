#pragma once

#include <QFrame>
#include <array>

#include "dsp/gain_vector.h"

class BandSlider;

// One channel's slider panel: a raised panel with the sixteen band sliders
// and the aqua frame behind band 1, the band whose position "All Equal"
// copies to the channel. It turns the operator's slider input into `moved`
// and shows positions it is given without reporting them back.
class ChannelPanel final : public QFrame {
  Q_OBJECT

 public:
  // Sliders are created, and reached by Tab, in this band order.
  static constexpr std::array<int, band::kBandsPerChannel> kTabOrder = {
      1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 15, 14, 13};

  // The panel at `left` in the client area; each slider's accessible name
  // gives its channel, band and frequency at `samplingRate`.
  ChannelPanel(QWidget* parent, band::Channel channel, int left, double samplingRate);

  band::Channel channel() const { return channel_; }
  BandSlider* slider(int band) const { return sliders_[band - 1]; }
  // Sets band k's slider without raising `moved`.
  void showPosition(int band, int position);

 signals:
  // The operator moved band k's slider to `position`.
  void moved(int band, int position);

 private:
  band::Channel channel_;
  std::array<BandSlider*, band::kBandsPerChannel> sliders_{};
};
