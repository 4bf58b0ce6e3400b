#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dspsim {

// The stimulus file: plain text, one sample per line at 24000 Hz.
//
// A line holds one finite decimal number ("0.5", "-1.25e-3"; no leading "+")
// between optional spaces or tabs, and ends in LF or CR LF. Lines are read in
// order and reading stops at the end of the file, at the first line that is
// not such a number (a blank line, text, NaN, an infinity, a number out of
// double range, a line longer than kMaxStimulusLine bytes), or after
// kMaxStimulusSamples samples; what was read until then is the stimulus.
// So a binary or huge file costs at most about 2^20 short lines of reading.
inline constexpr std::size_t kMaxStimulusSamples = std::size_t{1} << 20;
inline constexpr std::size_t kMaxStimulusLine = 64;

// The sample on one line (without its LF), if it holds one.
std::optional<double> ParseSampleLine(std::string_view line);

// The sample's text as the stimulus file holds it: 6 decimals, no exponent.
std::string FormatSample(double sample);

// Samples read from `in` by the rules above.
std::vector<double> ReadSamples(std::istream& in);

// Samples of the file at `path` (raw bytes); none if it cannot be opened or
// is not a regular file. Opening never waits (a FIFO, a device).
std::vector<double> ReadStimulusFile(const std::string& path);

// The stimulus the library measures with: `samples` scaled to a peak of 1
// (the level does not change a transfer function, and keeps every FFT sum
// finite); a unit impulse when there is no sample or all are 0.
std::vector<double> PrepareStimulus(std::vector<double> samples);

}  // namespace dspsim
