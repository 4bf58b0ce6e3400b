// Answering "Read Tx Function" (201) with the shipped stimulus, through the
// library's C functions as the program calls them.

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/rudevoved.h"

namespace {

void initialize() {
  const std::string path = ZV_STIMULUS_FILE;
  std::vector<uint8_t> text{static_cast<uint8_t>(path.size())};
  text.insert(text.end(), path.begin(), path.end());
  VX_Initialize(text.data());
}

// 32 gains in dB from `first`, one dB apart, both channels alike.
void program(int first) {
  std::array<int32_t, 32> words{};
  for (int i = 0; i < 32; ++i) {
    const auto gain = static_cast<float>(std::pow(10.0, (first + i % 16) / 20.0));
    words[i] = std::bit_cast<int32_t>(gain);
  }
  VX_PutIntArray(words.data(), 32);
  VX_DSPFuncTx(VX_FUNC_PROGRAM, 128);
}

int32_t Answer201() {
  VX_DSPFuncTx(VX_FUNC_READ_TRANSFER, 0);
  const int32_t size = VX_DSPFuncRx(VX_FUNC_READ_TRANSFER);
  std::array<int32_t, 64> reply{};
  VX_GetIntArray(reply.data(), 64);
  benchmark::DoNotOptimize(reply);
  return size;
}

// The gains changed since the last read: both filters are designed anew,
// then measured. The usual case: the operator moved a slider.
void BM_Read201AfterProgramming(benchmark::State& state) {
  initialize();
  int first = -10;
  for (auto _ : state) {
    program(first);
    first = first == -10 ? -9 : -10;
    if (Answer201() != 256) state.SkipWithError("201 did not answer 256 bytes");
  }
  VX_Close();
}
BENCHMARK(BM_Read201AfterProgramming)->Unit(benchmark::kMillisecond);

// The same gains read again: the filters are kept, only the measurement runs.
void BM_Read201SameGains(benchmark::State& state) {
  initialize();
  program(0);
  Answer201();
  for (auto _ : state) {
    if (Answer201() != 256) state.SkipWithError("201 did not answer 256 bytes");
  }
  VX_Close();
}
BENCHMARK(BM_Read201SameGains)->Unit(benchmark::kMillisecond);

// A session's first read: the stimulus' FFT plans and spectrum are made too.
void BM_Read201FirstInSession(benchmark::State& state) {
  int first = -10;
  for (auto _ : state) {
    initialize();
    program(first);
    first = first == -10 ? -9 : -10;
    if (Answer201() != 256) state.SkipWithError("201 did not answer 256 bytes");
  }
  VX_Close();
}
BENCHMARK(BM_Read201FirstInSession)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
