#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "dspsim/engine/float_fft.h"
#include "dspsim/engine/history_ring.h"

namespace dspsim {

// One channel's FIR filter by uniformly partitioned FFT convolution
// (overlap-save): the taps are cut into partitions of B samples, each
// transformed once at 2B points; every input partition is transformed once,
// kept in a frequency-domain delay line and multiplied with each filter
// partition in turn. The cost per sample grows with the filter length over B
// and with log B, not with the filter length alone.
//
// The engine runs it as the head of a NonUniformConvolver, on the filter's
// first taps only: in single precision, short partitions of a filter's large
// taps each hold large parts that cancel only in their sum, and rounding
// would reach the quietest bands; the filter's middle lies in the longer
// partitions after the head (convolution_layout.h).
//
// Blocks need not match B and add no delay: a call that ends inside a
// partition transforms the partition so far (the rest is still zero) and
// takes the outputs it already determines; the older partitions' share is
// summed once, when a partition completes.
//
// Made on a thread that may allocate; Prime and Process never allocate, lock
// or wait.
class PartitionedConvolver {
 public:
  // `partition`: a power of two, at least 2. `taps`: at least one. `fft`, if
  // given, of 2 * partition points: a transform shared with convolvers run on
  // the same thread (the two channels of a filter), so that its tables and
  // buffers are in the cache once; otherwise the convolver makes its own.
  PartitionedConvolver(std::span<const double> taps, std::size_t partition,
                       std::shared_ptr<FloatRealFft> fft = nullptr);

  std::size_t partition() const { return partition_; }
  // Input samples Prime reads: the partitions the delay line holds, and the
  // one before the first.
  std::size_t historyNeeded() const { return partition_count_ * partition_; }

  // Starts from the past in `history` instead of silence, with its newest
  // sample just before the next Process call's first. history.capacity()
  // must be at least historyNeeded().
  void prime(const HistoryRing& history) noexcept;

  // Filters `count` samples (any number). The output in double precision, as
  // the engine's output stage takes it.
  void process(const float* input, double* output, std::size_t count) noexcept;

 private:
  // Summing the older partitions' share of the partition that starts now.
  void sumTail() noexcept;
  void advancePartition() noexcept;
  // The delay line's entry after the newest: the oldest, beyond the filter's
  // reach, where the partition under way is kept.
  std::size_t nextEntry() const noexcept { return (newest_ + 1) % partition_count_; }
  SplitSpectrum filterEntry(std::size_t p) const noexcept {
    return {filter_.get() + 2 * p * stride_, filter_.get() + (2 * p + 1) * stride_};
  }
  SplitSpectrum delayEntry(std::size_t e) const noexcept {
    return {delay_line_.get() + 2 * e * stride_, delay_line_.get() + (2 * e + 1) * stride_};
  }

  std::size_t partition_;
  std::size_t bin_count_;
  // Floats from one spectrum's real parts to its imaginary parts, and from
  // one spectrum to the next: the bins rounded up to whole cache lines.
  std::size_t stride_;
  std::size_t partition_count_;
  std::shared_ptr<FloatRealFft> fft_;
  // Filter partitions' spectra, scaled by 1 / 2B for the inverse transform.
  FloatBuffer filter_;
  // Spectra of the latest input windows (the partition before and the
  // partition), a ring of partition_count_ entries; newest_ is the latest
  // whole one, the entry after it holds the partition under way.
  FloatBuffer delay_line_;
  std::size_t newest_ = 0;
  // The previous partition and the current one up to fill_ (zeros after),
  // the current one in the half that starts at current_: when a partition
  // completes, the halves swap roles instead of the samples moving, and the
  // transform of the swapped window is turned into the window's.
  FloatBuffer window_;
  std::size_t current_ = 0;
  std::size_t fill_ = 0;
  // The older partitions' share of the partition under way.
  FloatBuffer tail_;
  // The tail plus the newest share, for a partition not yet complete.
  FloatBuffer sum_;
  FloatBuffer output_;
};

}  // namespace dspsim
