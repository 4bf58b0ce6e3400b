#pragma once

#include <array>
#include <cstdint>

namespace dspsim {

inline constexpr int kBandsPerChannel = 16;
// Right bands 1-16, then left bands 1-16.
inline constexpr int kGainWordCount = 2 * kBandsPerChannel;

// Bit patterns of the single-precision gains 1.0 and 0.0.
inline constexpr uint32_t kUnityWord = 0x3F800000u;
inline constexpr uint32_t kMuteWord = 0x00000000u;

using GainBlock = std::array<uint32_t, kGainWordCount>;

GainBlock FilledGains(uint32_t word);

// 10^(dB/20) rounded to single precision, as its bit pattern.
uint32_t GainWordFromDb(int decibels);

// The "PreProgrammed" curve: a loudness smile in whole dB for bands 1-16,
// lifting both ends of the band range and leaving the middle flat.
inline constexpr std::array<int, kBandsPerChannel> kPresetCurveDb = {6, 4, 3, 2, 1, 0, 0, 0,
                                                                     0, 0, 0, 1, 2, 3, 4, 6};

// The preset curve on both channels.
GainBlock PresetGains();

}  // namespace dspsim
