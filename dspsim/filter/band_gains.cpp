/*
 * Turns raw gain words into bounded linear gains, one channel at a time.
 */
#include "dspsim/filter/band_gains.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace dspsim {

double GainOfWord(uint32_t word) {
  const double gain = std::bit_cast<float>(word);
  if (!std::isfinite(gain) || !(gain > 0.0)) return 0.0;
  return std::min(gain, kMaxGain);
}

BandGains ChannelGains(const GainBlock& words, Channel channel) {
  // The left channel starts at index 16, so its band 3 is words[18].
  const int first = channel == Channel::kRight ? 0 : kBandsPerChannel;
  BandGains gains{};
  for (int band = 0; band < kBandsPerChannel; ++band) gains[band] = GainOfWord(words[first + band]);
  return gains;
}

}  // namespace dspsim
