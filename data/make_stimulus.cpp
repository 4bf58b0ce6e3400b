// Writes the stimulus the software DSP measures its transfer function with,
// Sample100_Wavelet.OUT: a linear chirp from 0 Hz to 12000 Hz at 24000 Hz,
// 4096 samples (171 ms), whose spectrum lies within 9 dB of its peak all the
// way from 0 Hz to 12000 Hz, so every transfer point is measured with energy.
//
//   make_stimulus [output file]    (standard output without one)

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "dspsim/library/stimulus.h"

namespace {

constexpr int64_t kLength = 4096;
constexpr double kAmplitude = 0.9;
// The end is faded over a few samples; the start needs no fade, the chirp
// begins at 0 Hz with a cosine at its top.
constexpr int64_t kFadeLength = 16;

// The phase pi n^2 / (2 kLength) sweeps 0..12000 Hz over kLength samples. It
// is taken modulo 2 pi in integers first, so the cosine's argument stays
// small and the samples are the same on every platform.
std::vector<double> ChirpSamples() {
  std::vector<double> samples;
  for (int64_t n = 0; n < kLength; ++n) {
    const int64_t phase_steps = (n * n) % (4 * kLength);
    const double phase =
        std::numbers::pi * static_cast<double>(phase_steps) / static_cast<double>(2 * kLength);
    double envelope = 1.0;
    const int64_t left = kLength - 1 - n;
    if (left < kFadeLength) {
      envelope = 0.5 - 0.5 * std::cos(std::numbers::pi * (static_cast<double>(left) + 0.5) /
                                      static_cast<double>(kFadeLength));
    }
    samples.push_back(kAmplitude * envelope * std::cos(phase));
  }
  return samples;
}

void write(std::ostream& out) {
  for (const double sample : ChirpSamples()) out << dspsim::FormatSample(sample) << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: make_stimulus [output file]\n";
    return 2;
  }
  if (argc == 1) {
    write(std::cout);
    return std::cout.flush() ? 0 : 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  write(out);
  out.close();
  if (!out) {
    std::cerr << "make_stimulus: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
