/*
 * Keeps each channel's taps and designs them again only when its gains differ.
 */
#include "dspsim/equalizer.h"

namespace dspsim {

std::span<const double> Equalizer::Taps(Channel channel, const BandGains& gains) {
  ChannelFilter& filter = channels_[static_cast<std::size_t>(channel)];
  if (filter.gains != gains) {
    if (!designer_) designer_ = std::make_unique<EqualizerDesigner>();
    filter.taps = designer_->Design(gains);
    // Set last, so a design that throws is retried.
    filter.gains = gains;
  }
  return filter.taps;
}

}  // namespace dspsim
