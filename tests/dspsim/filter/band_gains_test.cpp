/*
 * Checks how 32-bit gain words become usable gains and how a block of them divides into two
 * channels. A word is read as the bits of a float; negative values, NaNs and infinities give zero,
 * and large finite values are held at kMaxGain.
 */
#include "dspsim/filter/band_gains.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>

namespace dspsim {
namespace {

struct WordCase {
  const char* name;
  uint32_t word;
  double gain;
};

void PrintTo(const WordCase& c, std::ostream* out) { *out << c.name; }

class DspsimGainOfWordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(DspsimGainOfWordTest, MapsAnyBitPatternToAUsableGain) {
  // Negative zero compares equal to 0.0, so the sign of a zero result is not checked.
  EXPECT_EQ(GainOfWord(GetParam().word), GetParam().gain);
}

// Infinity mutes, whereas the largest finite float is limited to kMaxGain.
INSTANTIATE_TEST_SUITE_P(
    Words, DspsimGainOfWordTest,
    ::testing::Values(
        WordCase{"unity", 0x3F800000u, 1.0}, WordCase{"thousand", 0x447A0000u, 1e3},
        WordCase{"zero", 0x00000000u, 0.0}, WordCase{"negative_zero", 0x80000000u, 0.0},
        WordCase{"negative", 0xBF800000u, 0.0}, WordCase{"negative_denormal", 0x80000001u, 0.0},
        WordCase{"quiet_nan", 0x7FC00000u, 0.0}, WordCase{"signalling_nan", 0x7F800001u, 0.0},
        WordCase{"negative_nan", 0xFFC00000u, 0.0}, WordCase{"infinity", 0x7F800000u, 0.0},
        WordCase{"negative_infinity", 0xFF800000u, 0.0},
        WordCase{"denormal", 0x00000001u, double{std::bit_cast<float>(0x00000001u)}},
        WordCase{"at_the_limit", std::bit_cast<uint32_t>(1e6f), 1e6},
        WordCase{"above_the_limit", 0x7F7FFFFFu, kMaxGain}),
    [](const auto& info) { return info.param.name; });

TEST(DspsimBandGainsTest, RightChannelComesFirst) {
  GainBlock words{};
  // Word i holds i + 1, so the right channel must show 1 to 16 and the left 17 to 32.
  for (int i = 0; i < kGainWordCount; ++i) words[i] = std::bit_cast<uint32_t>(float(i + 1));
  const BandGains right = ChannelGains(words, Channel::kRight);
  const BandGains left = ChannelGains(words, Channel::kLeft);
  for (int band = 0; band < kBandsPerChannel; ++band) {
    EXPECT_EQ(right[band], band + 1);
    EXPECT_EQ(left[band], band + 17);
  }
}

}  // namespace
}  // namespace dspsim
