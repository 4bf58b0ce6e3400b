#include "dspsim/stimulus.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

namespace dspsim {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::optional<double> ParseSampleLine(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  if (line.empty()) return std::nullopt;
  double value = 0.0;
  const char* end = line.data() + line.size();
  const auto [next, error] = std::from_chars(line.data(), end, value);
  if (error != std::errc() || next != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string FormatSample(double sample) {
  std::array<char, 64> text{};
  const auto result =
      std::to_chars(text.data(), text.data() + text.size(), sample, std::chars_format::fixed, 6);
  return {text.data(), result.ptr};
}

std::vector<double> ReadSamples(std::istream& in) {
  std::vector<double> samples;
  // One byte for the terminating zero getline writes; a longer line sets
  // failbit and ends the reading, so no line is ever held whole.
  std::array<char, kMaxStimulusLine + 1> line{};
  while (samples.size() < kMaxStimulusSamples &&
         in.getline(line.data(), static_cast<std::streamsize>(line.size()))) {
    // gcount counts the LF too when there was one; the line may hold zero
    // bytes, so its length is not taken from the terminating zero.
    std::size_t length = static_cast<std::size_t>(in.gcount());
    if (!in.eof() && length > 0) --length;
    const auto sample = ParseSampleLine({line.data(), length});
    if (!sample) break;
    samples.push_back(*sample);
  }
  return samples;
}

std::vector<double> ReadStimulusFile(const std::string& path) {
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return ReadSamples(in);
}

std::vector<double> PrepareStimulus(std::vector<double> samples) {
  double peak = 0.0;
  for (double s : samples) peak = std::max(peak, std::abs(s));
  if (peak == 0.0) return {1.0};
  for (double& s : samples) s /= peak;
  return samples;
}

}  // namespace dspsim
