#include "dspsim/filter/design_fft.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#if ZV_HAVE_AVUTIL
extern "C" {
#include <libavutil/tx.h>
}
#else
#include "dspsim/filter/real_fft.h"
#endif

namespace dspsim {

#if ZV_HAVE_AVUTIL

namespace {

// a * b for finite numbers: std::complex's operator* guards against
// infinities at a library call per product, which no finite design meets.
std::complex<double> Times(std::complex<double> a, std::complex<double> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

}  // namespace

// The samples taken in pairs as complex numbers: their transform Z of half
// the size holds the even samples' transform E and the odd ones' O as
// Z = E + i O, and X[k] = E[k] + W^k O[k] with W = e^(-2 pi i / size).
struct DesignFft::Transforms {
  explicit Transforms(std::size_t size) : half(size / 2), pairs(half), spectrum(half) {
    const double unity = 1.0;
    const int length = static_cast<int>(half);
    if (av_tx_init(&forward, &run_forward, AV_TX_DOUBLE_FFT, 0, length, &unity, AV_TX_UNALIGNED) <
            0 ||
        av_tx_init(&inverse, &run_inverse, AV_TX_DOUBLE_FFT, 1, length, &unity, AV_TX_UNALIGNED) <
            0) {
      av_tx_uninit(&forward);
      av_tx_uninit(&inverse);
      throw std::bad_alloc();
    }
    roots.resize(half / 2 + 1);
    for (std::size_t k = 0; k < roots.size(); ++k) {
      const double angle =
          2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size);
      roots[k] = {std::cos(angle), -std::sin(angle)};
    }
  }
  ~Transforms() {
    av_tx_uninit(&forward);
    av_tx_uninit(&inverse);
  }
  Transforms(const Transforms&) = delete;
  Transforms& operator=(const Transforms&) = delete;

  // `pairs` into `spectrum`, or back with `inverse_transform`.
  void run(bool inverse_transform) {
    AVTXContext* context = inverse_transform ? inverse : forward;
    const av_tx_fn transform = inverse_transform ? run_inverse : run_forward;
    transform(context, spectrum.data(), pairs.data(), sizeof(AVComplexDouble));
  }

  std::size_t half;
  AVTXContext* forward = nullptr;
  AVTXContext* inverse = nullptr;
  av_tx_fn run_forward = nullptr;
  av_tx_fn run_inverse = nullptr;
  // W^k, k = 0..half / 2.
  std::vector<std::complex<double>> roots;
  std::vector<std::complex<double>> pairs;
  std::vector<std::complex<double>> spectrum;
};

DesignFft::DesignFft(std::size_t size)
    : size_(size), transforms_(std::make_unique<Transforms>(size)) {}

DesignFft::~DesignFft() = default;

void DesignFft::forward(const double* samples, std::complex<double>* bins) {
  Transforms& t = *transforms_;
  const std::size_t h = t.half;
  for (std::size_t m = 0; m < h; ++m) t.pairs[m] = {samples[2 * m], samples[2 * m + 1]};
  t.run(false);
  const std::vector<std::complex<double>>& z = t.spectrum;
  // E[k] = (Z[k] + conj Z[h - k]) / 2 and O[k] = (Z[k] - conj Z[h - k]) / 2i;
  // X[h - k] from the same pair.
  bins[0] = {z[0].real() + z[0].imag(), 0.0};
  bins[h] = {z[0].real() - z[0].imag(), 0.0};
  for (std::size_t k = 1; k <= h / 2; ++k) {
    const std::complex<double> mirror = std::conj(z[h - k]);
    const std::complex<double> even = 0.5 * (z[k] + mirror);
    const std::complex<double> odd = Times({0.0, -0.5}, z[k] - mirror);
    const std::complex<double> w = t.roots[k];
    bins[k] = even + Times(w, odd);
    // W^(h - k) = -conj(W^k).
    bins[h - k] = std::conj(even) - Times(std::conj(w), std::conj(odd));
  }
}

void DesignFft::inverse(const std::complex<double>* bins, double* samples) {
  Transforms& t = *transforms_;
  const std::size_t h = t.half;
  std::vector<std::complex<double>>& z = t.pairs;
  // Back from X to Z = E + i O: E[k] = X[k] + conj X[h - k] and
  // O[k] = (X[k] - conj X[h - k]) conj W^k, each twice the forward's.
  z[0] = {bins[0].real() + bins[h].real(), bins[0].real() - bins[h].real()};
  for (std::size_t k = 1; k <= h / 2; ++k) {
    const std::complex<double> mirror = std::conj(bins[h - k]);
    const std::complex<double> even = bins[k] + mirror;
    const std::complex<double> odd = Times(bins[k] - mirror, std::conj(t.roots[k]));
    z[k] = even + Times({0.0, 1.0}, odd);
    if (k != h - k) z[h - k] = std::conj(even) + Times({0.0, 1.0}, std::conj(odd));
  }
  t.run(true);
  for (std::size_t m = 0; m < h; ++m) {
    samples[2 * m] = t.spectrum[m].real();
    samples[2 * m + 1] = t.spectrum[m].imag();
  }
}

#else

// FFTW's plans of the size, shared by the process, on buffers of their
// alignment.
struct DesignFft::Transforms {
  explicit Transforms(std::size_t size)
      : plans(RealFftPlans::shared(size, Planning::estimate)),
        samples(AllocateReal(size)),
        bins(AllocateComplex(plans.binCount())) {}

  const RealFftPlans& plans;
  RealBuffer samples;
  ComplexBuffer bins;
};

DesignFft::DesignFft(std::size_t size)
    : size_(size), transforms_(std::make_unique<Transforms>(size)) {}

DesignFft::~DesignFft() = default;

void DesignFft::forward(const double* samples, std::complex<double>* bins) {
  Transforms& t = *transforms_;
  std::copy(samples, samples + size_, t.samples.get());
  t.plans.forward(t.samples.get(), t.bins.get());
  for (std::size_t k = 0; k < binCount(); ++k) bins[k] = {t.bins[k][0], t.bins[k][1]};
}

void DesignFft::inverse(const std::complex<double>* bins, double* samples) {
  Transforms& t = *transforms_;
  for (std::size_t k = 0; k < binCount(); ++k) {
    const bool real_only = k == 0 || k == size_ / 2;
    t.bins[k][0] = bins[k].real();
    t.bins[k][1] = real_only ? 0.0 : bins[k].imag();
  }
  t.plans.inverse(t.bins.get(), t.samples.get());
  std::copy(t.samples.get(), t.samples.get() + size_, samples);
}

#endif

}  // namespace dspsim
