#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "dspsim/filter/band_gains.h"
#include "dspsim/filter/filter_designer.h"

namespace dspsim {

// The library's two channel filters at 24000 Hz, linear phase, as the 201
// measurement reads them. A channel's filter is designed again only when its
// gains differ from those of its last design.
class ChannelFilters {
 public:
  // The FIR taps (kTapCount) of `channel` for `gains`.
  std::span<const double> taps(Channel channel, const BandGains& gains);

 private:
  struct ChannelFilter {
    std::optional<BandGains> gains;
    std::vector<double> taps;
  };

  // Made at the first design: its transforms are only needed from then on.
  std::unique_ptr<FilterDesigner> designer_;
  std::array<ChannelFilter, 2> channels_;
};

}  // namespace dspsim
