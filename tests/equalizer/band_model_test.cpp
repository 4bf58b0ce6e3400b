/*
 * Checks the arithmetic between a slider position, the gain it stands for and the texts beside it.
 * Positions run from -60, the top and loudest, through 0 for unity to 20, with 21 as mute; the
 * gain is 10^(-p/20), sent as the bits of a single float. The reverse path from gain to position
 * must undo this for each position, and also find a place for gains that no slider sends.
 */
#include "equalizer/band_model.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

struct TellingValue {
  int position;
  uint32_t word;
};

TEST(GainWord, TellingValues) {
  // Position -20 gives 10^(20/20) = 10, whose bits are 0x41200000. Mute is an exact zero, not one
  // step below position 20.
  const TellingValue cases[] = {
      {-60, 0x447A0000}, {-40, 0x42C80000}, {-20, 0x41200000}, {-6, 0x3FFF64C1}, {-1, 0x3F8F9E4D},
      {0, 0x3F800000},   {1, 0x3F642905},   {19, 0x3DE5CA15},  {20, 0x3DCCCCCD}, {21, 0x00000000}};
  for (const auto& [position, word] : cases) EXPECT_EQ(band::gainWord(position), word) << position;
}

// Every position gets the single nearest to the exact power of ten: no other
// single lies closer to 10^(-p/20), evaluated here in long double.
TEST(GainWord, EveryPositionIsTheNearestSingle) {
  // Mute is left out, since its zero is not a power of ten.
  for (int position = band::kTopPosition; position < band::kMutePosition; ++position) {
    const float single = std::bit_cast<float>(band::gainWord(position));
    const long double exact = std::pow(10.0L, -position / 20.0L);
    const long double error = std::fabs(single - exact);
    EXPECT_LE(error, std::fabs(std::nextafter(single, 0.0f) - exact)) << position;
    // Any target above the largest gain, 1000, would do here: it only makes nextafter step
    // upwards.
    EXPECT_LE(error, std::fabs(std::nextafter(single, 2000.0f) - exact)) << position;
  }
}

TEST(GainWord, VectorIsRightBandsThenLeftBands) {
  band::Positions positions{};
  // Right band k has index k - 1 and left band k has 15 + k, so these two are the first and the
  // last word.
  positions[band::wordIndex(band::Channel::Right, 1)] = 21;
  positions[band::wordIndex(band::Channel::Left, 16)] = -60;
  const band::GainVector words = band::gainWords(positions);
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[31], 0x447A0000u);
  for (int n = 1; n < 31; ++n) EXPECT_EQ(words[n], 0x3F800000u) << n;
}

uint32_t wordOf(float gain) { return std::bit_cast<uint32_t>(gain); }
float gainOfDb(double dB) { return static_cast<float>(std::pow(10.0, dB / 20.0)); }

// The gains a DSP holds, back onto the sliders: every word a slider sends
// comes back to that slider; other gains go to the nearest step.
TEST(NearestPosition, GainsBackToTheNearestStep) {
  for (int position = band::kTopPosition; position <= band::kMutePosition; ++position)
    EXPECT_EQ(band::nearestPosition(band::gainWord(position)), position) << position;
  const struct {
    uint32_t word;
    // Rounding is done in decibels: -6.4 dB goes to 6 and -6.6 dB to 7. Gains beyond the scale
    // stop at its ends, and a tiny positive gain stops at 20; zero, negative gains and
    // not-a-number become mute.
    int position;
  } cases[] = {
      {wordOf(gainOfDb(-6.4)), 6},
      {wordOf(gainOfDb(-6.6)), 7},
      {wordOf(gainOfDb(3.49)), -3},
      {wordOf(gainOfDb(-24)), 20},
      {wordOf(2000.0f), -60},
      {wordOf(1e-30f), 20},
      {0u, band::kMutePosition},
      {wordOf(-1.0f), band::kMutePosition},
      {0x7FC00000u, band::kMutePosition},  // not a number
  };
  for (const auto& c : cases)
    EXPECT_EQ(band::nearestPosition(c.word), c.position) << std::hex << c.word;
}

TEST(GainText, NegatedPositionOrMute) {
  const std::pair<int, const char*> cases[] = {{-60, "60"}, {-1, "1"},   {0, "0"},
                                               {1, "-1"},   {20, "-20"}, {21, "Mute"}};
  for (const auto& [position, text] : cases) EXPECT_EQ(band::gainText(position), text) << position;
}

TEST(BandSpacing, RoundsHalvesToEven) {
  // The spacing is the rate over 32: 24016 gives 750.5 and goes down to 750, 24048 gives 751.5 and
  // goes up to 752.
  const std::pair<double, int> cases[] = {{24000, 750}, {0, 0},         {24016, 750},
                                          {24048, 752}, {24047.9, 751}, {48000, 1500}};
  for (const auto& [rate, spacing] : cases) EXPECT_EQ(band::bandSpacing(rate), spacing) << rate;
}

TEST(FrequencyLabel, BandTimesSpacingAndHertzOnTheLastBand) {
  EXPECT_EQ(band::frequencyLabel(1, 24000), "750");
  EXPECT_EQ(band::frequencyLabel(5, 24000), "3750");
  EXPECT_EQ(band::frequencyLabel(15, 24000), "11250");
  EXPECT_EQ(band::frequencyLabel(16, 24000), "12000 Hz");
  EXPECT_EQ(band::frequencyLabel(3, 0), "0");
}

}  // namespace
