// Any bytes as the software DSP's stimulus file. The reader keeps the samples
// of the leading lines that each hold one finite number, as the rules of
// dspsim/library/stimulus.h say and as a reading of those rules of its own here finds
// them, and the prepared stimulus is never empty, never above a peak of 1 and
// written back to within its 6 decimals.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dspsim/library/stimulus.h"
#include "fuzz/fuzz_check.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A sample line as the rules read it, written anew here rather than taken
// from the reader: blanks (space, tab, CR) around one decimal number of the
// form -?(digits[.[digits]]|.digits)([eE][+-]?digits)?, converted by strtod.
// A number beyond the doubles, or so small that it becomes 0, is no sample;
// a subnormal one is.
std::optional<double> sampleOfLine(std::string_view line) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  size_t i = 0;
  const auto digits = [&] {
    const size_t start = i;
    while (i < line.size() && isDigit(line[i])) ++i;
    return i - start;
  };
  if (i < line.size() && line[i] == '-') ++i;
  size_t mantissaDigits = digits();
  if (i < line.size() && line[i] == '.') {
    ++i;
    mantissaDigits += digits();
  }
  if (mantissaDigits == 0) return std::nullopt;
  if (i < line.size() && (line[i] == 'e' || line[i] == 'E')) {
    ++i;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != line.size()) return std::nullopt;
  const std::string text(line);
  errno = 0;
  const double value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(value) || (errno == ERANGE && value == 0)) return std::nullopt;
  return value;
}

// The rules read line by line: split at LF, stop at a line too long or not
// holding a sample. The last line needs no LF; an empty piece after a final
// LF is no line.
std::vector<double> samplesByTheRules(std::string_view text) {
  std::vector<double> samples;
  while (!text.empty() && samples.size() < dspsim::kMaxStimulusSamples) {
    const size_t lf = text.find('\n');
    const std::string_view line = text.substr(0, lf);
    if (line.size() > dspsim::kMaxStimulusLine) break;
    const auto sample = sampleOfLine(line);
    if (!sample) break;
    samples.push_back(*sample);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return samples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  const std::vector<double> samples = dspsim::ReadSamples(in);
  ZV_FUZZ_CHECK(samples == samplesByTheRules(text));
  for (double s : samples) ZV_FUZZ_CHECK(std::isfinite(s));

  const std::vector<double> stimulus = dspsim::PrepareStimulus(samples);
  ZV_FUZZ_CHECK(!stimulus.empty());
  double peak = 0;
  for (double s : stimulus) {
    ZV_FUZZ_CHECK(std::isfinite(s) && std::fabs(s) <= 1);
    peak = std::fmax(peak, std::fabs(s));
    const auto written = sampleOfLine(dspsim::FormatSample(s));
    ZV_FUZZ_CHECK(written && std::fabs(*written - s) <= 0.5e-6 + 1e-15);
  }
  ZV_FUZZ_CHECK(peak == 1);
  return 0;
}
