#include "dspsim/filter/design_fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "dspsim/filter/real_fft.h"

namespace dspsim {
namespace {

// A signal with every frequency in it and no symmetry a transform could
// lean on.
std::vector<double> Signal(std::size_t size) {
  std::vector<double> signal(size);
  for (std::size_t n = 0; n < size; ++n) {
    signal[n] = std::sin(0.37 * static_cast<double>(n * n % 977)) + 0.25 * std::cos(1.3 * n);
  }
  return signal;
}

// The design's transforms agree with FFTW's to rounding at every size a
// design uses and at the smallest ones, both ways.
TEST(DspsimDesignFftTest, AgreesWithFftwBothWays) {
  for (const std::size_t size : {2u, 4u, 8u, 64u, 2048u, 16384u, 32768u}) {
    SCOPED_TRACE(size);
    const std::vector<double> signal = Signal(size);
    DesignFft fft(size);
    std::vector<std::complex<double>> bins(fft.binCount());
    fft.forward(signal.data(), bins.data());

    const RealFftPlans& plans = RealFftPlans::shared(size, Planning::estimate);
    const RealBuffer samples = AllocateReal(size);
    const ComplexBuffer expected = AllocateComplex(plans.binCount());
    std::copy(signal.begin(), signal.end(), samples.get());
    plans.forward(samples.get(), expected.get());
    double largest = 0.0;
    double worst = 0.0;
    for (std::size_t k = 0; k < plans.binCount(); ++k) {
      const std::complex<double> reference{expected[k][0], expected[k][1]};
      largest = std::max(largest, std::abs(reference));
      worst = std::max(worst, std::abs(bins[k] - reference));
    }
    EXPECT_LT(worst, 1e-13 * largest);

    std::vector<double> back(size);
    fft.inverse(bins.data(), back.data());
    plans.inverse(expected.get(), samples.get());
    double worst_back = 0.0;
    for (std::size_t n = 0; n < size; ++n) {
      worst_back = std::max(worst_back, std::abs(back[n] - samples[n]));
      EXPECT_NEAR(back[n] / static_cast<double>(size), signal[n], 1e-13) << n;
    }
    EXPECT_LT(worst_back, 1e-13 * static_cast<double>(size));
  }
}

}  // namespace
}  // namespace dspsim
