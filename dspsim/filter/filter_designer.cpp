#include "dspsim/filter/filter_designer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

#include "dspsim/filter/design_fft.h"

namespace dspsim {

namespace {

// The design grid of 24000 Hz, kept as fine (or finer) at any rate.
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

double DesiredGain(const BandGains& gains, double hz) {
  const double f = std::clamp(hz, 0.0, kSampleRateHz / 2);
  // The nearest edge between two bands, 1..15, if f is near one.
  const double edge = std::round(f / kBandWidthHz);
  const double offset = f - edge * kBandWidthHz;
  if (edge >= 1 && edge < kBandsPerChannel && std::abs(offset) < kEdgeHalfWidthHz) {
    const double below = gains[static_cast<std::size_t>(edge) - 1];
    const double above = gains[static_cast<std::size_t>(edge)];
    const double t = (offset + kEdgeHalfWidthHz) / (2 * kEdgeHalfWidthHz);
    const double rise = 0.5 - 0.5 * std::cos(std::numbers::pi * t);
    return below + (above - below) * rise;
  }
  const double band = std::clamp(std::ceil(f / kBandWidthHz), 1.0, double{kBandsPerChannel});
  return gains[static_cast<std::size_t>(band) - 1];
}

std::vector<double> KaiserWindow(std::size_t length, double beta) {
  std::vector<double> window(length, 1.0);
  if (length < 2) return window;
  const double half = static_cast<double>(length - 1) / 2;
  const double peak = std::cyl_bessel_i(0.0, beta);
  for (std::size_t n = 0; n < length; ++n) {
    const double r = (static_cast<double>(n) - half) / half;
    window[n] = std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / peak;
  }
  return window;
}

std::size_t FilterTapCount(double sample_rate) {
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

FilterDesigner::FilterDesigner(double sampleRate)
    : FilterDesigner(sampleRate, FilterTapCount(sampleRate)) {}

FilterDesigner::FilterDesigner(double sampleRate, std::size_t tapCount)
    : sampleRate_(sampleRate), tapCount_(tapCount), window_(KaiserWindow(tapCount_, kKaiserBeta)) {}

std::vector<double> FilterDesigner::design(const BandGains& gains, PhaseMode mode) {
  return mode == PhaseMode::linear ? linearPhase(gains) : minimumPhase(gains);
}

std::vector<double> FilterDesigner::linearPhase(const BandGains& gains) {
  return symmetric([&gains](double hz) { return DesiredGain(gains, hz); });
}

template <typename Response>
std::vector<double> FilterDesigner::symmetric(const Response& response) {
  DesignFft& fft = transform(GridSize(sampleRate_));
  const std::size_t grid = fft.size();
  const double bin_hz = sampleRate_ / static_cast<double>(grid);
  std::vector<std::complex<double>>& bins = bins_;
  bins.resize(fft.binCount());
  for (std::size_t j = 0; j < bins.size(); ++j) bins[j] = response(static_cast<double>(j) * bin_hz);
  std::vector<double>& samples = samples_;
  samples.resize(grid);
  fft.inverse(bins.data(), samples.data());
  // A real response gives an impulse response even around sample 0, its
  // negative half at the end of the grid. Both halves are averaged so the
  // taps are exactly symmetric, and the phase exactly linear, despite
  // rounding in the transform. The grid is a power of two: scaling by its
  // inverse rounds nothing.
  const double scale = 1.0 / static_cast<double>(grid);
  const std::size_t centre = tapCount_ / 2;
  std::vector<double> taps(tapCount_);
  taps[centre] = samples[0] * scale;
  for (std::size_t m = 1; m <= centre; ++m) {
    const double tap = 0.5 * (samples[m] + samples[grid - m]) * scale * window_[centre + m];
    taps[centre - m] = tap;
    taps[centre + m] = tap;
  }
  return taps;
}

DesignFft& FilterDesigner::transform(std::size_t size) {
  for (auto& made : transforms_) {
    if (made->size() == size) return *made;
  }
  return *transforms_.emplace_back(std::make_unique<DesignFft>(size));
}

std::vector<std::size_t> FilterDesigner::transformSizes() const {
  std::vector<std::size_t> sizes;
  for (const auto& made : transforms_) sizes.push_back(made->size());
  return sizes;
}

void FilterDesigner::release() {
  transforms_.clear();
  transforms_.shrink_to_fit();
  samples_ = {};
  bins_ = {};
}

std::vector<double> FilterDesigner::minimumPhase(const BandGains& gains) {
  const BandGains raised = MinimumPhaseGains(gains);
  const std::vector<double> prototype =
      symmetric([&](double hz) { return MinimumPhaseDesiredGain(gains, raised, hz); });
  std::vector<double> taps(tapCount_, 0.0);
  if (std::all_of(prototype.begin(), prototype.end(), [](double t) { return t == 0.0; })) {
    return taps;
  }
  DesignFft& fft = transform(CepstrumSize(tapCount_));
  const std::size_t size = fft.size();
  const std::size_t bin_count = fft.binCount();
  std::vector<double>& samples = samples_;
  samples.assign(size, 0.0);
  std::vector<std::complex<double>>& bins = bins_;
  bins.resize(bin_count);

  // log |H| of the prototype, cut at the floor: half the logarithm of the
  // squared magnitude, which spares a square root per bin.
  std::copy(prototype.begin(), prototype.end(), samples.begin());
  fft.forward(samples.data(), bins.data());
  double peak = 0.0;
  for (std::size_t j = 0; j < bin_count; ++j) peak = std::max(peak, std::norm(bins[j]));
  const double floor = kCepstrumFloor * kCepstrumFloor * peak;
  for (std::size_t j = 0; j < bin_count; ++j)
    bins[j] = 0.5 * std::log(std::max(std::norm(bins[j]), floor));

  // Real cepstrum, folded onto its causal half: the minimum-phase filter's
  // log spectrum.
  fft.inverse(bins.data(), samples.data());
  const double scale = 1.0 / static_cast<double>(size);
  samples[0] *= scale;
  samples[size / 2] *= scale;
  for (std::size_t n = 1; n < size / 2; ++n) samples[n] *= 2 * scale;
  std::fill(samples.begin() + static_cast<std::ptrdiff_t>(size / 2 + 1), samples.end(), 0.0);

  fft.forward(samples.data(), bins.data());
  // exp of a finite complex number, without the library's checks for
  // infinities and NaNs, which cannot arise here.
  for (std::size_t j = 0; j < bin_count; ++j) {
    const double magnitude = std::exp(bins[j].real());
    const double phase = bins[j].imag();
    bins[j] = {magnitude * std::cos(phase), magnitude * std::sin(phase)};
  }
  fft.inverse(bins.data(), samples.data());
  for (std::size_t n = 0; n < tapCount_; ++n) taps[n] = samples[n] * scale;
  return taps;
}

}  // namespace dspsim
