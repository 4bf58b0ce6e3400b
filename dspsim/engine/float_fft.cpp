#include "dspsim/engine/float_fft.h"

#include <algorithm>
#include <new>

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

// FFmpeg's transforms: they choose their vector code for this processor when
// made, and need no planning.
struct FloatRealFft::Transforms {
  explicit Transforms(std::size_t size) : bins(AllocateFloats(2 * (size / 2 + 1))) {
    const float unity = 1.0f;
    const int length = static_cast<int>(size);
    if (av_tx_init(&forward, &run_forward, AV_TX_FLOAT_RDFT, 0, length, &unity, 0) < 0 ||
        av_tx_init(&inverse, &run_inverse, AV_TX_FLOAT_RDFT, 1, length, &unity, 0) < 0) {
      av_tx_uninit(&forward);
      av_tx_uninit(&inverse);
      throw std::bad_alloc();
    }
  }
  ~Transforms() {
    av_tx_uninit(&forward);
    av_tx_uninit(&inverse);
  }
  Transforms(const Transforms&) = delete;
  Transforms& operator=(const Transforms&) = delete;

  AVTXContext* forward = nullptr;
  AVTXContext* inverse = nullptr;
  av_tx_fn run_forward = nullptr;
  av_tx_fn run_inverse = nullptr;
  // Interleaved bins (real, imaginary), as the transforms take them.
  FloatBuffer bins;
};

FloatRealFft::FloatRealFft(std::size_t size)
    : size_(size), transforms_(std::make_unique<Transforms>(size)) {}

FloatRealFft::~FloatRealFft() = default;

void FloatRealFft::forward(const float* samples, SplitSpectrum bins) noexcept {
  float* interleaved = transforms_->bins.get();
  // The forward transform only reads its input; the interface is one for
  // both directions.
  transforms_->run_forward(transforms_->forward, interleaved, const_cast<float*>(samples),
                           sizeof(float));
  const std::size_t count = binCount();
  for (std::size_t j = 0; j < count; ++j) {
    bins.re[j] = interleaved[2 * j];
    bins.im[j] = interleaved[2 * j + 1];
  }
}

void FloatRealFft::inverse(SplitSpectrum bins, float* samples) noexcept {
  float* interleaved = transforms_->bins.get();
  const std::size_t count = binCount();
  for (std::size_t j = 0; j < count; ++j) {
    interleaved[2 * j] = bins.re[j];
    interleaved[2 * j + 1] = bins.im[j];
  }
  transforms_->run_inverse(transforms_->inverse, samples, interleaved, sizeof(float));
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

void FloatRealFft::forward(const float* samples, SplitSpectrum bins) noexcept {
  double* wide = transforms_->samples.get();
  for (std::size_t n = 0; n < size_; ++n) wide[n] = samples[n];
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

#endif

}  // namespace dspsim
