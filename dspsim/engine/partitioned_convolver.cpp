#include "dspsim/engine/partitioned_convolver.h"

#include <algorithm>

namespace dspsim {

namespace {

// Bins summed together over all partitions, in registers: few enough that
// their sums never go back to memory between partitions.
constexpr std::size_t kBinRun = 8;

// sum += a * b, bin by bin. The three never overlap, which lets the compiler
// take several bins at once.
void MultiplyAdd(const fftw_complex* __restrict a, const fftw_complex* __restrict b,
                 fftw_complex* __restrict sum, std::size_t count) noexcept {
  for (std::size_t j = 0; j < count; ++j) {
    sum[j][0] += a[j][0] * b[j][0] - a[j][1] * b[j][1];
    sum[j][1] += a[j][0] * b[j][1] + a[j][1] * b[j][0];
  }
}

// sum = base + a * b, bin by bin, in one pass.
void MultiplyAddTo(const fftw_complex* __restrict base, const fftw_complex* __restrict a,
                   const fftw_complex* __restrict b, fftw_complex* __restrict sum,
                   std::size_t count) noexcept {
  for (std::size_t j = 0; j < count; ++j) {
    sum[j][0] = base[j][0] + a[j][0] * b[j][0] - a[j][1] * b[j][1];
    sum[j][1] = base[j][1] + a[j][0] * b[j][1] + a[j][1] * b[j][0];
  }
}

}  // namespace

PartitionedConvolver::PartitionedConvolver(std::span<const double> taps, std::size_t partition)
    : partition_(partition),
      bin_count_(partition + 1),
      partition_count_((taps.size() + partition - 1) / partition),
      plans_(&RealFftPlans::shared(2 * partition, Planning::measure)),
      filter_(AllocateComplex(partition_count_ * bin_count_)),
      delay_line_(AllocateComplex(partition_count_ * bin_count_)),
      window_(AllocateReal(2 * partition)),
      tail_(AllocateComplex(bin_count_)),
      sum_(AllocateComplex(bin_count_)),
      output_(AllocateReal(2 * partition)) {
  // The inverse transform is unscaled; its 1 / 2B goes into the filter.
  const double scale = 1.0 / static_cast<double>(2 * partition);
  for (std::size_t p = 0; p < partition_count_; ++p) {
    std::fill_n(output_.get(), 2 * partition, 0.0);
    const std::size_t first = p * partition;
    const std::size_t count = std::min(partition, taps.size() - first);
    for (std::size_t n = 0; n < count; ++n) output_[n] = taps[first + n] * scale;
    plans_->forward(output_.get(), filter_.get() + p * bin_count_);
  }
  std::fill_n(output_.get(), 2 * partition, 0.0);
}

void PartitionedConvolver::prime(const HistoryRing& history) noexcept {
  const std::size_t b = partition_;
  // The delay line's entry i partitions back holds the window of the
  // partition i + 1 back and the one before it.
  for (std::size_t back = 0; back + 1 < partition_count_; ++back) {
    history.copyPast((back + 2) * b, 2 * b, output_.get());
    const std::size_t entry = (partition_count_ - back) % partition_count_;
    plans_->forward(output_.get(), delay_line_.get() + entry * bin_count_);
  }
  newest_ = 0;
  history.copyPast(b, b, window_.get());
  std::fill_n(window_.get() + b, b, 0.0);
  fill_ = 0;
  sumTail();
}

void PartitionedConvolver::process(const double* input, double* output,
                                   std::size_t count) noexcept {
  const std::size_t b = partition_;
  while (count > 0) {
    const std::size_t step = std::min(count, b - fill_);
    std::copy_n(input, step, window_.get() + b + fill_);
    // The partition under way is transformed straight into the delay line's
    // oldest entry, which the tail no longer needs: no copy once it is whole.
    fftw_complex* spectrum = delay_line_.get() + nextEntry() * bin_count_;
    plans_->forward(window_.get(), spectrum);
    const fftw_complex* filter = filter_.get();
    if (fill_ + step == b) {
      // The partition is complete: the tail is summed afresh for the next
      // one, so the inverse transform may use (and overwrite) it here.
      MultiplyAdd(spectrum, filter, tail_.get(), bin_count_);
      plans_->inverse(tail_.get(), output_.get());
    } else {
      MultiplyAddTo(tail_.get(), spectrum, filter, sum_.get(), bin_count_);
      plans_->inverse(sum_.get(), output_.get());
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
  std::copy_n(window_.get() + b, b, window_.get());
  std::fill_n(window_.get() + b, b, 0.0);
  fill_ = 0;
  sumTail();
}

void PartitionedConvolver::sumTail() noexcept {
  // Run by run of bins, every older partition's product is added to sums
  // held in registers, instead of reading and writing the whole tail once
  // per partition. The partition sizes are powers of two from 16, so the
  // runs cover all bins but the last (half the transform size), done alone.
  const std::size_t count = partition_count_;
  for (std::size_t first = 0; first + kBinRun <= bin_count_; first += kBinRun) {
    double re[kBinRun] = {};
    double im[kBinRun] = {};
    std::size_t entry = newest_;
    for (std::size_t p = 1; p < count; ++p) {
      const fftw_complex* __restrict x = delay_line_.get() + entry * bin_count_ + first;
      const fftw_complex* __restrict h = filter_.get() + p * bin_count_ + first;
      for (std::size_t j = 0; j < kBinRun; ++j) {
        re[j] += x[j][0] * h[j][0] - x[j][1] * h[j][1];
        im[j] += x[j][0] * h[j][1] + x[j][1] * h[j][0];
      }
      entry = entry == 0 ? count - 1 : entry - 1;
    }
    for (std::size_t j = 0; j < kBinRun; ++j) {
      tail_[first + j][0] = re[j];
      tail_[first + j][1] = im[j];
    }
  }
  for (std::size_t bin = bin_count_ - bin_count_ % kBinRun; bin < bin_count_; ++bin) {
    double re = 0.0;
    double im = 0.0;
    std::size_t entry = newest_;
    for (std::size_t p = 1; p < count; ++p) {
      const fftw_complex& x = delay_line_[entry * bin_count_ + bin];
      const fftw_complex& h = filter_[p * bin_count_ + bin];
      re += x[0] * h[0] - x[1] * h[1];
      im += x[0] * h[1] + x[1] * h[0];
      entry = entry == 0 ? count - 1 : entry - 1;
    }
    tail_[bin][0] = re;
    tail_[bin][1] = im;
  }
}

}  // namespace dspsim
