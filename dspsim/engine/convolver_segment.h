#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "dspsim/engine/float_fft.h"
#include "dspsim/engine/history_ring.h"

namespace dspsim {

// Taps from `offset` on of one channel's filter, cut into partitions of P
// samples and computed by overlap-save in one go every P samples: at each
// boundary, the P outputs that follow it, from input that has all arrived
// (the offset is at least P). A frequency-domain delay line keeps the
// spectra of the latest windows, so a boundary costs one transform each way
// and a product per partition.
//
// Made on a thread that may allocate; prime and compute never allocate, lock
// or wait.
class ConvolverSegment {
 public:
  // `taps`: the segment's own, the filter's from `offset` on (at most
  // `count` partitions of them). `fft`: of 2P points, possibly shared with
  // other users on the same thread.
  ConvolverSegment(std::span<const double> taps, std::size_t partition, std::size_t offset,
                   std::size_t count, std::shared_ptr<FloatRealFft> fft);

  std::size_t partition() const { return partition_; }
  // Input samples prime reads back from the newest.
  std::size_t historyNeeded() const { return offset_ + partition_count_ * partition_; }

  // At a boundary, after a start from `history`: the delay line from the
  // past, then the outputs after it. history.capacity() >= historyNeeded().
  void prime(const HistoryRing& history) noexcept;
  // At a boundary, `history` ending with the newest input: the next P
  // outputs, in outputs().
  void compute(const HistoryRing& history) noexcept;
  // The P outputs since the last boundary, in time order.
  const float* outputs() const { return output_.get() + partition_; }

 private:
  // The spectrum of the window `back` samples before the newest into `entry`.
  void transformWindow(const HistoryRing& history, std::size_t back, std::size_t entry) noexcept;
  SplitSpectrum filterEntry(std::size_t p) const noexcept {
    return {filter_.get() + 2 * p * stride_, filter_.get() + (2 * p + 1) * stride_};
  }
  SplitSpectrum delayEntry(std::size_t e) const noexcept {
    return {delay_line_.get() + 2 * e * stride_, delay_line_.get() + (2 * e + 1) * stride_};
  }

  std::size_t partition_;
  std::size_t offset_;
  std::size_t bin_count_;
  std::size_t stride_;
  std::size_t partition_count_;
  std::shared_ptr<FloatRealFft> fft_;
  FloatBuffer filter_;
  // A ring of partition_count_ window spectra; newest_ the latest.
  FloatBuffer delay_line_;
  std::size_t newest_ = 0;
  FloatBuffer window_;
  FloatBuffer sum_;
  // The inverse transform's 2P samples; the last P are the outputs.
  FloatBuffer output_;
};

}  // namespace dspsim
