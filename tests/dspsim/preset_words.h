#pragma once

#include <cstdint>

#include "dspsim/filter/gain_words.h"

namespace dspsim {

// The preset curve ("PreProgrammed") as the DSP must hold it, written out
// rather than taken from the code: +6, +4, +3, +2, +1 dB at both ends, flat
// in the middle, the same on both channels (right bands, then left bands).
inline constexpr GainBlock kExpectedPresetWords = {
    0x3FFF64C1, 0x3FCADDC8, 0x3FB4CE08, 0x3FA12478, 0x3F8F9E4D, 0x3F800000, 0x3F800000, 0x3F800000,
    0x3F800000, 0x3F800000, 0x3F800000, 0x3F8F9E4D, 0x3FA12478, 0x3FB4CE08, 0x3FCADDC8, 0x3FFF64C1,
    0x3FFF64C1, 0x3FCADDC8, 0x3FB4CE08, 0x3FA12478, 0x3F8F9E4D, 0x3F800000, 0x3F800000, 0x3F800000,
    0x3F800000, 0x3F800000, 0x3F800000, 0x3F8F9E4D, 0x3FA12478, 0x3FB4CE08, 0x3FCADDC8, 0x3FFF64C1};

}  // namespace dspsim
