/*
 * Lays out one channel's sliders and carries positions both ways. A slider's change leaves as a
 * signal with its band number, while positions from outside are set silently, so they start no new
 * move.
 */
#include "app/channel_panel.h"

#include <QSignalBlocker>

#include "app/band_slider.h"
#include "app/window_parts.h"
#include "equalizer/band_model.h"

ChannelPanel::ChannelPanel(QWidget* parent, band::Channel channel, int left, double samplingRate)
    : QFrame(parent), channel_(channel) {
  // The same bevel as the window's other panels (makePanel).
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
  setGeometry(left, 65, 385, 185);
  // Created before the sliders, so it lies behind them.
  makeFramePanel(this, {8, 4, 24, 177});
  const QString channelName =
      channel == band::Channel::Left ? QStringLiteral("Left") : QStringLiteral("Right");
  for (int k : kTabOrder) {
    auto* slider = new BandSlider(this);
    // Placed by band, not creation order: band 1 at x 12, band 16 at 357.
    slider->setGeometry(12 + 23 * (k - 1), 8, 17, 169);
    slider->setAccessibleName(QStringLiteral("%1 band %2, %3 Hz")
                                  .arg(channelName)
                                  .arg(k)
                                  .arg(band::bandSpacing(samplingRate) * k));
    connect(slider, &QScrollBar::valueChanged, this,
            [this, k](int position) { emit moved(k, position); });
    sliders_[k - 1] = slider;
  }
}

void ChannelPanel::showPosition(int band, int position) {
  BandSlider* slider = sliders_[band - 1];
  // Blocks only signals; the slider still clamps and repaints.
  const QSignalBlocker blocker(slider);
  slider->setValue(position);
}
