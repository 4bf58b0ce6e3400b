#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "dsp/gain_vector.h"

// The band model: two channels of sixteen bands, one slider position each.
// A position runs from -60 (top, +60 dB) to 21 (bottom, muted); the gain in
// dB is the negated position.
namespace band {

inline constexpr int kTopPosition = -60;
inline constexpr int kMutePosition = 21;
inline constexpr int kStartPosition = 0;
// The gains of the steps above Mute, whole dB from -20 to +60: what a
// command line may set and an import may give a band.
inline constexpr int kHighestGainDb = -kTopPosition;
inline constexpr int kLowestGainDb = -(kMutePosition - 1);

// 32 positions in gain-vector order (dsp/gain_vector.h).
using Positions = std::array<int, kBandCount>;

// The IEEE single bit pattern sent to the DSP for a slider position: 10 to
// the power of (gain in dB / 20), evaluated in double and rounded once to
// single; a single not above 0.1 is sent as 0 (only the mute position).
uint32_t gainWord(int position);
GainVector gainWords(const Positions& positions);

// The slider position nearest to a gain word the DSP holds: the nearest whole
// dB from +60 down to -20; a gain of 0 (or a word that is no positive
// number) is Mute.
int nearestPosition(uint32_t word);
Positions nearestPositions(const GainVector& words);

// "Mute" at the mute position, otherwise the gain in dB as an integer.
QString gainText(int position);

// Sampling rate / 32, rounded half to even (750 Hz at 24000 Hz).
int bandSpacing(double samplingRate);
// Band k's label: k times the spacing; band 16 adds " Hz".
QString frequencyLabel(int band, double samplingRate);

}  // namespace band
