// What plays is what "Read Tx Function" measures: the engine at 24000 Hz in
// linear phase and the library's 201 measurement use one design (the
// engine's under a shorter window, its peak inside a partition) and agree at
// the 32 transfer points.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dsp/rudevoved.h"
#include "dspsim/engine/audio_engine.h"
#include "dspsim/filter/band_gains.h"
#include "dspsim/filter/gain_words.h"
#include "dspsim/library/dsp_state.h"
#include "tests/dspsim/engine/engine_probe.h"

namespace dspsim {
namespace {

using probe::BandDb;
using probe::kMuted;

struct Curve {
  const char* name;
  BandDb left, right;
  double largest_gain;
};

// The bounds again round up: 12 dB is 3.98, under 4. In the second curve band 9 at +9 dB stands
// next to muted band 8. Left and right differ in both curves, so swapped channels would show.
std::vector<Curve> Curves() {
  BandDb preset{}, alternating{}, muted = probe::Flat(-6.0);
  for (int band = 0; band < kBandsPerChannel; ++band) {
    preset[band] = kPresetCurveDb[band];
    alternating[band] = band % 2 == 0 ? 12.0 : -20.0;
  }
  muted[0] = kMuted;
  muted[7] = kMuted;
  muted[8] = 9.0;
  return {{"preset curve and flat", preset, probe::Flat(0.0), 2.0},
          {"alternating and muted bands", alternating, muted, 4.0}};
}

// The 64 magnitudes the library's 201 answers: right points 1-32, then left.
std::vector<double> ReadTransfer(const std::array<float, 32>& words) {
  Dsp dsp;
  dsp.initialize(ZV_STIMULUS_FILE);
  std::array<int32_t, 32> staged{};
  // The words are 32-bit integers, so each float travels as its bit pattern; a plain conversion
  // would turn 0.5 into 0.
  for (std::size_t i = 0; i < words.size(); ++i) staged[i] = std::bit_cast<int32_t>(words[i]);
  dsp.put(staged.data(), 32);
  // transmit and Receive count in bytes, put and get in words: 32 words go out as 128 bytes, and a
  // reply of 256 bytes becomes 64 magnitudes.
  dsp.transmit(VX_FUNC_PROGRAM, 32 * 4);
  const int32_t bytes = dsp.Receive(VX_FUNC_READ_TRANSFER);
  std::vector<int32_t> reply(static_cast<std::size_t>(bytes) / 4);
  dsp.get(reply.data(), static_cast<int32_t>(reply.size()));
  std::vector<double> magnitudes;
  for (int32_t word : reply) magnitudes.push_back(std::bit_cast<float>(word));
  return magnitudes;
}

TEST(EngineMeasurementTest, TheEngineAt24kHzPlaysWhatReadTxFunctionMeasures) {
  for (const Curve& curve : Curves()) {
    const auto words = probe::Words(curve.left, curve.right);
    const std::vector<double> measured = ReadTransfer(words);
    ASSERT_EQ(measured.size(), 64u);

    AudioEngine engine(24000.0, PhaseMode::linear);
    engine.setGainWords(std::span<const float, 32>(words));
    engine.waitUntilDesigned();
    std::vector<double> hz;
    // 375 to 12000 Hz: odd points are band centres, even ones band edges. Point 32 is half the
    // sample rate, where a sine started at phase 0 would be zero at every frame; the measuring
    // tone's random start phase avoids that.
    for (int point = 1; point <= 32; ++point) hz.push_back(375.0 * point);
    const auto played = probe::MeasureEach(engine, hz, curve.largest_gain);
    for (int point = 0; point < 32; ++point) {
      // Left points start at index 32 of the reply. The relative part of the tolerance suits
      // passing bands; the fixed 1e-6 takes over where a muted band brings the measured value
      // close to zero.
      const double right = std::abs(played.right[point]);
      const double left = std::abs(played.left[point]);
      // The 201 answer is single precision; the engine's output too.
      EXPECT_NEAR(right, measured[point], 1e-5 * measured[point] + 1e-6)
          << curve.name << ", right, " << hz[point] << " Hz";
      EXPECT_NEAR(left, measured[32 + point], 1e-5 * measured[32 + point] + 1e-6)
          << curve.name << ", left, " << hz[point] << " Hz";
    }
  }
}

}  // namespace
}  // namespace dspsim
