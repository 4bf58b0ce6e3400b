#include "dspsim/engine/partitioned_convolver.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "dspsim/engine/bin_products.h"

namespace dspsim {

PartitionedConvolver::PartitionedConvolver(std::span<const double> taps, std::size_t partition,
                                           std::shared_ptr<FloatRealFft> fft)
    : partition_(partition),
      bin_count_(partition + 1),
      stride_(SpectrumStride(partition + 1)),
      partition_count_((taps.size() + partition - 1) / partition),
      fft_(fft ? std::move(fft) : std::make_shared<FloatRealFft>(2 * partition)),
      filter_(AllocateFloats(2 * partition_count_ * stride_)),
      delay_line_(AllocateFloats(2 * partition_count_ * stride_)),
      window_(AllocateFloats(2 * partition)),
      tail_(AllocateFloats(2 * stride_)),
      sum_(AllocateFloats(2 * stride_)),
      output_(AllocateFloats(2 * partition)) {
  current_ = partition;
  // The filter's spectra are transformed in double precision and rounded
  // once: a transform's rounding spreads over all its bins in proportion to
  // the whole partition, which on a band 80 dB below its neighbours would
  // be heard. The inverse transform is unscaled; its 1 / 2B goes into the
  // filter.
  std::vector<double> samples(2 * partition);
  const double scale = 1.0 / static_cast<double>(2 * partition);
  for (std::size_t p = 0; p < partition_count_; ++p) {
    std::fill(samples.begin(), samples.end(), 0.0);
    const std::size_t first = p * partition;
    const std::size_t count = std::min(partition, taps.size() - first);
    for (std::size_t n = 0; n < count; ++n) samples[n] = taps[first + n] * scale;
    RoundedSpectrum(samples, filterEntry(p));
  }
}

void PartitionedConvolver::prime(const HistoryRing& history) noexcept {
  const std::size_t b = partition_;
  // The delay line's entry i partitions back holds the window of the
  // partition i + 1 back and the one before it.
  for (std::size_t back = 0; back + 1 < partition_count_; ++back) {
    history.copyPast((back + 2) * b, 2 * b, output_.get());
    const std::size_t entry = (partition_count_ - back) % partition_count_;
    fft_->forward(output_.get(), delayEntry(entry));
  }
  newest_ = 0;
  history.copyPast(b, b, window_.get());
  std::fill_n(window_.get() + b, b, 0.0f);
  current_ = b;
  fill_ = 0;
  sumTail();
}

void PartitionedConvolver::process(const float* input, double* output, std::size_t count) noexcept {
  const std::size_t b = partition_;
  const SplitSpectrum tail{tail_.get(), tail_.get() + stride_};
  const SplitSpectrum sum{sum_.get(), sum_.get() + stride_};
  const SplitSpectrum filter = filterEntry(0);
  while (count > 0) {
    const std::size_t step = std::min(count, b - fill_);
    std::copy_n(input, step, window_.get() + current_ + fill_);
    // The partition under way is transformed straight into the delay line's
    // oldest entry, which the tail no longer needs: no copy once it is whole.
    const SplitSpectrum spectrum = delayEntry(nextEntry());
    fft_->forward(window_.get(), spectrum, current_ == 0);
    if (fill_ + step == b) {
      // The partition is complete: the tail is summed afresh for the next
      // one, so the inverse transform may use (and overwrite) it here.
      MultiplyAdd(tail.re, tail.im, spectrum.re, spectrum.im, filter.re, filter.im, bin_count_);
      fft_->inverse(tail, output_.get());
    } else {
      MultiplyAddTo(sum.re, sum.im, tail.re, tail.im, spectrum.re, spectrum.im, filter.re,
                    filter.im, bin_count_);
      fft_->inverse(sum, output_.get());
    }
    std::copy_n(output_.get() + b + fill_, step, output);
    fill_ += step;
    input += step;
    output += step;
    count -= step;
    if (fill_ == b) advancePartition();
  }
}

void PartitionedConvolver::advancePartition() noexcept {
  const std::size_t b = partition_;
  newest_ = nextEntry();
  current_ = b - current_;
  std::fill_n(window_.get() + current_, b, 0.0f);
  fill_ = 0;
  sumTail();
}

void PartitionedConvolver::sumTail() noexcept {
  // Partition by partition into the tail, which stays in the first-level
  // cache while the filter and the delay line stream past it.
  const SplitSpectrum tail{tail_.get(), tail_.get() + stride_};
  if (partition_count_ < 2) {
    std::fill_n(tail_.get(), 2 * stride_, 0.0f);
    return;
  }
  const SplitSpectrum newest = delayEntry(newest_);
  const SplitSpectrum second = filterEntry(1);
  Multiply(tail.re, tail.im, newest.re, newest.im, second.re, second.im, bin_count_);
  std::size_t entry = newest_ == 0 ? partition_count_ - 1 : newest_ - 1;
  for (std::size_t p = 2; p < partition_count_; ++p) {
    const SplitSpectrum x = delayEntry(entry);
    const SplitSpectrum h = filterEntry(p);
    MultiplyAdd(tail.re, tail.im, x.re, x.im, h.re, h.im, bin_count_);
    entry = entry == 0 ? partition_count_ - 1 : entry - 1;
  }
}

}  // namespace dspsim
