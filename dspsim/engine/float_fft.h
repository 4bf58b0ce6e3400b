#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace dspsim {

// Sample and spectrum storage of the engine's single-precision transforms:
// aligned for the widest vector loads the processor may take.
struct FloatDeleter {
  void operator()(float* p) const noexcept;
};
using FloatBuffer = std::unique_ptr<float[], FloatDeleter>;

// Zeroed. Throws std::bad_alloc when memory runs out.
FloatBuffer AllocateFloats(std::size_t count);

// A spectrum of `bins` bins kept as two arrays, the real parts and the
// imaginary parts, so that the loops over bins read whole vectors of either.
struct SplitSpectrum {
  float* re;
  float* im;
};

// Floats from one spectrum of `bins` bins to the next in an array of them
// (and from its real parts to its imaginary parts): the bins rounded up to
// whole cache lines of 16 floats, so that every spectrum starts on a line.
constexpr std::size_t SpectrumStride(std::size_t bins) { return (bins + 15) / 16 * 16; }

// The spectrum of `samples` (a power of two of them, at least 4) worked out
// in double precision and rounded once into the samples.size() / 2 + 1 bins
// of `bins`: for spectra made once, such as a filter's, which rounding
// inside a single-precision transform would spread over every bin, the
// quietest bands included. Unscaled, as FloatRealFft::forward. Needs no
// planning; not for the audio thread (it allocates).
void RoundedSpectrum(std::span<const double> samples, SplitSpectrum bins);

// The real transform of one size in single precision, for the engine's
// convolution: forward from size() samples to size() / 2 + 1 bins in split
// form, and back. Unscaled: the inverse of the forward gives size() times
// the signal. Made (and its tables prepared) off the audio thread; running
// it never allocates, locks or waits. One object runs on one thread at a
// time: it keeps the interleaved spectrum between the calls' halves.
class FloatRealFft {
 public:
  // `size`: a power of two, at least 4. Throws std::bad_alloc when the
  // transform cannot be prepared.
  explicit FloatRealFft(std::size_t size);
  ~FloatRealFft();
  FloatRealFft(const FloatRealFft&) = delete;
  FloatRealFft& operator=(const FloatRealFft&) = delete;

  std::size_t size() const { return size_; }
  std::size_t binCount() const { return size_ / 2 + 1; }

  // size() samples (aligned, from AllocateFloats) to binCount() bins. With
  // `halves_swapped`, the spectrum of the samples with their two halves
  // swapped round.
  void forward(const float* samples, SplitSpectrum bins, bool halves_swapped = false) noexcept;
  // binCount() bins to size() samples (aligned).
  void inverse(SplitSpectrum bins, float* samples) noexcept;

 private:
  struct Transforms;
  std::size_t size_;
  std::unique_ptr<Transforms> transforms_;
};

}  // namespace dspsim
