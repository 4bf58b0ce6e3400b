#include "dspsim/engine_filter_design.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

#include "dspsim/equalizer_design.h"

namespace dspsim {

namespace {

// The library's design grid at 24000 Hz, kept as fine (or finer) at any rate.
std::size_t GridSize(double sample_rate) {
  const double points = static_cast<double>(kDesignGridSize) * sample_rate / kSampleRateHz;
  return std::bit_ceil(static_cast<std::size_t>(std::ceil(points)));
}

// The cepstrum is a log-magnitude turned back into time: it is long where
// the magnitude has steep steps, and a short transform would fold its tail
// onto the start and disturb the magnitude. With the logarithm cut at
// kCepstrumFloor its tail has faded long before eight filter lengths: taps
// from a transform four times as long differ by less than 1e-12 of the
// largest tap for ordinary curves, and by 1e-4 for bands 240 dB apart. A
// longer transform buys nothing audible and costs a slider move its
// promptness: the transforms and the logarithms are most of the design.
constexpr std::size_t kCepstrumTapMultiple = 8;

// Below this fraction of the largest magnitude the logarithm is cut: deeper
// notches only lengthen the cepstrum.
constexpr double kCepstrumFloor = 1e-7;

std::size_t CepstrumSize(std::size_t tap_count) {
  return std::bit_ceil(kCepstrumTapMultiple * tap_count);
}

}  // namespace

std::size_t EngineTapCount(double sample_rate) {
  const double half = static_cast<double>(kTapCount / 2) * sample_rate / kSampleRateHz;
  return 2 * static_cast<std::size_t>(std::lround(half)) + 1;
}

double MinimumPhaseDesiredGain(const BandGains& gains, const BandGains& raised, double hz) {
  // The step at an edge between a muted band and a sounding one moves by
  // its half-width into the sounding band: on a linear scale the step falls
  // most of its depth near its muted end, which would bring the fall in
  // level, and with it the delay, 100 Hz closer to the muted band's centre.
  const double f = std::clamp(hz, 0.0, kSampleRateHz / 2);
  const double nearest = std::round(f / kBandWidthHz);
  if (nearest >= 1 && nearest < kBandsPerChannel) {
    const auto below = static_cast<std::size_t>(nearest) - 1;
    const auto above = below + 1;
    const bool muted_below = gains[below] <= 0.0 && raised[below] > 0.0;
    const bool muted_above = gains[above] <= 0.0 && raised[above] > 0.0;
    if (muted_below != muted_above) {
      const double shift = muted_below ? kEdgeHalfWidthHz : -kEdgeHalfWidthHz;
      const double offset = f - nearest * kBandWidthHz - shift;
      if (std::abs(offset) < kEdgeHalfWidthHz) {
        const double t = (offset + kEdgeHalfWidthHz) / (2 * kEdgeHalfWidthHz);
        const double rise = 0.5 - 0.5 * std::cos(std::numbers::pi * t);
        return raised[below] + (raised[above] - raised[below]) * rise;
      }
      return (offset < 0) ? raised[below] : raised[above];
    }
  }
  return DesiredGain(raised, hz);
}

BandGains MinimumPhaseGains(const BandGains& gains) {
  const double mute_level = std::pow(10.0, kMinimumPhaseMuteDb / 20.0);
  BandGains raised = gains;
  for (int band = 0; band < kBandsPerChannel; ++band) {
    if (gains[band] > 0.0) continue;
    double louder = 0.0;
    for (int below = band - 1; below >= 0; --below) {
      if (gains[below] > 0.0) {
        louder = gains[below];
        break;
      }
    }
    for (int above = band + 1; above < kBandsPerChannel; ++above) {
      if (gains[above] > 0.0) {
        louder = std::max(louder, gains[above]);
        break;
      }
    }
    raised[band] = louder * mute_level;
  }
  return raised;
}

EngineFilterDesigner::EngineFilterDesigner(double sample_rate)
    : sample_rate_(sample_rate),
      tap_count_(EngineTapCount(sample_rate)),
      window_(KaiserWindow(tap_count_, kKaiserBeta)),
      grid_plans_(SharedRealFftPlans(GridSize(sample_rate), false)),
      cepstrum_plans_(SharedRealFftPlans(CepstrumSize(tap_count_), false)),
      samples_(AllocateReal(std::max(grid_plans_.size, cepstrum_plans_.size))),
      bins_(AllocateComplex(std::max(grid_plans_.size, cepstrum_plans_.size) / 2 + 1)) {}

std::vector<double> EngineFilterDesigner::Design(const BandGains& gains, PhaseMode mode) {
  return mode == PhaseMode::linear ? LinearPhase(gains) : MinimumPhase(gains);
}

std::vector<double> EngineFilterDesigner::LinearPhase(const BandGains& gains) {
  return Symmetric([&gains](double hz) { return DesiredGain(gains, hz); });
}

template <typename Response>
std::vector<double> EngineFilterDesigner::Symmetric(const Response& response) {
  const std::size_t grid = grid_plans_.size;
  const double bin_hz = sample_rate_ / static_cast<double>(grid);
  for (std::size_t j = 0; j <= grid / 2; ++j) {
    bins_[j][0] = response(static_cast<double>(j) * bin_hz);
    bins_[j][1] = 0.0;
  }
  fftw_execute_dft_c2r(grid_plans_.inverse, bins_.get(), samples_.get());
  // As in the library's design: both halves of the zero-phase response are
  // averaged, so the taps are exactly symmetric despite rounding.
  const double scale = 1.0 / static_cast<double>(grid);
  const std::size_t centre = tap_count_ / 2;
  std::vector<double> taps(tap_count_);
  taps[centre] = samples_[0] * scale;
  for (std::size_t m = 1; m <= centre; ++m) {
    const double tap = 0.5 * (samples_[m] + samples_[grid - m]) * scale * window_[centre + m];
    taps[centre - m] = tap;
    taps[centre + m] = tap;
  }
  return taps;
}

std::vector<double> EngineFilterDesigner::MinimumPhase(const BandGains& gains) {
  const BandGains raised = MinimumPhaseGains(gains);
  const std::vector<double> prototype =
      Symmetric([&](double hz) { return MinimumPhaseDesiredGain(gains, raised, hz); });
  std::vector<double> taps(tap_count_, 0.0);
  if (std::all_of(prototype.begin(), prototype.end(), [](double t) { return t == 0.0; })) {
    return taps;
  }
  const std::size_t size = cepstrum_plans_.size;
  const std::size_t bin_count = size / 2 + 1;
  const auto bins = reinterpret_cast<std::complex<double>*>(bins_.get());

  // log |H| of the prototype, cut at the floor: half the logarithm of the
  // squared magnitude, which spares a square root per bin.
  std::fill_n(samples_.get(), size, 0.0);
  std::copy(prototype.begin(), prototype.end(), samples_.get());
  fftw_execute_dft_r2c(cepstrum_plans_.forward, samples_.get(), bins_.get());
  double peak = 0.0;
  for (std::size_t j = 0; j < bin_count; ++j) peak = std::max(peak, std::norm(bins[j]));
  const double floor = kCepstrumFloor * kCepstrumFloor * peak;
  for (std::size_t j = 0; j < bin_count; ++j)
    bins[j] = 0.5 * std::log(std::max(std::norm(bins[j]), floor));

  // Real cepstrum, folded onto its causal half: the minimum-phase filter's
  // log spectrum.
  fftw_execute_dft_c2r(cepstrum_plans_.inverse, bins_.get(), samples_.get());
  const double scale = 1.0 / static_cast<double>(size);
  samples_[0] *= scale;
  samples_[size / 2] *= scale;
  for (std::size_t n = 1; n < size / 2; ++n) samples_[n] *= 2 * scale;
  std::fill(samples_.get() + size / 2 + 1, samples_.get() + size, 0.0);

  fftw_execute_dft_r2c(cepstrum_plans_.forward, samples_.get(), bins_.get());
  // exp of a finite complex number, without the library's checks for
  // infinities and NaNs, which cannot arise here.
  for (std::size_t j = 0; j < bin_count; ++j) {
    const double magnitude = std::exp(bins[j].real());
    const double phase = bins[j].imag();
    bins[j] = {magnitude * std::cos(phase), magnitude * std::sin(phase)};
  }
  fftw_execute_dft_c2r(cepstrum_plans_.inverse, bins_.get(), samples_.get());
  for (std::size_t n = 0; n < tap_count_; ++n) taps[n] = samples_[n] * scale;
  return taps;
}

}  // namespace dspsim
