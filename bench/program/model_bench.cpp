// The band model's share of a programming: 32 slider positions to the 32
// gain words the DSP is sent.

#include <benchmark/benchmark.h>

#include "equalizer/band_model.h"

namespace {

void BM_GainWords(benchmark::State& state) {
  band::Positions positions{};
  for (int i = 0; i < band::kBandCount; ++i) positions[i] = band::kTopPosition + 2 * i;
  positions[band::kBandCount - 1] = band::kMutePosition;
  int shift = 0;
  for (auto _ : state) {
    // A fresh set each time, as after a slider move; every position stays
    // inside the slider range.
    positions[shift % band::kBandCount] ^= 1;
    ++shift;
    benchmark::DoNotOptimize(band::gainWords(positions));
  }
}
BENCHMARK(BM_GainWords);

}  // namespace
