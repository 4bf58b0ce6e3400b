#include "dspsim/engine/peak_limiter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "dspsim/engine/block_levels.h"

namespace dspsim {

namespace {

// dB in a neper: the release's slope is said per dB, computed per neper.
const double kDbPerNeper = 20.0 / std::numbers::ln10;

// Within single precision's resolution of unity is unity: from there on the
// sound passes untouched again.
constexpr double kUnityLogGain = -1e-7;
// Below what a double holds (a need of zero, where denormals are flushed).
constexpr double kDeepestLogGain = -745.0;
// Deeper than this, the release slows no further: even the largest samples
// a double holds are let go of within a minute.
constexpr double kSlowestReleaseDepthDb = 60.0;

}  // namespace

PeakLimiter::PeakLimiter(double sampleRate)
    : lookahead_(std::max<std::size_t>(
          1, static_cast<std::size_t>(std::floor(kLookaheadSeconds * sampleRate)))),
      average_(lookahead_ + 1),
      window_(static_cast<std::uint64_t>(std::ceil(kHoldSeconds * sampleRate)) + average_),
      release_frames_(kReleaseSeconds * sampleRate),
      release_frames_per_neper_(kReleasePerDb * kDbPerNeper * sampleRate),
      ordered_(lookahead_, 0.0) {
  for (Channel* channel : {&left_, &right_}) {
    channel->delayed.assign(lookahead_, 0.0);
    channel->delayed_needs.assign(lookahead_, 1.0);
    channel->needs.resize(static_cast<std::size_t>(window_));
    channel->recent.assign(average_, 1.0);
    channel->recent_sum = static_cast<double>(average_);
  }
}

void PeakLimiter::process(double* left, double* right, std::size_t frames) noexcept {
  if (quiet(left, right, frames)) {
    delay(left, left_.delayed, frames);
    delay(right, right_.delayed, frames);
    position_ = 0;
    frame_ += frames;
    return;
  }
  limit(left, right, frames);
}

bool PeakLimiter::quiet(const double* left, const double* right,
                        std::size_t frames) const noexcept {
  if (!left_.idle() || !right_.idle()) return false;
  const double peak = PeakOf(left, right, frames);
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
  for (std::size_t i = 0; i < frames; ++i) {
    const bool was_unity = left_.gain == 1.0 && right_.gain == 1.0;
    left[i] = step(left_, left[i]);
    right[i] = step(right_, right[i]);
    if (was_unity && (left_.gain < 1.0 || right_.gain < 1.0)) ++actions_;
    // Wraps, not divisions: this runs for every frame.
    if (++position_ == lookahead_) position_ = 0;
    if (++recent_position_ == average_) {
      recent_position_ = 0;
      // A running sum drifts by its rounding; summed afresh once a round,
      // it cannot drift far.
      for (Channel* channel : {&left_, &right_}) {
        channel->recent_sum = std::accumulate(channel->recent.begin(), channel->recent.end(), 0.0);
      }
    }
    ++frame_;
  }
}

double PeakLimiter::step(Channel& channel, double sample) noexcept {
  const double peak = std::fabs(sample);
  // A hair below the ceiling, so that rounding in gain x sample cannot land
  // a peak above it.
  const double needed = peak > kCeiling ? kCeiling * (1.0 - 1e-12) / peak : 1.0;
  // Needs older than the window no longer count; they go first, which
  // leaves room for this frame's.
  const std::size_t size = channel.needs.size();
  while (channel.needs_count > 0 && channel.needs[channel.needs_first].frame + window_ <= frame_) {
    if (++channel.needs_first == size) channel.needs_first = 0;
    --channel.needs_count;
  }
  if (needed < 1.0) need(channel, needed);

  if (channel.log_gain < 0.0) channel.log_gain = release(channel.log_gain);
  double held = 1.0;
  if (channel.needs_count > 0) {
    const Need& lowest = channel.needs[channel.needs_first];
    if (lowest.log_gain <= channel.log_gain) {
      channel.log_gain = lowest.log_gain;
      // The need itself, not its logarithm's exponential, which may round
      // above it.
      held = lowest.gain;
    }
  }
  if (held == 1.0 && channel.log_gain < 0.0) held = std::exp(channel.log_gain);

  double& replaced = channel.recent[recent_position_];
  if (replaced < 1.0) --channel.recent_below;
  if (held < 1.0) ++channel.recent_below;
  channel.recent_sum += held - replaced;
  replaced = held;
  const double out = channel.delayed[position_];
  const double out_needed = channel.delayed_needs[position_];
  channel.delayed[position_] = sample;
  channel.delayed_needs[position_] = needed;
  if (channel.recent_below == 0) {
    channel.recent_sum = static_cast<double>(average_);
    channel.gain = 1.0;
  } else {
    // The average is at most the need of the frame going out, but for the
    // rounding of a sum that has held gains near one: a deep need is met
    // exactly all the same, and that rounding never turns the sound over.
    const double average = std::max(0.0, channel.recent_sum / static_cast<double>(average_));
    channel.gain = std::min(average, out_needed);
  }
  return channel.gain == 1.0 ? out : out * channel.gain;
}

// Into the running minimum: every later need it is not above can never be
// the lowest again, so it goes.
void PeakLimiter::need(Channel& channel, double gain) noexcept {
  const std::size_t size = channel.needs.size();
  while (channel.needs_count > 0) {
    std::size_t last = channel.needs_first + channel.needs_count - 1;
    if (last >= size) last -= size;
    if (channel.needs[last].gain < gain) break;
    --channel.needs_count;
  }
  std::size_t at = channel.needs_first + channel.needs_count;
  if (at >= size) at -= size;
  channel.needs[at] = {gain, std::max(std::log(gain), kDeepestLogGain), frame_};
  ++channel.needs_count;
}

// One frame of release: back towards unity along an exponential in dB whose
// time constant grows with the depth.
double PeakLimiter::release(double log_gain) const noexcept {
  const double depth = std::min(-log_gain, kSlowestReleaseDepthDb / kDbPerNeper);
  const double frames = release_frames_ + release_frames_per_neper_ * depth;
  const double released = log_gain - log_gain / frames;
  return released > kUnityLogGain ? 0.0 : released;
}

}  // namespace dspsim
