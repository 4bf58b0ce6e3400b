// The audio engine's cost: CPU time per second of 48 kHz stereo audio, in
// blocks of 64, 128, 256 and 1024 frames, in both phase modes, and beside it
// a direct-form FIR of the same taps. One iteration is one second of audio,
// so the CPU column reads as CPU time per second of audio. Beside them, the
// time one channel's filter takes to design, which a slider move waits for
// before it is heard, what the first seconds of sound cost, and a block's
// whole work on the board's data thread (the engine and the meters).
//
// In a sound graph the engine runs one block per cycle and sleeps between
// cycles, and each block finds the engine's data and code out of the
// processor's nearer caches: on our machines that costs 3 to 5 times what
// blocks run back to back cost. The paced cases sleep a block's duration
// before each block, as a sound server would, limiter on as the board runs
// it, and take the blocks' processor time, the slowest twentieth left out.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <span>
#include <thread>
#include <vector>

#include "dspsim/engine/audio_engine.h"
#include "dspsim/engine/engine_taps.h"
#include "dspsim/engine/level_meter.h"
#include "dspsim/filter/band_gains.h"
#include "dspsim/filter/filter_designer.h"
#include "dspsim/filter/gain_words.h"

namespace dspsim {
namespace {

constexpr double kRate = 48000.0;
constexpr std::size_t kSecond = 48000;

// The preset curve on the left, its mirror image on the right: two filters,
// neither of them flat.
std::array<float, 32> BenchWords() {
  std::array<float, 32> words{};
  for (int band = 0; band < kBandsPerChannel; ++band) {
    words[band] = static_cast<float>(std::pow(10.0, kPresetCurveDb[15 - band] / 20.0));
    words[kBandsPerChannel + band] =
        static_cast<float>(std::pow(10.0, kPresetCurveDb[band] / 20.0));
  }
  return words;
}

// Quiet noise, one second of it per channel, so no sample is clipped.
std::vector<float> Noise(unsigned seed) {
  std::vector<float> samples(kSecond);
  unsigned state = seed;
  for (float& s : samples) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 0.2f - 0.1f;
  }
  return samples;
}

void ProcessSecond(AudioEngine& engine, std::size_t block, const std::vector<float>& left,
                   const std::vector<float>& right, std::vector<float>& out_left,
                   std::vector<float>& out_right) {
  for (std::size_t done = 0; done + block <= kSecond; done += block) {
    engine.process(std::span(left).subspan(done, block), std::span(right).subspan(done, block),
                   std::span(out_left).subspan(done, block),
                   std::span(out_right).subspan(done, block));
  }
}

// The bench curves, played in blocks of `block` until the engine has taken
// the partition for this block size and finished crossfading to it: its
// design thread looks at the block sizes every quarter second.
void Settle(AudioEngine& engine, std::size_t block, const std::vector<float>& left,
            const std::vector<float>& right, std::vector<float>& out_left,
            std::vector<float>& out_right) {
  const auto words = BenchWords();
  engine.setGainWords(std::span<const float, 32>(words));
  engine.waitUntilDesigned();
  for (int i = 0; i < 3; ++i) {
    ProcessSecond(engine, block, left, right, out_left, out_right);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ProcessSecond(engine, block, left, right, out_left, out_right);
}

double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The engine's first sound, as a board starts it: made at 48 kHz (limiter
// on) before the sound starts, then fed blocks of `block` frames at the pace
// of the sound, 12 s of it. Counters: the milliseconds the engine takes to
// make (its first design and transforms) and the processor time that takes,
// then the processor time of the whole process (the design thread included)
// over the first 4 s of sound and over the last 4 s, when the engine has
// long settled on the block size. Run it alone in a fresh process
// (--benchmark_filter=FirstSound) to see the process's first engine: later
// ones find the libraries' code and the heap already touched.
void BM_FirstSound(benchmark::State& state) {
  const auto block = static_cast<std::size_t>(state.range(0));
  const auto left = Noise(1), right = Noise(2);
  std::vector<float> out_left(kSecond), out_right(kSecond);
  const auto period = std::chrono::microseconds(block * 1'000'000 / kSecond);
  for (auto _ : state) {
    const double cpu_start = ProcessSeconds();
    const auto start = std::chrono::steady_clock::now();
    AudioEngine engine(kRate, PhaseMode::linear, Limiter::on);
    const std::chrono::duration<double, std::milli> made = std::chrono::steady_clock::now() - start;
    const double cpu_sound = ProcessSeconds();
    double cpu_first = 0.0;
    double cpu_steady_start = 0.0;
    auto next = std::chrono::steady_clock::now();
    for (std::size_t second = 0; second < 12; ++second) {
      if (second == 4) cpu_first = ProcessSeconds() - cpu_sound;
      if (second == 8) cpu_steady_start = ProcessSeconds();
      for (std::size_t done = 0; done + block <= kSecond; done += block) {
        engine.process(std::span(left).subspan(done, block), std::span(right).subspan(done, block),
                       std::span(out_left).subspan(done, block),
                       std::span(out_right).subspan(done, block));
        next += period;
        std::this_thread::sleep_until(next);
      }
    }
    state.counters["make_ms"] = made.count();
    state.counters["make_cpu_ms"] = 1000.0 * (cpu_sound - cpu_start);
    state.counters["first_4s_cpu_ms"] = 1000.0 * cpu_first;
    state.counters["steady_4s_cpu_ms"] = 1000.0 * (ProcessSeconds() - cpu_steady_start);
    benchmark::DoNotOptimize(out_left.data());
  }
}

void BM_Engine(benchmark::State& state, PhaseMode mode) {
  const auto block = static_cast<std::size_t>(state.range(0));
  AudioEngine engine(kRate, mode);
  const auto left = Noise(1), right = Noise(2);
  std::vector<float> out_left(kSecond), out_right(kSecond);
  Settle(engine, block, left, right, out_left, out_right);
  for (auto _ : state) {
    ProcessSecond(engine, block, left, right, out_left, out_right);
    benchmark::DoNotOptimize(out_left.data());
    benchmark::DoNotOptimize(out_right.data());
  }
  state.counters["clipped"] = static_cast<double>(engine.clippedSamples());
  state.counters["latency_ms"] = 1000.0 * static_cast<double>(engine.latencyFrames()) / kRate;
}

// What the board's data thread does with each block, back to back: the
// engine with its limiter, the input's meter from the engine's own levels
// and the output's meter.
void BM_BoardBlock(benchmark::State& state) {
  const auto block = static_cast<std::size_t>(state.range(0));
  AudioEngine engine(kRate, PhaseMode::linear, Limiter::on);
  LevelMeter meter_in, meter_out;
  const auto left = Noise(1), right = Noise(2);
  std::vector<float> out_left(kSecond), out_right(kSecond);
  Settle(engine, block, left, right, out_left, out_right);
  for (auto _ : state) {
    for (std::size_t done = 0; done + block <= kSecond; done += block) {
      const auto out_l = std::span(out_left).subspan(done, block);
      const auto out_r = std::span(out_right).subspan(done, block);
      engine.process(std::span(left).subspan(done, block), std::span(right).subspan(done, block),
                     out_l, out_r);
      meter_in.add(engine.lastInputLevels(), block, kRate);
      meter_out.add(out_l, out_r, kRate);
    }
    benchmark::DoNotOptimize(out_left.data());
  }
  state.counters["rms_out"] = meter_out.last().rms;
}

// One block's processor time on this thread (not the wall clock: time the
// thread was preempted does not count).
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void BM_EnginePaced(benchmark::State& state, PhaseMode mode) {
  const auto block = static_cast<std::size_t>(state.range(0));
  AudioEngine engine(kRate, mode, Limiter::on);
  const auto left = Noise(1), right = Noise(2);
  std::vector<float> out_left(kSecond), out_right(kSecond);
  Settle(engine, block, left, right, out_left, out_right);
  const auto period = std::chrono::microseconds(block * 1'000'000 / kSecond);
  std::vector<double> times;
  for (auto _ : state) {
    times.clear();
    for (std::size_t done = 0; done + block <= kSecond; done += block) {
      std::this_thread::sleep_for(period);
      const double start = ThreadSeconds();
      engine.process(std::span(left).subspan(done, block), std::span(right).subspan(done, block),
                     std::span(out_left).subspan(done, block),
                     std::span(out_right).subspan(done, block));
      times.push_back(ThreadSeconds() - start);
    }
    benchmark::DoNotOptimize(out_left.data());
    // The second's blocks but the slowest twentieth, scaled to the whole
    // second: the odd block the machine slowed down does not count, the
    // blocks that sum the older partitions (one in every few) do.
    std::ranges::sort(times);
    const std::size_t kept = times.size() - times.size() / 20;
    double sum = 0.0;
    for (std::size_t i = 0; i < kept; ++i) sum += times[i];
    state.SetIterationTime(sum * static_cast<double>(times.size()) / static_cast<double>(kept));
  }
}

// The reference: y[n] = sum over k of h[k] x[n - k], sample by sample, on a
// history kept twice over so that every window is contiguous.
class DirectFir {
 public:
  explicit DirectFir(std::vector<double> taps)
      : reversed_(taps.rbegin(), taps.rend()), history_(2 * taps.size(), 0.0) {}

  void process(const float* in, float* out, std::size_t count) {
    const std::size_t length = reversed_.size();
    for (std::size_t i = 0; i < count; ++i) {
      history_[position_] = history_[position_ + length] = in[i];
      position_ = position_ + 1 == length ? 0 : position_ + 1;
      const double* window = history_.data() + position_;
      double sum = 0.0;
      for (std::size_t k = 0; k < length; ++k) sum += reversed_[k] * window[k];
      out[i] = static_cast<float>(sum);
    }
  }

 private:
  std::vector<double> reversed_;
  std::vector<double> history_;
  std::size_t position_ = 0;
};

void BM_DirectFormFir(benchmark::State& state, PhaseMode mode) {
  const auto block = static_cast<std::size_t>(state.range(0));
  FilterDesigner designer(kRate, EngineTapCount(kRate));
  BandGains curve{};
  for (int band = 0; band < kBandsPerChannel; ++band) {
    curve[band] = std::pow(10.0, kPresetCurveDb[band] / 20.0);
  }
  DirectFir left_fir(designer.design(curve, mode)), right_fir(designer.design(curve, mode));
  const auto left = Noise(1), right = Noise(2);
  std::vector<float> out_left(kSecond), out_right(kSecond);
  for (auto _ : state) {
    for (std::size_t done = 0; done + block <= kSecond; done += block) {
      left_fir.process(left.data() + done, out_left.data() + done, block);
      right_fir.process(right.data() + done, out_right.data() + done, block);
    }
    benchmark::DoNotOptimize(out_left.data());
    benchmark::DoNotOptimize(out_right.data());
  }
  state.counters["taps"] = static_cast<double>(designer.tapCount());
}

// One channel's design at 48 kHz, alternating between the preset curve and
// its mirror image so that no two designs in a row are for the same gains,
// as in a run of slider moves; and all bands muted but one, the case where
// minimum phase raises muted bands.
void BM_Design(benchmark::State& state, PhaseMode mode) {
  FilterDesigner designer(kRate, EngineTapCount(kRate));
  BandGains curve{}, mirror{}, one_band{};
  for (int band = 0; band < kBandsPerChannel; ++band) {
    curve[band] = std::pow(10.0, kPresetCurveDb[band] / 20.0);
    mirror[band] = std::pow(10.0, kPresetCurveDb[15 - band] / 20.0);
  }
  one_band[7] = 1.0;
  const std::array<const BandGains*, 3> gains{&curve, &mirror, &one_band};
  std::size_t next = 0;
  for (auto _ : state) {
    auto taps = designer.design(*gains[next], mode);
    benchmark::DoNotOptimize(taps.data());
    next = (next + 1) % gains.size();
  }
  state.counters["taps"] = static_cast<double>(designer.tapCount());
}

void Blocks(benchmark::internal::Benchmark* b) {
  for (int block : {64, 128, 256, 1024}) b->Arg(block);
  b->ArgName("block")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

// First, so that alone in a process it meets the process's first engine.
BENCHMARK(BM_FirstSound)
    ->Arg(1024)
    ->Arg(256)
    ->Arg(64)
    ->ArgName("block")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine, linear, PhaseMode::linear)->Apply(Blocks);
BENCHMARK_CAPTURE(BM_Engine, minimum, PhaseMode::minimum)->Apply(Blocks);
BENCHMARK(BM_BoardBlock)->Apply(Blocks);
BENCHMARK_CAPTURE(BM_EnginePaced, linear, PhaseMode::linear)
    ->Apply(Blocks)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_DirectFormFir, linear, PhaseMode::linear)->Apply(Blocks);
BENCHMARK_CAPTURE(BM_DirectFormFir, minimum, PhaseMode::minimum)->Apply(Blocks);
BENCHMARK_CAPTURE(BM_Design, linear, PhaseMode::linear)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Design, minimum, PhaseMode::minimum)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dspsim

BENCHMARK_MAIN();
