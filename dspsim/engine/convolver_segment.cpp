#include "dspsim/engine/convolver_segment.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "dspsim/engine/bin_products.h"

namespace dspsim {

ConvolverSegment::ConvolverSegment(std::span<const double> taps, std::size_t partition,
                                   std::size_t offset, std::size_t count,
                                   std::shared_ptr<FloatRealFft> fft)
    : partition_(partition),
      offset_(offset),
      bin_count_(partition + 1),
      stride_(SpectrumStride(partition + 1)),
      partition_count_(std::max<std::size_t>(count, 1)),
      fft_(std::move(fft)),
      filter_(AllocateFloats(2 * partition_count_ * stride_)),
      delay_line_(AllocateFloats(2 * partition_count_ * stride_)),
      window_(AllocateFloats(2 * partition)),
      sum_(AllocateFloats(2 * stride_)),
      output_(AllocateFloats(2 * partition)) {
  // As the head's: transformed in double and rounded once, scaled by 1 / 2P
  // for the unscaled inverse.
  std::vector<double> samples(2 * partition);
  const double scale = 1.0 / static_cast<double>(2 * partition);
  for (std::size_t p = 0; p < partition_count_; ++p) {
    std::fill(samples.begin(), samples.end(), 0.0);
    const std::size_t first = std::min(p * partition, taps.size());
    const std::size_t n_taps = std::min(partition, taps.size() - first);
    for (std::size_t n = 0; n < n_taps; ++n) samples[n] = taps[first + n] * scale;
    RoundedSpectrum(samples, filterEntry(p));
  }
}

void ConvolverSegment::transformWindow(const HistoryRing& history, std::size_t back,
                                       std::size_t entry) noexcept {
  history.copyPast(back, 2 * partition_, window_.get());
  fft_->forward(window_.get(), delayEntry(entry));
}

void ConvolverSegment::prime(const HistoryRing& history) noexcept {
  // Entry i partitions back: the window i partitions before the one compute
  // takes now.
  for (std::size_t back = 1; back < partition_count_; ++back) {
    const std::size_t entry = partition_count_ - back;
    transformWindow(history, offset_ + partition_ + back * partition_, entry);
  }
  // compute moves on to the next entry, 0, first.
  newest_ = partition_count_ - 1;
  compute(history);
}

void ConvolverSegment::compute(const HistoryRing& history) noexcept {
  // Overlap-save returns the outputs of the window's newer half; those of
  // the taps from `offset` on for the P samples after the boundary are the
  // outputs of taps from 0, from a window whose newer half ends offset - P
  // samples back.
  newest_ = (newest_ + 1) % partition_count_;
  transformWindow(history, offset_ + partition_, newest_);
  const SplitSpectrum sum{sum_.get(), sum_.get() + stride_};
  std::size_t entry = newest_;
  for (std::size_t p = 0; p < partition_count_; ++p) {
    const SplitSpectrum x = delayEntry(entry);
    const SplitSpectrum h = filterEntry(p);
    if (p == 0) {
      Multiply(sum.re, sum.im, x.re, x.im, h.re, h.im, bin_count_);
    } else {
      MultiplyAdd(sum.re, sum.im, x.re, x.im, h.re, h.im, bin_count_);
    }
    entry = entry == 0 ? partition_count_ - 1 : entry - 1;
  }
  fft_->inverse(sum, output_.get());
}

}  // namespace dspsim
