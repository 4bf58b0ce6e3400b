#include "dspsim/engine/float_fft.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "dspsim/engine/vector_clones.h"

#if ZV_HAVE_AVUTIL
extern "C" {
#include <libavutil/tx.h>
}
#else
#include "dspsim/filter/real_fft.h"
#endif

namespace dspsim {

namespace {

// A cache line, and the widest vector the processor may load at once.
constexpr std::align_val_t kAlignment{64};

}  // namespace

void FloatDeleter::operator()(float* p) const noexcept { ::operator delete[](p, kAlignment); }

FloatBuffer AllocateFloats(std::size_t count) {
  const std::size_t size = std::max<std::size_t>(count, 1);
  FloatBuffer buffer(static_cast<float*>(::operator new[](size * sizeof(float), kAlignment)));
  std::fill_n(buffer.get(), size, 0.0f);
  return buffer;
}

#if ZV_HAVE_AVUTIL

// FFmpeg's complex transforms of half the size (they choose their vector
// code for this processor when made, and need no planning) on the samples
// taken in pairs as complex numbers, and the step between that half-size
// spectrum and the real signal's done here, in loops the compiler
// vectorises, straight from and to the split form. (FFmpeg's own real
// transform takes that step one bin at a time, and its output would still
// need splitting.)
struct FloatRealFft::Transforms {
  explicit Transforms(std::size_t size)
      : half(size / 2),
        spectrum(AllocateFloats(2 * half)),
        re(AllocateFloats(half + 1)),
        im(AllocateFloats(half + 1)),
        cosines(AllocateFloats(half + 1)),
        sines(AllocateFloats(half + 1)) {
    const float unity = 1.0f;
    const int length = static_cast<int>(half);
    if (av_tx_init(&forward, &run_forward, AV_TX_FLOAT_FFT, 0, length, &unity, 0) < 0 ||
        av_tx_init(&inverse, &run_inverse, AV_TX_FLOAT_FFT, 1, length, &unity, 0) < 0) {
      av_tx_uninit(&forward);
      av_tx_uninit(&inverse);
      throw std::bad_alloc();
    }
    for (std::size_t k = 0; k <= half; ++k) {
      const double angle = std::numbers::pi * static_cast<double>(k) / static_cast<double>(half);
      cosines[k] = static_cast<float>(std::cos(angle));
      sines[k] = static_cast<float>(std::sin(angle));
    }
  }
  ~Transforms() {
    av_tx_uninit(&forward);
    av_tx_uninit(&inverse);
  }
  Transforms(const Transforms&) = delete;
  Transforms& operator=(const Transforms&) = delete;

  std::size_t half;
  AVTXContext* forward = nullptr;
  AVTXContext* inverse = nullptr;
  av_tx_fn run_forward = nullptr;
  av_tx_fn run_inverse = nullptr;
  // The half-size transform's spectrum, interleaved (real, imaginary) as
  // FFmpeg keeps it, and the same split, one bin longer (the first again).
  FloatBuffer spectrum;
  FloatBuffer re;
  FloatBuffer im;
  // cos and sin of pi k / half, k = 0..half: the twiddles e^(-2 pi i k / size).
  FloatBuffer cosines;
  FloatBuffer sines;
};

namespace {

// FFmpeg's interleaved bins split, with Z[M] (that is, Z[0]) after Z[M - 1].
ZV_VECTOR_CLONES
void Split(const float* __restrict z, float* __restrict re, float* __restrict im,
           std::size_t half) noexcept {
  for (std::size_t k = 0; k < half; ++k) {
    re[k] = z[2 * k];
    im[k] = z[2 * k + 1];
  }
  re[half] = re[0];
  im[half] = im[0];
}

// Split, for samples whose halves are swapped round: a shift by half the
// samples is one by half the pairs, which turns the sign of every odd bin.
ZV_VECTOR_CLONES
void SplitSwapped(const float* __restrict z, float* __restrict re, float* __restrict im,
                  std::size_t half) noexcept {
  for (std::size_t k = 0; k < half; k += 2) {
    re[k] = z[2 * k];
    im[k] = z[2 * k + 1];
    re[k + 1] = -z[2 * k + 2];
    im[k + 1] = -z[2 * k + 3];
  }
  re[half] = re[0];
  im[half] = im[0];
}

// With Z the half-size spectrum of z[m] = x[2m] + i x[2m + 1], the even and
// odd samples' spectra are E = (Z[k] + conj Z[M - k]) / 2 and
// O = (Z[k] - conj Z[M - k]) / 2i, and X[k] = E + W^k O, W = e^(-2 pi i / N),
// for k = 0..M. Bin M - k takes the same two Z's: its E and O are those of
// bin k conjugated, and W^(M - k) = -conj W^k, so X[M - k] = conj(E - W^k O).
// Each pass makes both, and reads the mirrored half once instead of twice.
// The middle bin is its own mirror: X[M/2] = conj Z[M/2].
ZV_VECTOR_CLONES
void Untangle(const float* __restrict zr, const float* __restrict zi, const float* __restrict c,
              const float* __restrict s, float* __restrict xr, float* __restrict xi,
              std::size_t half) noexcept {
  const std::size_t middle = half / 2;
  for (std::size_t k = 0; k < middle; ++k) {
    const float ar = zr[k], ai = zi[k];
    const float br = zr[half - k], bi = -zi[half - k];
    const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
    const float orr = 0.5f * (ai - bi), oi = -0.5f * (ar - br);
    const float wr = c[k] * orr + s[k] * oi, wi = c[k] * oi - s[k] * orr;
    xr[k] = er + wr;
    xi[k] = ei + wi;
    xr[half - k] = er - wr;
    xi[half - k] = wi - ei;
  }
  xr[middle] = zr[middle];
  xi[middle] = -zi[middle];
}

// The way back, doubled so that the half-size inverse gives N x:
// Z[k] = (X[k] + conj X[M - k]) + i (X[k] - conj X[M - k]) conj(W^k), written
// interleaved for FFmpeg, k = 0..M-1. (Made in pairs as above, the mirrored
// half would be written backwards and interleaved, which the compiler does
// not vectorise.)
ZV_VECTOR_CLONES
void Tangle(const float* __restrict xr, const float* __restrict xi, const float* __restrict c,
            const float* __restrict s, float* __restrict z, std::size_t half) noexcept {
  for (std::size_t k = 0; k < half; ++k) {
    const float ar = xr[k], ai = xi[k];
    const float br = xr[half - k], bi = -xi[half - k];
    const float er = ar + br, ei = ai + bi;
    const float dr = ar - br, di = ai - bi;
    const float orr = dr * c[k] - di * s[k], oi = dr * s[k] + di * c[k];
    z[2 * k] = er - oi;
    z[2 * k + 1] = ei + orr;
  }
}

}  // namespace

FloatRealFft::FloatRealFft(std::size_t size)
    : size_(size), transforms_(std::make_unique<Transforms>(size)) {}

FloatRealFft::~FloatRealFft() = default;

void FloatRealFft::forward(const float* samples, SplitSpectrum bins, bool halves_swapped) noexcept {
  Transforms& t = *transforms_;
  // The samples in pairs are the complex input; the transform only reads
  // it, though its interface takes it as writable.
  t.run_forward(t.forward, t.spectrum.get(), const_cast<float*>(samples), sizeof(AVComplexFloat));
  if (halves_swapped) {
    SplitSwapped(t.spectrum.get(), t.re.get(), t.im.get(), t.half);
  } else {
    Split(t.spectrum.get(), t.re.get(), t.im.get(), t.half);
  }
  Untangle(t.re.get(), t.im.get(), t.cosines.get(), t.sines.get(), bins.re, bins.im, t.half);
}

void FloatRealFft::inverse(SplitSpectrum bins, float* samples) noexcept {
  Transforms& t = *transforms_;
  Tangle(bins.re, bins.im, t.cosines.get(), t.sines.get(), t.spectrum.get(), t.half);
  t.run_inverse(t.inverse, samples, t.spectrum.get(), sizeof(AVComplexFloat));
}

void RoundedSpectrum(std::span<const double> samples, SplitSpectrum bins) {
  // As FloatRealFft::forward, in double precision.
  const std::size_t half = samples.size() / 2;
  AVTXContext* context = nullptr;
  av_tx_fn run = nullptr;
  const double unity = 1.0;
  if (av_tx_init(&context, &run, AV_TX_DOUBLE_FFT, 0, static_cast<int>(half), &unity, 0) < 0) {
    throw std::bad_alloc();
  }
  std::vector<AVComplexDouble> pairs(half), z(half);
  for (std::size_t m = 0; m < half; ++m) pairs[m] = {samples[2 * m], samples[2 * m + 1]};
  run(context, z.data(), pairs.data(), sizeof(AVComplexDouble));
  av_tx_uninit(&context);
  for (std::size_t k = 0; k <= half; ++k) {
    const AVComplexDouble a = z[k % half];
    const AVComplexDouble b = z[(half - k) % half];
    const double er = 0.5 * (a.re + b.re), ei = 0.5 * (a.im - b.im);
    const double orr = 0.5 * (a.im + b.im), oi = -0.5 * (a.re - b.re);
    const double angle = std::numbers::pi * static_cast<double>(k) / static_cast<double>(half);
    const double c = std::cos(angle), s = std::sin(angle);
    bins.re[k] = static_cast<float>(er + c * orr + s * oi);
    bins.im[k] = static_cast<float>(ei + c * oi - s * orr);
  }
}

#else

// Where FFmpeg is not at hand (the Windows build): FFTW's double-precision
// transforms, planned at once, on copies of the samples and bins.
struct FloatRealFft::Transforms {
  explicit Transforms(std::size_t size)
      : plans(RealFftPlans::shared(size, Planning::estimate)),
        samples(AllocateReal(size)),
        bins(AllocateComplex(size / 2 + 1)) {}
  const RealFftPlans& plans;
  RealBuffer samples;
  ComplexBuffer bins;
};

FloatRealFft::FloatRealFft(std::size_t size)
    : size_(size), transforms_(std::make_unique<Transforms>(size)) {}

FloatRealFft::~FloatRealFft() = default;

void FloatRealFft::forward(const float* samples, SplitSpectrum bins, bool halves_swapped) noexcept {
  double* wide = transforms_->samples.get();
  const std::size_t shift = halves_swapped ? size_ / 2 : 0;
  for (std::size_t n = 0; n < size_; ++n) wide[n] = samples[(n + shift) % size_];
  transforms_->plans.forward(wide, transforms_->bins.get());
  const std::size_t count = binCount();
  for (std::size_t j = 0; j < count; ++j) {
    bins.re[j] = static_cast<float>(transforms_->bins[j][0]);
    bins.im[j] = static_cast<float>(transforms_->bins[j][1]);
  }
}

void FloatRealFft::inverse(SplitSpectrum bins, float* samples) noexcept {
  const std::size_t count = binCount();
  for (std::size_t j = 0; j < count; ++j) {
    transforms_->bins[j][0] = bins.re[j];
    transforms_->bins[j][1] = bins.im[j];
  }
  double* wide = transforms_->samples.get();
  transforms_->plans.inverse(transforms_->bins.get(), wide);
  for (std::size_t n = 0; n < size_; ++n) samples[n] = static_cast<float>(wide[n]);
}

void RoundedSpectrum(std::span<const double> samples, SplitSpectrum bins) {
  const RealFftPlans& plans = RealFftPlans::shared(samples.size(), Planning::estimate);
  const RealBuffer wide = AllocateReal(samples.size());
  const ComplexBuffer spectrum = AllocateComplex(samples.size() / 2 + 1);
  std::copy(samples.begin(), samples.end(), wide.get());
  plans.forward(wide.get(), spectrum.get());
  for (std::size_t k = 0; k <= samples.size() / 2; ++k) {
    bins.re[k] = static_cast<float>(spectrum[k][0]);
    bins.im[k] = static_cast<float>(spectrum[k][1]);
  }
}

#endif

}  // namespace dspsim
