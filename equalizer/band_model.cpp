/*
 * Converts slider positions to the DSP's gain words and back and makes the label texts; positions
 * count attenuation, so the sign flips between a position and its dB value.
 */
#include "equalizer/band_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace band {

uint32_t gainWord(int position) {
  const double gain = std::pow(10.0, -static_cast<double>(position) / 20.0);
  const auto single = static_cast<float>(gain);
  // The comparison runs in double: at position 20 the single nearest to 0.1 lies just above it and
  // passes, while position 21 gives about 0.089 and becomes 0.
  return single > 0.1 ? std::bit_cast<uint32_t>(single) : 0u;
}

GainVector gainWords(const Positions& positions) {
  GainVector words{};
  for (int n = 0; n < kBandCount; ++n) words[n] = gainWord(positions[n]);
  return words;
}

int nearestPosition(uint32_t word) {
  const auto gain = std::bit_cast<float>(word);
  if (!(gain > 0.0f)) return kMutePosition;
  const double dB = 20.0 * std::log10(static_cast<double>(gain));
  // A faint positive gain stops at 20 and never reads as Mute: 0.01 is -40 dB, clamped from 40.
  return std::clamp(static_cast<int>(-std::lround(dB)), kTopPosition, kMutePosition - 1);
}

Positions nearestPositions(const GainVector& words) {
  Positions positions{};
  for (int n = 0; n < kBandCount; ++n) positions[n] = nearestPosition(words[n]);
  return positions;
}

QString gainText(int position) {
  return position == kMutePosition ? QStringLiteral("Mute") : QString::number(-position);
}

int bandSpacing(double samplingRate) {
  // nearbyint rounds half to even in the default rounding mode.
  const double spacing = std::nearbyint(samplingRate / (2 * kBandsPerChannel));
  // The negated test also catches NaN, which must not reach the cast.
  if (!(spacing > INT32_MIN && spacing < INT32_MAX)) return 0;
  return static_cast<int>(spacing);
}

QString frequencyLabel(int band, double samplingRate) {
  // Multiplied in 64 bits, since a large spacing times 16 can overflow int.
  const auto frequency = static_cast<int64_t>(bandSpacing(samplingRate)) * band;
  QString text = QString::number(static_cast<int32_t>(frequency));
  if (band == kBandsPerChannel) text += QStringLiteral(" Hz");
  return text;
}

}  // namespace band
