#include "dspsim/engine/level_match.h"

#include <algorithm>
#include <cmath>

#include "dspsim/engine/block_levels.h"

namespace dspsim {
namespace {

// Below this an input block is taken as silence (about -100 dBFS).
constexpr double kSilentPower = 1e-10;

}  // namespace

void LevelMatch::add(double in_power, double out_power, std::size_t frames, double rate) noexcept {
  if (!(in_power > kSilentPower) || frames == 0) return;
  // Both averages rise from nothing alike, so their ratio is right from the
  // first blocks on. (Starting them at the first block's powers would give
  // that block seconds of weight, and the first block of a programme is the
  // one whose output still lags behind the filter's delay.)
  if (frames != weight_frames_ || rate != weight_rate_) {
    weight_ = 1.0 - std::exp(-static_cast<double>(frames) / (kSeconds * rate));
    weight_frames_ = frames;
    weight_rate_ = rate;
  }
  in_ += weight_ * (in_power - in_);
  out_ += weight_ * (out_power - out_);
}

double LevelMatch::gain() const noexcept {
  if (!(in_ > 0.0)) return 1.0;
  const double limit = std::pow(10.0, kMaxDb / 20.0);
  return std::clamp(std::sqrt(out_ / in_), 1.0 / limit, limit);
}

double MeanSquare(const double* left, const double* right, std::size_t frames) noexcept {
  if (frames == 0) return 0.0;
  return LevelsOf(left, right, frames).squares / static_cast<double>(2 * frames);
}

}  // namespace dspsim
