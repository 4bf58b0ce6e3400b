/*
 * Builds whole gain blocks, either one repeated word or a dB curve copied to both channels.
 */
#include "dspsim/filter/gain_words.h"

#include <bit>
#include <cmath>

namespace dspsim {

GainBlock FilledGains(uint32_t word) {
  GainBlock gains;
  gains.fill(word);
  return gains;
}

uint32_t GainWordFromDb(int decibels) {
  // Amplitude decibels: 6 gives about 1.995, -20 gives 0.1.
  const auto linear = static_cast<float>(std::pow(10.0, decibels / 20.0));
  return std::bit_cast<uint32_t>(linear);
}

GainBlock PresetGains() {
  GainBlock gains{};
  for (int band = 0; band < kBandsPerChannel; ++band) {
    const uint32_t word = GainWordFromDb(kPresetCurveDb[band]);
    gains[band] = word;
    gains[kBandsPerChannel + band] = word;
  }
  return gains;
}

}  // namespace dspsim
