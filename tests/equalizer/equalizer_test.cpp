#include "equalizer/equalizer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/fake_view.h"
#include "tests/support/fake_platform.h"
#include "tests/support/recording_dsp_library.h"

namespace {

using band::Channel;

std::string words(std::initializer_list<std::pair<int, const char*>> changed) {
  std::string text = "VX_PutIntArray 32";
  for (int n = 1; n <= 32; ++n) {
    const char* word = "3F800000";
    for (const auto& [index, value] : changed)
      if (index == n) word = value;
    text += std::string(" ") + word;
  }
  return text;
}

class EqualizerTest : public ::testing::Test {
 protected:
  EqualizerTest() { view.equalizer = &equalizer; }

  int programmings() const {
    const auto calls = log.calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), "VX_DSPFuncTx 100 128"));
  }
  void expectChannel(Channel channel, const std::array<int, 16>& expected) {
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(view.at(channel, k), expected[k - 1]) << k;
  }

  CallLog log;
  RecordingDspLibrary dsp{log};
  FakePlatform platform{log};
  FakeView view;
  Equalizer equalizer{view, dsp, platform};
};

TEST_F(EqualizerTest, ProgrammingSendsWordsWaitsThenReports) {
  view.at(Channel::Right, 5) = 1;
  platform.time = QTime(9, 3, 7);
  equalizer.ProgramEqualizer();
  const std::vector<CallLog::Entry> expected = {{0, words({{5, "3F642905"}})},
                                                {0, "Sleep 20"},
                                                {20, "VX_DSPFuncTx 100 128"},
                                                {20, "Sleep 20"}};
  EXPECT_EQ(log.entries, expected);
  EXPECT_EQ(view.status, "DSP Programmed...09:03:07");
  EXPECT_EQ(view.paints, 1);
  EXPECT_EQ(equalizer.GainWords()[4], 0x3F642905u);
}

TEST_F(EqualizerTest, ProgrammingTwiceSendsTheSameWordsTwice) {
  view.at(Channel::Left, 1) = 21;
  equalizer.ProgramEqualizer();
  equalizer.ProgramEqualizer();
  const auto calls = log.calls();
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[0], words({{17, "00000000"}}));
  EXPECT_EQ(calls[4], calls[0]);
}

// One notification of left band k or right band k, moved to p, for each state
// of the two boxes: final positions and exactly one programming.
struct CouplingCase {
  const char* name;
  bool allEqual;
  bool leftEqualsRight;
  Channel moved;
  int band;
  int position;
  std::array<int, 16> left;
  std::array<int, 16> right;
};

void PrintTo(const CouplingCase& c, std::ostream* out) { *out << c.name; }

class CouplingTest : public EqualizerTest, public ::testing::WithParamInterface<CouplingCase> {};

// Start: left bands at 1..16 less 8 (band 1 at -7), right bands all at 2.
constexpr std::array<int, 16> kLeftStart = {-7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<int, 16> kRightStart = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

std::array<int, 16> with(std::array<int, 16> positions, int band, int position) {
  positions[band - 1] = position;
  return positions;
}
std::array<int, 16> all(int position) {
  std::array<int, 16> positions;
  positions.fill(position);
  return positions;
}

TEST_P(CouplingTest, OneNotificationProgramsOnce) {
  const CouplingCase& c = GetParam();
  for (int k = 1; k <= 16; ++k) {
    view.at(Channel::Left, k) = kLeftStart[k - 1];
    view.at(Channel::Right, k) = kRightStart[k - 1];
  }
  view.allEqualTicked = c.allEqual;
  view.leftEqualsRightTicked = c.leftEqualsRight;

  view.setPosition(c.moved, c.band, c.position);

  expectChannel(Channel::Left, c.left);
  expectChannel(Channel::Right, c.right);
  EXPECT_EQ(programmings(), 1);
  EXPECT_FALSE(equalizer.InSliderChange());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CouplingTest,
    ::testing::Values(CouplingCase{"LeftAlone", false, false, Channel::Left, 5, -10,
                                   with(kLeftStart, 5, -10), kRightStart},
                      CouplingCase{"LeftAllEqualSpringsBack", true, false, Channel::Left, 5, -10,
                                   all(-7), kRightStart},
                      CouplingCase{"LeftAllEqualBandOne", true, false, Channel::Left, 1, 3, all(3),
                                   kRightStart},
                      CouplingCase{"LeftCopiedToRight", false, true, Channel::Left, 5, -10,
                                   with(kLeftStart, 5, -10), with(kLeftStart, 5, -10)},
                      CouplingCase{"LeftBoth", true, true, Channel::Left, 5, -10, all(-7), all(-7)},
                      CouplingCase{"RightAlone", false, false, Channel::Right, 5, 3, kLeftStart,
                                   with(kRightStart, 5, 3)},
                      CouplingCase{"RightAllEqualSpringsBack", true, false, Channel::Right, 7, 9,
                                   kLeftStart, all(2)},
                      CouplingCase{"RightCopiedToLeft", false, true, Channel::Right, 3, 0,
                                   with(kRightStart, 3, 0), with(kRightStart, 3, 0)},
                      CouplingCase{"RightBoth", true, true, Channel::Right, 7, 9, all(2), all(2)},
                      CouplingCase{"ClampedToMute", false, false, Channel::Right, 16, 30,
                                   kLeftStart, with(kRightStart, 16, 21)},
                      CouplingCase{"ClampedToTop", false, false, Channel::Left, 16, -75,
                                   with(kLeftStart, 16, -60), kRightStart}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EqualizerTest, SettingTheSamePositionDoesNothing) {
  view.at(Channel::Right, 4) = 6;
  view.setPosition(Channel::Right, 4, 6);
  view.setPosition(Channel::Left, 1, -80);
  view.setPosition(Channel::Left, 1, -60);
  EXPECT_EQ(programmings(), 1);
}

TEST_F(EqualizerTest, ThumbDragProgramsOncePerReportedPosition) {
  for (int position : {-1, -2, -3, -4, -5, -5}) view.setPosition(Channel::Left, 2, position);
  EXPECT_EQ(programmings(), 5);
}

TEST_F(EqualizerTest, FlagIsClearedWhenProgrammingFails) {
  view.failPaint = true;
  EXPECT_THROW(view.setPosition(Channel::Left, 3, 4), std::runtime_error);
  EXPECT_FALSE(equalizer.InSliderChange());
  view.failPaint = false;
  view.setPosition(Channel::Left, 3, 5);
  EXPECT_EQ(programmings(), 2);
}

}  // namespace
