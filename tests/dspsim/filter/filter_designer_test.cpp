#include "dspsim/filter/filter_designer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "dspsim/filter/band_gains.h"

namespace dspsim {
namespace {

// Band b, counted from 1, has gain b, so the middle of the step at edge e is e + 0.5.
BandGains Ascending() {
  BandGains gains{};
  for (int band = 0; band < kBandsPerChannel; ++band) gains[band] = band + 1.0;
  return gains;
}

// The zero-phase amplitude of a symmetric FIR at `hz`, summed directly.
double Amplitude(const std::vector<double>& taps, double hz) {
  // The taps must be symmetric and odd in number, since only the upper half is read: of 5 taps,
  // index 2 is the centre and 3 and 4 each count twice.
  const std::size_t centre = taps.size() / 2;
  const double w = 2 * std::numbers::pi * hz / kSampleRateHz;
  double sum = taps[centre];
  for (std::size_t n = 1; n <= centre; ++n) sum += 2 * taps[centre + n] * std::cos(w * n);
  return sum;
}

TEST(DspsimDesiredGainTest, BandsAreFlatAndEdgesMeetHalfway) {
  const BandGains gains = Ascending();
  for (int band = 1; band <= kBandsPerChannel; ++band) {
    const double centre = (band - 0.5) * kBandWidthHz;
    EXPECT_EQ(DesiredGain(gains, centre), band) << "centre of band " << band;
    // The step stays within kEdgeHalfWidthHz of the edges.
    EXPECT_EQ(DesiredGain(gains, centre - (375 - kEdgeHalfWidthHz)), band);
    EXPECT_EQ(DesiredGain(gains, centre + (375 - kEdgeHalfWidthHz)), band);
  }
  for (int edge = 1; edge < kBandsPerChannel; ++edge) {
    EXPECT_DOUBLE_EQ(DesiredGain(gains, edge * kBandWidthHz), edge + 0.5) << "edge " << edge;
    EXPECT_GT(DesiredGain(gains, edge * kBandWidthHz + 50), edge + 0.5);
    EXPECT_LT(DesiredGain(gains, edge * kBandWidthHz - 50), edge + 0.5);
  }
  // Frequencies below zero or above 12000 Hz take the gain of the outermost band.
  EXPECT_EQ(DesiredGain(gains, 0.0), 1.0);
  EXPECT_EQ(DesiredGain(gains, -10.0), 1.0);
  EXPECT_EQ(DesiredGain(gains, 12000.0), 16.0);
  EXPECT_EQ(DesiredGain(gains, 13000.0), 16.0);
}

TEST(DspsimKaiserWindowTest, SymmetricWithItsPeakAtTheCentre) {
  EXPECT_EQ(KaiserWindow(1, kKaiserBeta), std::vector<double>{1.0});
  const std::vector<double> window = KaiserWindow(9, kKaiserBeta);
  ASSERT_EQ(window.size(), 9u);
  EXPECT_EQ(window[4], 1.0);
  // At the ends the Bessel argument is zero and I0(0) is 1, which leaves one over the value at the
  // centre.
  EXPECT_DOUBLE_EQ(window[0], 1.0 / std::cyl_bessel_i(0.0, kKaiserBeta));
  for (std::size_t n = 0; n < 4; ++n) {
    EXPECT_DOUBLE_EQ(window[n], window[8 - n]);
    EXPECT_LT(window[n], window[n + 1]);
  }
}

TEST(DspsimFilterDesignerTest, EqualGainsGiveAScaledDelay) {
  BandGains gains{};
  gains.fill(0.5);
  const std::vector<double> taps = FilterDesigner(kSampleRateHz).linearPhase(gains);
  ASSERT_EQ(taps.size(), kTapCount);
  for (std::size_t n = 0; n < taps.size(); ++n) {
    if (n == kTapCount / 2) {
      // A flat response is a single impulse, and the window is 1.0 at the centre, so the gain
      // itself remains there.
      EXPECT_NEAR(taps[n], 0.5, 1e-15);
    } else {
      EXPECT_NEAR(taps[n], 0.0, 1e-15) << "tap " << n;
    }
  }
}

TEST(DspsimFilterDesignerTest, LinearPhaseAndTheBandGainsAtTheCentres) {
  // +60 dB and -20 dB bands in turn: the hardest setting without a mute.
  BandGains gains{};
  for (int band = 0; band < kBandsPerChannel; ++band) gains[band] = band % 2 ? 1000.0 : 0.1;
  FilterDesigner designer(kSampleRateHz);
  const std::vector<double> taps = designer.linearPhase(gains);
  ASSERT_EQ(taps.size(), kTapCount);
  for (std::size_t n = 0; n < taps.size() / 2; ++n) {
    // Mirrored taps must match to the last bit, not just within rounding.
    EXPECT_EQ(taps[n], taps[taps.size() - 1 - n]) << "tap " << n;
  }
  for (int band = 0; band < kBandsPerChannel; ++band) {
    const double amplitude = Amplitude(taps, (band + 0.5) * kBandWidthHz);
    // The tolerance is relative to each band: 0.001 dB at a gain of 0.1 allows an error of only
    // about 0.0000115, although the neighbouring bands are at 1000.
    EXPECT_NEAR(20 * std::log10(amplitude / gains[band]), 0.0, 1e-3) << "band " << band + 1;
  }
  // A designer is reused: the next design does not depend on the last one.
  BandGains flat{};
  flat.fill(1.0);
  EXPECT_NEAR(Amplitude(designer.linearPhase(flat), 3000.0), 1.0, 1e-12);
}

// A linear-phase design makes only the grid's transform; a minimum-phase one
// adds the cepstrum's where its size differs and shares the grid's where
// not (48000 Hz under a window of 4095 taps); release() drops both, and the
// next design makes what it needs again, designing as before.
TEST(DspsimFilterDesignerTest, MakesTheTransformsADesignNeedsAndReleasesThem) {
  const BandGains gains = Ascending();
  using Sizes = std::vector<std::size_t>;
  FilterDesigner designer(kSampleRateHz);
  EXPECT_EQ(designer.transformSizes(), Sizes{});
  const std::vector<double> linear = designer.linearPhase(gains);
  EXPECT_EQ(designer.transformSizes(), Sizes{16384});
  const std::vector<double> minimum = designer.minimumPhase(gains);
  EXPECT_EQ(designer.transformSizes(), (Sizes{16384, 8192}));
  designer.release();
  EXPECT_EQ(designer.transformSizes(), Sizes{});
  EXPECT_EQ(designer.minimumPhase(gains), minimum);
  designer.release();
  EXPECT_EQ(designer.linearPhase(gains), linear);
  EXPECT_EQ(designer.transformSizes(), Sizes{16384});

  FilterDesigner at_48k(48000.0, 4095);
  at_48k.minimumPhase(gains);
  EXPECT_EQ(at_48k.transformSizes(), Sizes{32768});
}

}  // namespace
}  // namespace dspsim
