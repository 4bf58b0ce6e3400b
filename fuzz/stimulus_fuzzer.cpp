// Any bytes as the software DSP's stimulus file. The reader keeps the samples
// of the leading lines that each hold one finite number, as the rules of
// dspsim/stimulus.h say, and the prepared stimulus is never empty, never
// above a peak of 1 and written back to within its 6 decimals.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dspsim/stimulus.h"
#include "fuzz/fuzz_check.h"

namespace {

// The rules read line by line: split at LF, stop at a line too long or not
// holding a sample. The last line needs no LF; an empty piece after a final
// LF is no line.
std::vector<double> samplesByTheRules(std::string_view text) {
  std::vector<double> samples;
  while (!text.empty() && samples.size() < dspsim::kMaxStimulusSamples) {
    const size_t lf = text.find('\n');
    const std::string_view line = text.substr(0, lf);
    if (line.size() > dspsim::kMaxStimulusLine) break;
    const auto sample = dspsim::ParseSampleLine(line);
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
    const auto written = dspsim::ParseSampleLine(dspsim::FormatSample(s));
    ZV_FUZZ_CHECK(written && std::fabs(*written - s) <= 0.5e-6 + 1e-15);
  }
  ZV_FUZZ_CHECK(peak == 1);
  return 0;
}
