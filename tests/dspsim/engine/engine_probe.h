#pragma once

// Signals and measurements for the audio engine's tests: everything goes
// through AudioEngine::process in blocks of changing size.

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <numeric>
#include <random>
#include <span>
#include <vector>

#include "dspsim/engine/audio_engine.h"
#include "dspsim/filter/gain_words.h"

namespace dspsim::probe {

inline constexpr double kMuted = -1000.0;  // a band's dB that means muted

// 16 band gains in dB (kMuted: muted) as one channel's words.
using BandDb = std::array<double, kBandsPerChannel>;

inline BandDb Flat(double db) {
  BandDb bands;
  bands.fill(db);
  return bands;
}

inline float WordOfDb(double db) {
  return db <= kMuted ? 0.0f : static_cast<float>(std::pow(10.0, db / 20.0));
}

// Right bands 1-16, then left bands 1-16.
inline std::array<float, 32> Words(const BandDb& left, const BandDb& right) {
  std::array<float, 32> words{};
  for (int band = 0; band < kBandsPerChannel; ++band) {
    words[band] = WordOfDb(right[band]);
    words[kBandsPerChannel + band] = WordOfDb(left[band]);
  }
  return words;
}

inline void setGains(AudioEngine& engine, const BandDb& left, const BandDb& right) {
  const auto words = Words(left, right);
  engine.setGainWords(std::span<const float, 32>(words));
  engine.waitUntilDesigned();
}

// Block sizes as a sound server might change them: small and large, powers
// of two and odd sizes, in a fixed pseudo-random order.
class BlockSizes {
 public:
  explicit BlockSizes(unsigned seed = 1, std::size_t largest = 8192) : random_(seed) {
    for (std::size_t size : {1, 7, 64, 100, 128, 256, 480, 1024, 1031, 4096, 8192}) {
      if (size <= largest) sizes_.push_back(size);
    }
  }
  std::size_t Next() {
    std::uniform_int_distribution<std::size_t> pick(0, sizes_.size() - 1);
    return sizes_[pick(random_)];
  }

 private:
  std::mt19937 random_;
  std::vector<std::size_t> sizes_;
};

struct Stereo {
  std::vector<float> left, right;
};

// Runs `in` through the engine in blocks from `blocks`.
template <typename Blocks>
Stereo Run(AudioEngine& engine, const Stereo& in, Blocks&& blocks) {
  Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.right.size())};
  std::size_t done = 0;
  while (done < in.left.size()) {
    const std::size_t count = std::min(blocks.Next(), in.left.size() - done);
    engine.process(
        std::span(in.left).subspan(done, count), std::span(in.right).subspan(done, count),
        std::span(out.left).subspan(done, count), std::span(out.right).subspan(done, count));
    done += count;
  }
  return out;
}

struct FixedBlocks {
  std::size_t size;
  std::size_t Next() const { return size; }
};

inline std::vector<float> Tone(double hz, double amplitude, double rate, std::size_t frames) {
  std::vector<float> tone(frames);
  for (std::size_t n = 0; n < frames; ++n) {
    tone[n] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * n / rate));
  }
  return tone;
}

// The complex response at each of `hz`, measured through the engine: a sum of
// tones that repeats exactly every `period` frames (every frequency a whole
// number of cycles), run until the filter has settled, then one period's DFT
// of the output divided by the input's at each tone.
struct Response {
  std::vector<std::complex<double>> left, right;
};

inline std::size_t PeriodFor(double rate, std::span<const double> hz, std::size_t at_least) {
  // Every frequency is a multiple of `step` Hz, so a period of rate / gcd(rate,
  // step) frames holds whole cycles of each.
  long step = 0;
  for (double f : hz) step = std::gcd(step, std::lround(f));
  const auto r = std::lround(rate);
  std::size_t period = static_cast<std::size_t>(r / std::gcd(r, step));
  return period * ((at_least + period - 1) / period);
}

inline Response Measure(AudioEngine& engine, std::span<const double> hz, double largest_gain = 1.0,
                        std::size_t at_least = 4096) {
  const double rate = engine.sampleRate();
  const std::size_t period = PeriodFor(rate, hz, at_least);
  // Settled after the filter's length (at most 21.3 ms at any rate, 18.3 ms at 48 kHz) and the
  // crossfade, with room to spare.
  const std::size_t settle = static_cast<std::size_t>(0.05 * rate);
  const std::size_t frames = settle + period;
  // Tones at an amplitude that keeps the output well inside [-1, 1].
  const double amplitude = 0.5 / (static_cast<double>(hz.size()) * largest_gain);
  std::vector<double> input(frames, 0.0);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> phase(0.0, 2 * std::numbers::pi);
  for (double f : hz) {
    const double p = phase(random);
    for (std::size_t n = 0; n < frames; ++n) {
      input[n] +=
          amplitude * std::sin(2 * std::numbers::pi * f * static_cast<double>(n) / rate + p);
    }
  }
  Stereo in{{input.begin(), input.end()}, {input.begin(), input.end()}};
  const Stereo out = Run(engine, in, BlockSizes(3));
  auto dft = [&](const std::vector<float>& signal, double f) {
    std::complex<double> sum;
    for (std::size_t n = settle; n < frames; ++n) {
      sum += static_cast<double>(signal[n]) *
             std::polar(1.0, -2 * std::numbers::pi * f * static_cast<double>(n) / rate);
    }
    return sum;
  };
  Response response;
  for (double f : hz) {
    const std::complex<double> x = dft(in.left, f);
    response.left.push_back(dft(out.left, f) / x);
    response.right.push_back(dft(out.right, f) / x);
  }
  return response;
}

// Measure with one frequency at a time: each output holds a single tone, so
// a band far below the others is not measured against the rounding of
// theirs (the output is single precision).
inline Response MeasureEach(AudioEngine& engine, std::span<const double> hz,
                            double largest_gain = 1.0) {
  Response response;
  for (double f : hz) {
    const Response one = Measure(engine, std::span(&f, 1), largest_gain);
    response.left.push_back(one.left[0]);
    response.right.push_back(one.right[0]);
  }
  return response;
}

inline double Db(std::complex<double> h) { return 20 * std::log10(std::abs(h)); }

inline double BandCentreHz(int band) { return 750.0 * band - 375.0; }

}  // namespace dspsim::probe
