/*
 * Caches each channel's taps and redesigns them when its gains change.
 */
#include "dspsim/library/channel_filters.h"

namespace dspsim {

std::span<const double> ChannelFilters::taps(Channel channel, const BandGains& gains) {
  ChannelFilter& filter = channels_[static_cast<std::size_t>(channel)];
  if (filter.gains != gains) {
    if (!designer_) designer_ = std::make_unique<FilterDesigner>(kSampleRateHz);
    filter.taps = designer_->linearPhase(gains);
    // Set last, so a design that throws leaves the old gains and taps paired.
    filter.gains = gains;
  }
  return filter.taps;
}

}  // namespace dspsim
