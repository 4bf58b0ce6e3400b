#pragma once

#include <array>
#include <cstdint>

#include "dspsim/filter/gain_words.h"

namespace dspsim {

// The rate the equalizer runs at and its 16 uniform bands: band k (1..16)
// covers ((k - 1) * 750, k * 750] Hz, band 1 from 0 Hz on.
inline constexpr double kSampleRateHz = 24000.0;
inline constexpr double kBandWidthHz = kSampleRateHz / (2 * kBandsPerChannel);

// A gain word may hold any bit pattern. Anything above this is taken as this
// (+120 dB), which keeps every product of the filter finite.
inline constexpr double kMaxGain = 1e6;

enum class Channel { kRight = 0, kLeft = 1 };

// Linear gains of one channel's bands 1..16.
using BandGains = std::array<double, kBandsPerChannel>;

// The linear gain of a word: not finite or not above 0 (NaN, infinities,
// negative numbers and both zeros) is 0, muted; positive values, denormals
// included, are used as they are, up to kMaxGain.
double GainOfWord(uint32_t word);

// The gains of one channel: words 1-16 are the right channel, 17-32 the left.
BandGains ChannelGains(const GainBlock& words, Channel channel);

}  // namespace dspsim
