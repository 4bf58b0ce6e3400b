// Building the texts of the two read-back reports, for the equalizer's 32
// words and for Tx replies up to the reply buffer's 10000 words. The Tx report
// is timed at several sizes so that its growth with the word count shows.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/report_text.h"
#include "equalizer/band_model.h"

namespace {

// Gain words of positions across the whole slider range, mute included, so
// every kind of line (gains above and below 1, "Error") is built.
uint32_t wordAt(int i) {
  const int span = band::kMutePosition - band::kTopPosition + 1;
  return band::gainWord(band::kTopPosition + (i * 7) % span);
}

void BM_EqualizerReportText(benchmark::State& state) {
  std::array<uint32_t, 32> words{};
  for (int i = 0; i < 32; ++i) words[i] = wordAt(i);
  for (auto _ : state) benchmark::DoNotOptimize(EqualizerReportText(128, words));
}
BENCHMARK(BM_EqualizerReportText);

void BM_TxReportText(benchmark::State& state) {
  const auto valueCount = static_cast<int32_t>(state.range(0));
  std::vector<uint32_t> words(static_cast<size_t>(TxWordsToFetch(valueCount)));
  for (size_t i = 0; i < words.size(); ++i) words[i] = wordAt(static_cast<int>(i));
  for (auto _ : state) benchmark::DoNotOptimize(TxReportText(valueCount, words));
  state.SetComplexityN(valueCount);
  state.counters["words"] = benchmark::Counter(static_cast<double>(valueCount),
                                               benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TxReportText)
    ->Arg(32)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(kReplyBufferWords)
    ->Complexity();

}  // namespace
