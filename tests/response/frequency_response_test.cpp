/*
 * Checks how the words of a DSP reply become levels per channel and frequency, and how slider
 * positions become the gain asked at a frequency. The conversions are fed hand-made words and
 * responses. The measurement itself runs a DspDriver over a recording library and a fake platform
 * that share one call log, so calls and waits are compared in order.
 */
#include "response/frequency_response.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/response/asked_response.h"
#include "tests/support/fake_platform.h"
#include "tests/support/recording_dsp_library.h"

namespace {

using response::MeasuredPoint;
using response::TransferFunctionReply;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Keeps the float's bits, as the reply words hold them: 1.0f becomes 0x3F800000, where a numeric
// conversion would give 1.
uint32_t wordOf(float v) { return std::bit_cast<uint32_t>(v); }

// A level as the tests compare it: NaN and infinities by kind.
void expectLevel(double actual, double expected, const std::string& where) {
  // NaN is unequal even to itself, so no tolerance could match it.
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(actual)) << where << ": " << actual;
  else if (std::isinf(expected))
    EXPECT_EQ(actual, expected) << where;
  else
    EXPECT_NEAR(actual, expected, 1e-6) << where;
}

// A level is 20 * log10 of the float: 0.5 gives -6.02 dB. The cut to silence lies somewhere
// between 1e-9 and 1e-5; these cases do not fix it more closely.
TEST(FrequencyResponse, WordLevels) {
  const struct {
    uint32_t word;
    double db;
  } cases[] = {
      {0x3F800000, 0},              // 1.0
      {0x3F000000, -6.020599913},   // 0.5
      {0x447A0000, 60},             // 1000
      {0x3DCCCCCD, -19.999999871},  // the single nearest 0.1
      {0x00000000, -kInf},          // a muted band
      {0x3089705F, -kInf},          // 1e-9, -180 dB: a muted band's residue reads as silence
      {0x3727C5AC, -100.0000002},   // 1e-5 still sounds
      {0x80000000, -kInf},          // negative zero
      {0xBF000000, -kInf},          // -0.5
      {0x7F800000, std::numeric_limits<double>::quiet_NaN()},  // +infinity
      {0x7FC00000, std::numeric_limits<double>::quiet_NaN()},  // not a number
  };
  for (const auto& c : cases)
    expectLevel(response::wordDecibels(c.word), c.db, std::to_string(c.word));
}

// Positions run against gain down to -20 dB at 20; the next one, 21, is mute and not -21 dB.
TEST(FrequencyResponse, AskedLevelIsTheNegatedPositionOrSilenceForMute) {
  EXPECT_EQ(response::askedDecibels(0), 0);
  EXPECT_EQ(response::askedDecibels(-12), 12);
  EXPECT_EQ(response::askedDecibels(-60), 60);
  EXPECT_EQ(response::askedDecibels(20), -20);
  EXPECT_EQ(response::askedDecibels(21), -kInf);
}

// Point i pairs word i (right) with word i + 32 (left), counted from 1. The points divide half the
// sampling rate evenly: 12000 / 32 = 375 Hz apart.
TEST(FrequencyResponse, SixtyFourWordsGiveThirtyTwoPointsRightChannelFirst) {
  TransferFunctionReply reply{64, {}};
  for (int i = 1; i <= 64; ++i) reply.words.push_back(wordOf(i <= 32 ? 2.0f : 0.5f));
  reply.words[2] = wordOf(1.0f);  // right, point 3
  reply.words[34] = 0;            // left, point 3
  const std::vector<MeasuredPoint> points = response::measuredPoints(reply, 24000);
  ASSERT_EQ(points.size(), 32u);
  for (int i = 1; i <= 32; ++i) EXPECT_EQ(points[i - 1].hz, 375.0 * i);
  expectLevel(points[0].rightDb, 6.020599913, "right 1");
  expectLevel(points[0].leftDb, -6.020599913, "left 1");
  expectLevel(points[2].rightDb, 0, "right 3");
  expectLevel(points[2].leftDb, -kInf, "left 3");
}

// Half the count is both the number of pairs and the distance from a right word to its left one, a
// half going to the even number: 5 / 2 gives 2, 7 / 2 gives 4. Hence right point 4 of seven is
// word 4, 4.0 or 12.04 dB.
TEST(FrequencyResponse, OtherValueCountsPairTheHalvesAsTheTxReportDoes) {
  const std::vector<uint32_t> words = {wordOf(1.0f), wordOf(2.0f), wordOf(0.5f), wordOf(4.0f),
                                       wordOf(8.0f), wordOf(1.0f), wordOf(1.0f)};
  // Five values: two pairs, words 1 and 3, then 2 and 4, at 6000 and 12000 Hz.
  auto points = response::measuredPoints({5, {words.begin(), words.begin() + 5}}, 24000);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].hz, 12000);
  expectLevel(points[0].rightDb, 0, "n 5 right 1");
  expectLevel(points[0].leftDb, -6.020599913, "n 5 left 1");
  expectLevel(points[1].leftDb, 12.041199827, "n 5 left 2");
  // Seven values: four pairs; word 8 was never fetched, so the last left
  // point has no level.
  points = response::measuredPoints({7, words}, 24000);
  ASSERT_EQ(points.size(), 4u);
  expectLevel(points[3].rightDb, 12.041199827, "n 7 right 4");
  expectLevel(points[3].leftDb, std::numeric_limits<double>::quiet_NaN(), "n 7 left 4");
  // Fewer than two values, or none fetched: no transfer function.
  EXPECT_TRUE(response::measuredPoints({1, {wordOf(1.0f)}}, 24000).empty());
  EXPECT_TRUE(response::measuredPoints({0, {}}, 24000).empty());
  EXPECT_TRUE(response::measuredPoints({-4, {}}, 24000).empty());
}

// Bands are 12000 / 16 = 750 Hz wide and include their upper edge: 750 is band 1, 750.5 band 2.
// Frequencies outside fall to the end bands.
TEST(FrequencyResponse, BandOfAFrequency) {
  const struct {
    double hz;
    int band;
  } cases[] = {{0, 1},    {375, 1},    {750, 1},    {750.5, 2},  {1500, 2},
               {1875, 3}, {11250, 15}, {11625, 16}, {12000, 16}, {30000, 16}};
  for (const auto& c : cases) EXPECT_EQ(response::bandAt(c.hz, 24000), c.band) << c.hz;
}

TEST(FrequencyResponse, AskedAtAFrequencyIsItsBandsGain) {
  const response::FrequencyResponse r =
      askedResponse({{band::Channel::Right, 3, -12}, {band::Channel::Left, 16, 21}});
  EXPECT_EQ(response::askedAt(r, band::Channel::Right, 1875), 12);
  EXPECT_EQ(response::askedAt(r, band::Channel::Left, 1875), 0);
  EXPECT_EQ(response::askedAt(r, band::Channel::Left, 12000), -kInf);
}

// The order of the members matters: the log must exist before the library and platform built on
// it, and those before the driver.
class MeasurementTest : public ::testing::Test {
 protected:
  CallLog log;
  RecordingDspLibrary library{log};
  FakePlatform platform{log};
  DspDriver dsp{library, platform};
};

// A size of 256 bytes makes the 64 words of 4 bytes that are fetched. Each entry starts with the
// fake clock's time, which Sleep moves from 0 to 100. The last word differs so that a shortened
// reply would show.
TEST_F(MeasurementTest, UsesTheCallsAndWaitsOfReadTxFunctionWithoutABox) {
  library.replySizes[201] = 256;
  library.replyWords.assign(64, wordOf(1.0f));
  library.replyWords[63] = wordOf(0.5f);
  const TransferFunctionReply reply = response::measureTransferFunction(dsp);
  EXPECT_EQ(log.entries, (std::vector<CallLog::Entry>{{0, "VX_DSPFuncTx 201 0"},
                                                      {0, "Sleep 100"},
                                                      {100, "VX_DSPFuncRx 201"},
                                                      {100, "VX_GetIntArray 64"}}));
  EXPECT_EQ(reply.valueCount, 64);
  ASSERT_EQ(reply.words.size(), 64u);
  EXPECT_EQ(reply.words[63], 0x3F000000u);
  EXPECT_TRUE(platform.boxes.empty());
}

// No reply size is set for function 201 here, and the fetch is then left out.
TEST_F(MeasurementTest, AReplyOfSizeZeroFetchesNothing) {
  const TransferFunctionReply reply = response::measureTransferFunction(dsp);
  EXPECT_EQ(log.calls(),
            (std::vector<std::string>{"VX_DSPFuncTx 201 0", "Sleep 100", "VX_DSPFuncRx 201"}));
  EXPECT_EQ(reply.valueCount, 0);
  EXPECT_TRUE(reply.words.empty());
}

}  // namespace
