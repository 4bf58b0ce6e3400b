// The peak limiter's cost: CPU time per second of 48 kHz stereo audio, in
// blocks of 256 frames, for sound below the ceiling (where it only delays)
// and for sound it holds down (every frame through the hold and release).
// One iteration is one second of audio.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "dspsim/engine/peak_limiter.h"

namespace dspsim {
namespace {

constexpr double kRate = 48000.0;
constexpr std::size_t kSecond = 48000;
constexpr std::size_t kBlock = 256;

// Noise of peak `peak`, one second of it.
std::vector<double> Noise(unsigned seed, double peak) {
  std::vector<double> samples(kSecond);
  unsigned state = seed;
  for (double& s : samples) {
    state = state * 1664525u + 1013904223u;
    s = (static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0) * peak;
  }
  return samples;
}

void BM_Limiter(benchmark::State& state, double peak) {
  PeakLimiter limiter(kRate);
  const auto left = Noise(1, peak), right = Noise(2, peak);
  std::vector<double> out_left(kSecond), out_right(kSecond);
  for (auto _ : state) {
    out_left = left;
    out_right = right;
    for (std::size_t done = 0; done + kBlock <= kSecond; done += kBlock) {
      limiter.process(out_left.data() + done, out_right.data() + done, kBlock);
    }
    benchmark::DoNotOptimize(out_left.data());
    benchmark::DoNotOptimize(out_right.data());
  }
}

BENCHMARK_CAPTURE(BM_Limiter, below_the_ceiling, 0.5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Limiter, held_down_20_dB, 10.0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dspsim

BENCHMARK_MAIN();
