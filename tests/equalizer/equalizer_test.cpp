/*
 * Drives an equalizer model through a real driver on top of a recording DSP library and a fake
 * platform, and checks what reaches the hardware and the observer. The DSP, the platform and the
 * observer write into one shared log, so a test can compare their relative order as well as their
 * content. The fixture puts bands in place and clears that log, and a test then makes its moves
 * and reads the log back. Bands are numbered from 1, while the gain vector counts from 0, with
 * right bands at 0 to 15 and left bands at 16 to 31.
 */
#include "equalizer/equalizer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/fake_platform.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/recording_dsp_library.h"
#include "tests/support/recording_observer.h"

namespace {

using band::Channel;
using Calls = std::vector<std::string>;

// Builds the log text expected for one transfer of all 32 gains. Words are numbered from 1, one
// more than the gain-vector index, so {5, ...} is right band 5 at index 4 and {17, ...} is left
// band 1 at index 16. A number outside 1 to 32 changes nothing, and of two entries with the same
// number the later one wins.
std::string words(std::initializer_list<std::pair<int, const char*>> changed) {
  std::string text = "VX_PutIntArray 32";
  for (int n = 1; n <= 32; ++n) {
    // The bits of the float 1.0, the gain of a band at position 0.
    const char* word = "3F800000";
    for (const auto& [index, value] : changed)
      if (index == n) word = value;
    text += std::string(" ") + word;
  }
  return text;
}

class EqualizerTest : public ::testing::Test {
 protected:
  // The observer is declared after the equalizer, but all members exist by the time this body
  // runs.
  EqualizerTest() { equalizer.addObserver(observer); }

  // Puts the bands in place without coupling, then forgets the calls.
  void place(const std::array<int, 16>& left, const std::array<int, 16>& right) {
    // Both channels are filled in full below, so no band keeps a position from before.
    band::Positions positions{};
    for (int k = 1; k <= 16; ++k) {
      positions[band::wordIndex(Channel::Left, k)] = left[k - 1];
      positions[band::wordIndex(Channel::Right, k)] = right[k - 1];
    }
    equalizer.load(positions);
    // Loading moves and programs bands too; without clearing, those entries would count towards
    // the move under test. The observer's status texts are not cleared.
    log.clear();
    observer.moves.clear();
  }
  void expectChannel(Channel channel, const std::array<int, 16>& expected) {
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(equalizer.position(channel, k), expected[k - 1]) << k;
  }

  // Declaration order matters here: the log must exist before the fakes that refer to it, and the
  // driver before the equalizer built on it.
  CallLog log;
  RecordingDspLibrary dsp{log};
  FakePlatform platform{log};
  DspDriver driver{dsp, platform};
  Equalizer equalizer{driver, platform};
  RecordingObserver observer{log};
};

// The number in each entry is the fake clock, which only the sleeps advance: the first Sleep 20 is
// logged at 0, programming follows at 20, and the report comes at 40 after the second sleep.
TEST_F(EqualizerTest, AMoveIsShownThenProgrammedThenReported) {
  platform.time = QTime(9, 3, 7);
  equalizer.move(Channel::Right, 5, 1);
  const std::vector<CallLog::Entry> expected = {{0, "Moved 4"},   {0, words({{5, "3F642905"}})},
                                                {0, "Sleep 20"},  {20, kProgramming},
                                                {20, "Sleep 20"}, {40, "Programmed"}};
  EXPECT_EQ(log.entries, expected);
  EXPECT_EQ(observer.statusTexts, std::vector<QString>{"DSP Programmed...09:03:07"});
  // Position 1 means 1 dB down: 10^(-1/20) is about 0.89125, whose float bits are 3F642905.
  EXPECT_EQ(equalizer.GainWords()[4], 0x3F642905u);
}

// Position 21 is mute, so word 17 is all zero bits. One programming logs five calls, which puts
// the second transfer at calls[5].
TEST_F(EqualizerTest, ProgrammingTwiceSendsTheSameWordsTwice) {
  equalizer.move(Channel::Left, 1, 21);
  log.clear();
  equalizer.ProgramEqualizer();
  equalizer.ProgramEqualizer();
  // These texts carry no clock times, so two runs at different times can compare equal.
  const Calls calls = log.calls();
  ASSERT_EQ(calls.size(), 10u);
  EXPECT_EQ(calls[0], words({{17, "00000000"}}));
  EXPECT_EQ(calls[4], "Programmed");
  EXPECT_EQ(calls[5], calls[0]);
}

// One move of left band k or right band k to p, for each state of the two
// coupling choices: final positions, the bands reported and exactly one
// programming.
struct CouplingCase {
  // Becomes the end of the test's name, so it must be unique among the rows and hold only letters
  // and digits.
  const char* name;
  bool allEqual;
  bool leftEqualsRight;
  Channel moved;
  int band;
  // The position asked for, which may lie outside -60 to 21; the arrays below hold what is
  // expected after clamping and coupling.
  int position;
  std::array<int, 16> left;
  std::array<int, 16> right;
  // The moved band comes first, even if coupling returns it to where it began: right band 7 asked
  // to go to 9 ends at 2 again, yet index 6 is reported.
  std::vector<int> reported;  // gain-vector indices, in order
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CouplingCase; failures then show the row's name instead of raw bytes.
void PrintTo(const CouplingCase& c, std::ostream* out) { *out << c.name; }

class CouplingTest : public EqualizerTest, public ::testing::WithParamInterface<CouplingCase> {};

// Start: left bands at 1..16 less 8 (band 1 at -7), right bands all at 2.
constexpr std::array<int, 16> kLeftStart = {-7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<int, 16> kRightStart = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// Works on a copy, so the start constants stay unchanged from row to row.
std::array<int, 16> with(std::array<int, 16> positions, int band, int position) {
  positions[band - 1] = position;
  return positions;
}
std::array<int, 16> all(int position) {
  std::array<int, 16> positions;
  positions.fill(position);
  return positions;
}
// Both ends are included and the numbers go after `before`, so nested calls read from the inside
// out: range(27, 31, range(16, 25)) gives 16 to 25, then 27 to 31, leaving out 26. With first
// above last, `before` comes back unchanged.
std::vector<int> range(int first, int last, std::vector<int> before = {}) {
  for (int i = first; i <= last; ++i) before.push_back(i);
  return before;
}

TEST_P(CouplingTest, OneMoveProgramsOnce) {
  const CouplingCase& c = GetParam();
  place(kLeftStart, kRightStart);
  // The choices are set only after the bands are in place, so the uneven start cannot be evened
  // out by coupling.
  equalizer.setAllEqual(c.allEqual);
  equalizer.setLeftEqualsRight(c.leftEqualsRight);

  equalizer.move(c.moved, c.band, c.position);

  expectChannel(Channel::Left, c.left);
  expectChannel(Channel::Right, c.right);
  // One inner list means that all bands changed by the move arrive in a single report, not one
  // report per band.
  EXPECT_EQ(observer.moves, std::vector<std::vector<int>>{c.reported});
  // The count also covers the two setters above, so switching a choice on must not program by
  // itself.
  EXPECT_EQ(programmings(log), 1);
  EXPECT_EQ(log.calls().back(), "Programmed");
}

// The indices below follow from the start: left band 10 and right band k
// both stand at 2, left band 11 at 3; a band already where the rules put it
// is not reported.
INSTANTIATE_TEST_SUITE_P(
    Rows, CouplingTest,
    ::testing::Values(
        CouplingCase{"LeftAlone",
                     false,
                     false,
                     Channel::Left,
                     5,
                     -10,
                     with(kLeftStart, 5, -10),
                     kRightStart,
                     {20}},
        // Band 5 springs back to band 1's -7; every other left band follows.
        CouplingCase{"LeftAllEqualSpringsBack", true, false, Channel::Left, 5, -10, all(-7),
                     kRightStart, range(21, 31, {20, 17, 18, 19})},
        CouplingCase{"LeftAllEqualBandOne", true, false, Channel::Left, 1, 3, all(3), kRightStart,
                     range(27, 31, range(16, 25))},
        CouplingCase{"LeftCopiedToRight", false, true, Channel::Left, 5, -10,
                     with(kLeftStart, 5, -10), with(kLeftStart, 5, -10),
                     range(10, 15, range(0, 8, {20}))},
        CouplingCase{"LeftBoth", true, true, Channel::Left, 5, -10, all(-7), all(-7),
                     range(0, 15, range(21, 31, {20, 17, 18, 19}))},
        CouplingCase{"RightAlone",
                     false,
                     false,
                     Channel::Right,
                     5,
                     3,
                     kLeftStart,
                     with(kRightStart, 5, 3),
                     {4}},
        CouplingCase{
            "RightAllEqualSpringsBack", true, false, Channel::Right, 7, 9, kLeftStart, all(2), {6}},
        CouplingCase{"RightCopiedToLeft", false, true, Channel::Right, 3, 0,
                     with(kRightStart, 3, 0), with(kRightStart, 3, 0),
                     range(26, 31, range(16, 24, {2}))},
        CouplingCase{"RightBoth", true, true, Channel::Right, 7, 9, all(2), all(2),
                     range(26, 31, range(16, 24, {6}))},
        CouplingCase{"ClampedToMute",
                     false,
                     false,
                     Channel::Right,
                     16,
                     30,
                     kLeftStart,
                     with(kRightStart, 16, 21),
                     {15}},
        CouplingCase{"ClampedToTop",
                     false,
                     false,
                     Channel::Left,
                     16,
                     -75,
                     with(kLeftStart, 16, -60),
                     kRightStart,
                     {31}}),
    [](const auto& info) { return std::string(info.param.name); });

// Right band 4 at 6 breaks both coupling rules on purpose: a move to the present position must
// stop before coupling, or it would even out the other bands.
TEST_F(EqualizerTest, MovingABandToWhereItStandsDoesNothing) {
  place(all(0), with(all(0), 4, 6));
  equalizer.setAllEqual(true);
  equalizer.setLeftEqualsRight(true);
  equalizer.move(Channel::Right, 4, 6);
  equalizer.move(Channel::Left, 1, 0);
  EXPECT_TRUE(log.entries.empty());
  // -80 is held at -60, so the next move to -60 finds the band already there and adds no
  // programming.
  equalizer.move(Channel::Left, 1, -80);
  equalizer.move(Channel::Left, 1, -60);
  EXPECT_EQ(programmings(log), 1);
}

// Six moves but five programmings, as the second -5 changes nothing.
TEST_F(EqualizerTest, ThumbDragProgramsOncePerReportedPosition) {
  for (int position : {-1, -2, -3, -4, -5, -5}) equalizer.move(Channel::Left, 2, position);
  EXPECT_EQ(programmings(log), 5);
}

// Programming without a move still sends all 32 words, each 1.0, and reports no band as moved.
TEST_F(EqualizerTest, ProgrammingAtStartSendsUnityGains) {
  equalizer.ProgramEqualizer();
  EXPECT_EQ(log.calls().front(), words({}));
  EXPECT_TRUE(observer.moves.empty());
}

// The settings load's order: one move per band in gain-vector order, each
// programming before the next one starts; bands already in place are passed.
TEST_F(EqualizerTest, LoadMovesBandByBandInGainVectorOrder) {
  // Left band 3 starts at its target, so only indices 1 and 31 differ from the positions loaded.
  place(with(all(0), 3, -40), all(0));
  // Bands not named below have target 0, where they already stand, so they cause no calls.
  band::Positions positions{};
  positions[band::wordIndex(Channel::Right, 2)] = 5;
  positions[band::wordIndex(Channel::Left, 3)] = -40;  // already there
  positions[band::wordIndex(Channel::Left, 16)] = 21;
  equalizer.load(positions);
  Calls expected;
  for (const char* moved : {"Moved 1", "Moved 31"}) {
    expected.push_back(moved);
    const Calls program = {"VX_PutIntArray", "Sleep 20", kProgramming, "Sleep 20", "Programmed"};
    expected.insert(expected.end(), program.begin(), program.end());
  }
  // The gain words are cut from this copy of the calls, leaving only the order to compare.
  Calls calls = log.calls();
  for (std::string& call : calls)
    if (call.rfind("VX_PutIntArray", 0) == 0) call = "VX_PutIntArray";
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(equalizer.positions(), positions);
}

// Each attempt asks for a new position, because a repeated one could be passed over as already in
// place whether or not the failed move had been kept. The first exception comes from the observer,
// the second from the DSP, and the last move must still go through and leave the band at 6.
TEST_F(EqualizerTest, AFailureLeavesTheModelReadyForTheNextMove) {
  observer.failShowing = true;
  EXPECT_THROW(equalizer.move(Channel::Left, 3, 4), std::runtime_error);
  observer.failShowing = false;
  dsp.failPrograms = true;
  EXPECT_THROW(equalizer.move(Channel::Left, 3, 5), std::runtime_error);
  dsp.failPrograms = false;
  equalizer.move(Channel::Left, 3, 6);
  EXPECT_EQ(programmings(log), 3);
  EXPECT_EQ(equalizer.position(Channel::Left, 3), 6);
}

}  // namespace
