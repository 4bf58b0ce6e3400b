#pragma once

#include <array>
#include <cstdint>

// The shape of the gain vector the DSP is programmed with and reads back:
// two channels of sixteen bands, one 32-bit word each, right bands 1-16
// first, then left bands 1-16. The slider model, the read-back report and the
// settings file all share this order.
namespace band {

inline constexpr int kBandsPerChannel = 16;
inline constexpr int kBandCount = 2 * kBandsPerChannel;

enum class Channel { Right, Left };

constexpr Channel otherChannel(Channel channel) {
  return channel == Channel::Left ? Channel::Right : Channel::Left;
}

// Index into the gain vector of band 1..16 of a channel.
constexpr int wordIndex(Channel channel, int band) {
  return (channel == Channel::Right ? 0 : kBandsPerChannel) + band - 1;
}

// The channel and the band 1..16 of a gain-vector index.
constexpr Channel channelOfWord(int index) {
  return index < kBandsPerChannel ? Channel::Right : Channel::Left;
}
constexpr int bandOfWord(int index) { return index % kBandsPerChannel + 1; }

using GainVector = std::array<uint32_t, kBandCount>;

}  // namespace band
