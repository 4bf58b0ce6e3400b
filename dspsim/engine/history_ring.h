#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <vector>

namespace dspsim {

// The latest input samples of one channel, so that a filter taking over
// mid-stream can start from the same past as the one it replaces. Written by
// the audio thread only; sized once, never allocates afterwards.
class HistoryRing {
 public:
  // Keeps at least `capacity` samples; all zero (silence) at first.
  explicit HistoryRing(std::size_t capacity)
      : samples_(std::bit_ceil(capacity), 0.0f), mask_(samples_.size() - 1) {}

  std::size_t capacity() const { return samples_.size(); }

  void append(const float* samples, std::size_t count) {
    // The newest capacity() samples at most, in the two runs either side of
    // the wrap.
    if (count > samples_.size()) {
      samples += count - samples_.size();
      end_ += count - samples_.size();
      count = samples_.size();
    }
    const std::size_t start = end_ & mask_;
    const std::size_t first = std::min(count, samples_.size() - start);
    std::copy_n(samples, first, samples_.begin() + static_cast<std::ptrdiff_t>(start));
    std::copy_n(samples + first, count - first, samples_.begin());
    end_ += count;
  }

  // Copies the `count` samples that start `back` samples before the newest
  // one's end (back >= count, back <= capacity()) into `target`.
  void copyPast(std::size_t back, std::size_t count, float* target) const {
    // In the two runs either side of the wrap: a filter's longer partitions
    // copy a whole window this way every partition.
    const std::size_t start = (end_ - back) & mask_;
    const std::size_t first = std::min(count, samples_.size() - start);
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(start), first, target);
    std::copy_n(samples_.begin(), count - first, target + first);
  }

 private:
  std::vector<float> samples_;
  std::size_t mask_;
  std::size_t end_ = 0;
};

}  // namespace dspsim
