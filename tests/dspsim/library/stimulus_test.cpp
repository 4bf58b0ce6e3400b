/*
 * Follows a stimulus from text to signal: one line is parsed to a number, lines are collected up
 * to the first that is no sample, and the result is scaled to a peak of one or replaced by an
 * impulse. Unusable files end as an empty list, which the scaling step turns into that impulse. A
 * last test measures the spectrum of the shipped file itself.
 */
#include "dspsim/library/stimulus.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "dspsim/filter/real_fft.h"
#include "tests/dspsim/temp_file.h"

namespace dspsim {
namespace {

using namespace std::string_literals;

struct LineCase {
  const char* name;
  std::string line;
  std::optional<double> sample;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in messages instead of
// the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class DspsimSampleLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(DspsimSampleLineTest, HoldsOneFiniteNumber) {
  EXPECT_EQ(ParseSampleLine(GetParam().line), GetParam().sample);
}

// Blanks, tabs and a carriage return around one number are accepted. A leading plus, nan, inf and
// the overflowing 1e999 are not. The s suffix keeps the zero byte in "1\0"; a plain literal would
// end before it and read as a valid 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, DspsimSampleLineTest,
    ::testing::Values(
        LineCase{"plain", "0.5", 0.5}, LineCase{"negative", "-0.25", -0.25},
        LineCase{"exponent", "1.5e-3", 1.5e-3}, LineCase{"integer", "2", 2.0},
        LineCase{"blanks_around", " \t-1 \t", -1.0}, LineCase{"carriage_return", "3\r", 3.0},
        LineCase{"empty", "", std::nullopt}, LineCase{"blank", " \r", std::nullopt},
        LineCase{"text", "abc", std::nullopt}, LineCase{"two_numbers", "1 2", std::nullopt},
        LineCase{"trailing_text", "1x", std::nullopt}, LineCase{"leading_plus", "+1", std::nullopt},
        LineCase{"nan", "nan", std::nullopt}, LineCase{"infinity", "inf", std::nullopt},
        LineCase{"out_of_range", "1e999", std::nullopt},
        LineCase{"zero_byte", "1\0"s, std::nullopt}),
    [](const auto& info) { return info.param.name; });

struct ReadCase {
  const char* name;
  std::string text;
  std::vector<double> samples;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class DspsimReadSamplesTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DspsimReadSamplesTest, StopsAtTheFirstLineThatIsNoSample) {
  std::istringstream in(GetParam().text);
  EXPECT_EQ(ReadSamples(in), GetParam().samples);
}

// The length limit is tested from both sides: 63 blanks and a digit make 64 characters and are
// read, while 64 blanks and a digit make 65 and end the reading. In the binary case the later line
// "1" is never reached. Its literal is split after \x7F because E is a hex digit and would join
// the escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, DspsimReadSamplesTest,
    ::testing::Values(ReadCase{"lines", "1\n-2\n0.5\n", {1, -2, 0.5}},
                      ReadCase{"crlf", "1\r\n2\r\n", {1, 2}},
                      ReadCase{"no_last_lf", "1\n2", {1, 2}}, ReadCase{"empty", "", {}},
                      ReadCase{"blank_line", "1\n\n2\n", {1}},
                      ReadCase{"text_line", "1\nabc\n2\n", {1}},
                      ReadCase{"binary",
                               "\x7F"
                               "ELF\0\x01\x02\n1\n"s,
                               {}},
                      ReadCase{"longest_line", std::string(63, ' ') + "1\n2\n", {1, 2}},
                      ReadCase{"too_long_line", "1\n" + std::string(64, ' ') + "2\n3\n", {1}},
                      ReadCase{"no_line_end", std::string(100000, '7'), {}}),
    [](const auto& info) { return info.param.name; });

TEST(DspsimStimulusTest, ReadsAtMostTwoToTheTwentySamples) {
  std::string text;
  // Even indices hold 2 and odd ones 1. The limit is even, so the last sample kept has an odd
  // index and must be 1.
  for (std::size_t i = 0; i < kMaxStimulusSamples + 3; ++i) text += i % 2 ? "1\n" : "2\n";
  std::istringstream in(text);
  const std::vector<double> samples = ReadSamples(in);
  ASSERT_EQ(samples.size(), kMaxStimulusSamples);
  EXPECT_EQ(samples.front(), 2.0);
  EXPECT_EQ(samples.back(), 1.0);
}

TEST(DspsimStimulusTest, FilesThatCannotBeReadGiveNoSamples) {
  EXPECT_TRUE(ReadStimulusFile("").empty());
  TempFile missing;
  EXPECT_TRUE(ReadStimulusFile(missing.path().string()).empty());
  EXPECT_TRUE(ReadStimulusFile(missing.path().parent_path().string()).empty()) << "a folder";
#ifndef _WIN32
  // Nobody writes to this FIFO: waiting for a writer would never end.
  ASSERT_EQ(::mkfifo(missing.path().c_str(), 0600), 0);
  EXPECT_TRUE(ReadStimulusFile(missing.path().string()).empty()) << "a FIFO";
  std::filesystem::remove(missing.path());
#endif

  TempFile file;
  file.write("0.5\n-1\n");
  EXPECT_EQ(ReadStimulusFile(file.path().string()), (std::vector<double>{0.5, -1}));
}

struct PrepareCase {
  const char* name;
  std::vector<double> samples;
  std::vector<double> stimulus;
};

void PrintTo(const PrepareCase& c, std::ostream* out) { *out << c.name; }

class DspsimPrepareStimulusTest : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(DspsimPrepareStimulusTest, ScalesToAPeakOfOneOrFallsBackToAnImpulse) {
  EXPECT_EQ(PrepareStimulus(GetParam().samples), GetParam().stimulus);
}

// The scaled case divides by the largest magnitude, 4: 2, -4, 1 become 0.5, -1, 0.25. The denormal
// case needs a true division by the peak, since the reciprocal of 5e-324 overflows to infinity.
INSTANTIATE_TEST_SUITE_P(Samples, DspsimPrepareStimulusTest,
                         ::testing::Values(PrepareCase{"none", {}, {1.0}},
                                           PrepareCase{"all_zero", {0.0, -0.0, 0.0}, {1.0}},
                                           PrepareCase{
                                               "scaled", {2.0, -4.0, 1.0}, {0.5, -1.0, 0.25}},
                                           PrepareCase{"huge", {1e300, -1e300}, {1.0, -1.0}},
                                           PrepareCase{"denormal", {0.0, 5e-324}, {0.0, 1.0}}),
                         [](const auto& info) { return info.param.name; });

TEST(DspsimStimulusTest, FormattedSamplesReadBack) {
  EXPECT_EQ(FormatSample(0.5), "0.500000");
  EXPECT_EQ(FormatSample(-0.0123456789), "-0.012346");
  // Six decimals round by at most half of 1e-6, which is the tolerance below. 1e-7 is written as
  // 0.000000 and reads back as 0, still within it.
  for (const double sample : {0.9, -0.899983, 1e-7, -1.0}) {
    const auto back = ParseSampleLine(FormatSample(sample));
    ASSERT_TRUE(back.has_value()) << sample;
    EXPECT_NEAR(*back, sample, 5e-7);
  }
}

TEST(DspsimStimulusTest, ShippedStimulusCoversTheWholeBandWithoutANotch) {
  std::ifstream file(ZV_STIMULUS_FILE, std::ios::binary);
  ASSERT_TRUE(file) << ZV_STIMULUS_FILE;
  // The whole text is kept so that its newlines can be counted: an equal sample count proves that
  // reading did not stop early at a bad line.
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  std::istringstream in(text);
  const std::vector<double> samples = ReadSamples(in);
  // Every line is a sample.
  EXPECT_EQ(samples.size(), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  ASSERT_GE(samples.size(), 1000u);
  ASSERT_LE(samples.size(), 10000u);

  // Its spectrum, finely sampled from 0 Hz to 12000 Hz, stays within 20 dB of its peak.
  RealFft fft(65536);
  const auto bins = fft.forward(samples);
  double lowest = HUGE_VAL;
  double highest = 0.0;
  for (const auto& bin : bins) {
    lowest = std::min(lowest, std::abs(bin));
    highest = std::max(highest, std::abs(bin));
  }
  // The ratio is at most 1, so the level is 0 dB or less; above -20 dB means the weakest bin
  // exceeds a tenth of the strongest.
  EXPECT_GT(20 * std::log10(lowest / highest), -20.0);
}

}  // namespace
}  // namespace dspsim
