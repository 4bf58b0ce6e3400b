/*
 * Pins the conversion from decibels to float words, and the preset built into the library, to
 * exact bit patterns.
 */
#include "dspsim/filter/gain_words.h"

#include <gtest/gtest.h>

#include "tests/dspsim/preset_words.h"

namespace dspsim {
namespace {

TEST(DspsimGainWordsTest, WordFromDecibels) {
  const struct {
    int decibels;
    uint32_t word;
  } cases[] = {
      {0, 0x3F800000u},  {1, 0x3F8F9E4Du},   {2, 0x3FA12478u},  {3, 0x3FB4CE08u},
      {4, 0x3FCADDC8u},  {6, 0x3FFF64C1u},   {-1, 0x3F642905u}, {-6, 0x3F004DCEu},
      {20, 0x41200000u}, {-20, 0x3DCCCCCDu}, {60, 0x447A0000u},
  };
  for (const auto& c : cases) {
    // Decibels are of amplitude: 20 dB is a factor of 10.0, whose float bits are 0x41200000.
    EXPECT_EQ(GainWordFromDb(c.decibels), c.word) << c.decibels << " dB";
  }
}

TEST(DspsimGainWordsTest, PresetIsTheDesignedCurveOnBothChannels) {
  EXPECT_EQ(PresetGains(), kExpectedPresetWords);
}

}  // namespace
}  // namespace dspsim
