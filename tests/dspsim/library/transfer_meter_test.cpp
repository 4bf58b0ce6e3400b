/*
 * Checks the chain behind a filter measurement: the real FFT, the convolution built on it, the
 * choice of transform size, and the meter that plays a stimulus through a filter and returns
 * magnitudes every 375 Hz. The expected values come from direct sums or closed formulas, not from
 * the code under test.
 */
#include "dspsim/library/transfer_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

#include "dspsim/filter/convolution.h"
#include "dspsim/filter/real_fft.h"
#include "tests/dspsim/engine/direct_form.h"

namespace dspsim {
namespace {

TEST(DspsimRealFftTest, InverseUndoesForward) {
  RealFft fft(48);
  const std::vector<double> signal = probe::Noise<double>(48, 1);
  const auto bins = fft.forward(signal);
  ASSERT_EQ(bins.size(), 25u);
  // The bins are copied first, so the inverse works on input that shares no storage with the
  // transform.
  const std::vector<std::complex<double>> copy(bins.begin(), bins.end());
  const auto back = fft.inverse(copy);
  ASSERT_EQ(back.size(), 48u);
  for (std::size_t n = 0; n < signal.size(); ++n) EXPECT_NEAR(back[n], signal[n], 1e-14);
}

TEST(DspsimConvolutionTest, IsTheLinearConvolution) {
  const std::vector<double> x = probe::Noise<double>(23, 2);
  const std::vector<double> h = probe::Noise<double>(10, 3);
  // 23 + 10 - 1 = 32 output samples just fill this transform; a smaller one would wrap the tail
  // onto the start.
  RealFft fft(32);
  const std::vector<double> y = Convolve(fft, x, h);
  ASSERT_EQ(y.size(), x.size() + h.size() - 1);
  for (std::size_t n = 0; n < y.size(); ++n) {
    double direct = 0.0;
    for (std::size_t k = 0; k < h.size(); ++k) {
      if (n >= k && n - k < x.size()) direct += h[k] * x[n - k];
    }
    EXPECT_NEAR(y[n], direct, 1e-13) << "sample " << n;
  }
  EXPECT_TRUE(Convolve(fft, {}, h).empty());
}

TEST(DspsimMeasurementSizeTest, HoldsTheConvolutionOnA375HzGrid) {
  // The size is the next power of two that holds both lengths less one: 4096 + 1023 - 1 = 5118
  // gives 8192, and 2048 fits exactly while 2049 needs 4096. It never falls below 64, the size at
  // which 24000 Hz / 64 gives the 375 Hz step.
  EXPECT_EQ(MeasurementSize(4096, 1023), 8192u);
  EXPECT_EQ(MeasurementSize(1, 1023), 1024u);
  EXPECT_EQ(MeasurementSize(1025, 1024), 2048u);
  EXPECT_EQ(MeasurementSize(1026, 1024), 4096u);
  EXPECT_EQ(MeasurementSize(1, 1), 64u);
  EXPECT_EQ(MeasurementSize(1, 0), 64u);
  EXPECT_EQ(MeasurementSize(std::size_t{1} << 20, 1023), std::size_t{1} << 21);
}

TEST(DspsimTransferMeterTest, MeasuresAKnownFilter) {
  // The mean of two neighbouring samples: |H(f)| = cos(pi f / 24000). The
  // regulariser lowers weak bins of a random stimulus by about 1e-7.
  TransferMeter meter(probe::Noise<double>(700, 4), 2);
  EXPECT_EQ(meter.fftSize(), 1024u);
  const auto magnitudes = meter.measure(std::vector<double>{0.5, 0.5});
  for (int i = 1; i <= kTransferPointCount; ++i) {
    EXPECT_NEAR(magnitudes[i - 1], std::cos(std::numbers::pi * i * 375 / 24000), 1e-6)
        << "at " << i * 375 << " Hz";
  }
}

TEST(DspsimTransferMeterTest, WhereTheStimulusHasNoEnergyItReadsZero) {
  // Two equal samples have no energy at 12000 Hz, and little just below.
  TransferMeter meter({1.0, 1.0}, 3);
  // This filter is a one-sample delay with gain 2, so its magnitude is 2 at every frequency; only
  // the empty stimulus bin makes the last point read 0.
  const auto magnitudes = meter.measure(std::vector<double>{0.0, 2.0, 0.0});
  for (int i = 1; i < kTransferPointCount; ++i) EXPECT_NEAR(magnitudes[i - 1], 2.0, 1e-6);
  EXPECT_NEAR(magnitudes[kTransferPointCount - 1], 0.0, 1e-12);
}

}  // namespace
}  // namespace dspsim
