#include "dspsim/engine/peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace dspsim {

PeakLimiter::PeakLimiter(double sampleRate)
    : lookahead_(std::max<std::size_t>(
          1, static_cast<std::size_t>(std::floor(kLookaheadSeconds * sampleRate)))),
      release_(1.0 - std::exp(-1.0 / (kReleaseSeconds * sampleRate))),
      left_(lookahead_, 0.0),
      right_(lookahead_, 0.0),
      needed_(lookahead_, 1.0),
      ordered_(lookahead_, 0.0) {}

double PeakLimiter::allowed(double needed, std::size_t distance) const noexcept {
  return needed +
         (1.0 - needed) * static_cast<double>(distance) / static_cast<double>(lookahead_ + 1);
}

void PeakLimiter::process(double* left, double* right, std::size_t frames) noexcept {
  if (quiet(left, right, frames)) {
    delay(left, left_, frames);
    delay(right, right_, frames);
    position_ = 0;
    return;
  }
  limit(left, right, frames);
}

bool PeakLimiter::quiet(const double* left, const double* right,
                        std::size_t frames) const noexcept {
  if (loud_ > 0 || gain_ != 1.0) return false;
  double peak = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
  }
  // Not above: the frame by frame path lets kCeiling itself through at unity.
  return peak <= kCeiling;
}

// `samples` come out lookahead_ frames later: the ring's frames first, then
// the run's own; the ring keeps the newest lookahead_ frames, oldest first.
void PeakLimiter::delay(double* samples, std::vector<double>& ring, std::size_t frames) noexcept {
  const std::size_t size = lookahead_;
  std::rotate_copy(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(position_), ring.end(),
                   ordered_.begin());
  if (frames >= size) {
    std::copy_n(samples + frames - size, size, ring.begin());
    std::copy_backward(samples, samples + frames - size, samples + frames);
    std::copy_n(ordered_.begin(), size, samples);
  } else {
    std::copy_n(ordered_.begin() + static_cast<std::ptrdiff_t>(frames), size - frames,
                ring.begin());
    std::copy_n(samples, frames, ring.begin() + static_cast<std::ptrdiff_t>(size - frames));
    std::copy_n(ordered_.begin(), frames, samples);
  }
}

void PeakLimiter::limit(double* left, double* right, std::size_t frames) noexcept {
  const std::size_t size = lookahead_;
  for (std::size_t i = 0; i < frames; ++i) {
    // The newest frame takes the place of the oldest, which goes out now.
    const double out_left = left_[position_];
    const double out_right = right_[position_];
    const double out_needed = needed_[position_];
    if (out_needed < 1.0) --loud_;
    const double peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
    // A hair below the ceiling, so that rounding in gain x sample cannot
    // land a peak above it.
    const double needed = peak > kCeiling ? kCeiling * (1.0 - 1e-12) / peak : 1.0;
    if (needed < 1.0) ++loud_;

    double limit = 1.0;
    if (loud_ > 0 || out_needed < 1.0) {
      limit = out_needed;
      // The ring after the outgoing frame, then the new frame at the end.
      std::size_t at = position_;
      for (std::size_t d = 1; d < size; ++d) {
        if (++at == size) at = 0;
        const double n = needed_[at];
        if (n < 1.0) limit = std::min(limit, allowed(n, d));
      }
      if (needed < 1.0) limit = std::min(limit, allowed(needed, lookahead_));
    }
    // Recovered to within single precision's resolution is recovered: from
    // there on the sound passes untouched again.
    const double released = gain_ + (1.0 - gain_) * release_;
    const bool was_unity = gain_ == 1.0;
    gain_ = std::min(limit, released > 1.0 - 1e-7 ? 1.0 : released);
    if (was_unity && gain_ < 1.0) ++actions_;

    left_[position_] = left[i];
    right_[position_] = right[i];
    needed_[position_] = needed;
    // A wrap, not a division: this runs for every frame.
    if (++position_ == size) position_ = 0;
    left[i] = gain_ == 1.0 ? out_left : out_left * gain_;
    right[i] = gain_ == 1.0 ? out_right : out_right * gain_;
  }
}

}  // namespace dspsim
