#include "dspsim/board/device_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dsp/rudevoved.h"
#include "dspsim/board/board_service.h"
#include "dspsim/board/board_state_file.h"
#include "dspsim/filter/gain_words.h"

namespace {

using dspsim::board::BoardService;
using dspsim::board::DeviceSet;
using dspsim::board::DeviceSets;
using dspsim::board::SavedState;
using Move = DeviceSets::Move;

// A set told apart from the others by its number: all bands at `db` dB,
// bypassed when odd.
DeviceSet Curve(int db) {
  return {dspsim::FilledGains(dspsim::GainWordFromDb(db)), db % 2 != 0, {}};
}

std::vector<std::string> Names(const DeviceSets& sets) {
  std::vector<std::string> names;
  for (const auto& kept : sets.others()) names.push_back(kept.device);
  return names;
}

// A board's day: the user sets a curve (device empty: the set in use
// changes) or the sound moves to a device (what the move does, and the set
// then in use). After each step: the current device and the others, the one
// played to longest ago first.
TEST(DeviceSetsTest, EachDeviceGetsItsOwnSetBack) {
  struct Step {
    std::string move_to;
    int curve;  // set: the curve the user sets; move: the curve in use after it
    Move move;
    std::string device;
    std::vector<std::string> others;
  };
  const Step steps[] = {
      {"", 3, Move::none, "", {}},  // set before any device is known
      {"A", 3, Move::first_seen, "A", {}},
      {"", 6, Move::none, "A", {}},
      {"B", 6, Move::first_seen, "B", {"A"}},
      {"", -5, Move::none, "B", {"A"}},
      {"A", 6, Move::own_set, "A", {"B"}},
      {"A", 6, Move::none, "A", {"B"}},
      {"C", 6, Move::first_seen, "C", {"B", "A"}},
      {"", 9, Move::none, "C", {"B", "A"}},
      {"B", -5, Move::own_set, "B", {"A", "C"}},
      {"C", 9, Move::own_set, "C", {"A", "B"}},
      {"A", 6, Move::own_set, "A", {"B", "C"}},
  };
  DeviceSets sets;
  DeviceSet in_use;
  int number = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(++number));
    if (step.move_to.empty()) {
      in_use = Curve(step.curve);
    } else {
      EXPECT_EQ(sets.moveTo(step.move_to, in_use), step.move);
      EXPECT_EQ(in_use, Curve(step.curve));
    }
    EXPECT_EQ(sets.device(), step.device);
    EXPECT_EQ(Names(sets), step.others);
  }
  // What each device left behind is its own set.
  for (const auto& [device, set] : sets.others()) {
    EXPECT_EQ(set, Curve(device == "B" ? -5 : 9)) << device;
  }
}

// However many devices come and go, the most played to lately are kept and
// the file stays small: a forgotten device starts again from the set in use.
TEST(DeviceSetsTest, ForgetsTheDevicePlayedToLongestAgo) {
  DeviceSets sets;
  DeviceSet in_use;
  const int devices = static_cast<int>(DeviceSets::kMaxDevices) + 6;
  for (int d = 0; d < devices; ++d) {
    ASSERT_EQ(sets.moveTo("out" + std::to_string(d), in_use), Move::first_seen);
    in_use = Curve(d);
  }
  ASSERT_EQ(sets.others().size(), DeviceSets::kMaxDevices - 1);
  EXPECT_EQ(sets.others().front().device, "out6");
  EXPECT_EQ(sets.moveTo("out6", in_use), Move::own_set);
  EXPECT_EQ(in_use, Curve(6));
  EXPECT_EQ(sets.moveTo("out0", in_use), Move::first_seen);
  EXPECT_EQ(in_use, Curve(6));
  EXPECT_EQ(sets.others().size(), DeviceSets::kMaxDevices - 1);
  EXPECT_EQ(sets.others().front().device, "out8");  // out7 went to make room
}

TEST(DeviceSetsTest, KeptSetsAreOnlyWhatMovesCouldLeave) {
  const DeviceSet one = Curve(1);
  const std::vector<DeviceSets::Kept> too_many(DeviceSets::kMaxDevices, {"x", one});
  std::vector<DeviceSets::Kept> most;
  for (std::size_t i = 0; i + 1 < DeviceSets::kMaxDevices; ++i) {
    most.push_back({"out" + std::to_string(i), one});
  }
  struct Case {
    std::string device;
    std::vector<DeviceSets::Kept> others;
    bool valid;
  };
  const Case cases[] = {
      {"", {}, true},
      {"A", {}, true},
      {"A", {{"B", one}, {"C", one}}, true},
      {"A", most, true},
      {"", {{"B", one}}, false},   // others but no current device
      {"A", {{"A", one}}, false},  // the current device among the others
      {"A", {{"B", one}, {"B", one}}, false},
      {"A", {{"", one}}, false},
      {std::string(DeviceSets::kMaxNameBytes + 1, 'a'), {}, false},
      {"A", too_many, false},
  };
  for (const Case& c : cases) {
    const auto sets = DeviceSets::fromKept(c.device, c.others);
    EXPECT_EQ(sets.has_value(), c.valid) << c.device.substr(0, 8) << " " << c.others.size();
    if (sets) {
      EXPECT_EQ(sets->device(), c.device);
      EXPECT_EQ(sets->others(), c.others);
    }
  }
}

void program(BoardService& board, const dspsim::GainBlock& gains) {
  board.handle(dspsim::board::PutRequest({gains.begin(), gains.end()}));
  board.handle(dspsim::board::TransmitRequest(VX_FUNC_PROGRAM, 128));
}

// The board with a curve per device, in the middle of a program's session:
// the gains follow the device, and the session's staged words and reply
// block are the session's, untouched by a move.
TEST(DeviceSetsTest, BoardPlaysTheSetOfTheDeviceItsSoundGoesTo) {
  BoardService board(true);
  board.handle(dspsim::board::InitializeRequest("/nonexistent"));
  program(board, Curve(4).gains);
  EXPECT_EQ(board.useOutput("A"), Move::first_seen);
  EXPECT_EQ(board.dsp().gains(), Curve(4).gains);  // A starts with the curve in use
  EXPECT_EQ(board.useOutput("B"), Move::first_seen);
  program(board, Curve(-8).gains);
  board.handle(dspsim::board::PutRequest({0x40000000u}));
  board.handle(dspsim::board::ReceiveRequest(VX_FUNC_READ_GAINS));
  const auto staged = board.dsp().staged();
  const auto reply = board.dsp().reply();
  EXPECT_EQ(board.useOutput("A"), Move::own_set);
  EXPECT_EQ(board.dsp().gains(), Curve(4).gains);
  EXPECT_EQ(board.outputDevice(), "A");
  EXPECT_EQ(board.dsp().staged(), staged);
  EXPECT_EQ(board.dsp().reply(), reply);
  EXPECT_TRUE(board.dsp().sessionOpen());

  // What the board keeps is what it plays after a restart.
  BoardService restarted(true);
  restarted.restore(board.saved());
  EXPECT_EQ(restarted.dsp().gains(), Curve(4).gains);
  EXPECT_EQ(restarted.useOutput("B"), Move::own_set);
  EXPECT_EQ(restarted.dsp().gains(), Curve(-8).gains);

  // A new session keeps the sets too.
  const DeviceSets devices = board.saved().devices;
  ASSERT_EQ(Names(devices), std::vector<std::string>{"B"});
  board.handle(dspsim::board::InitializeRequest("/elsewhere"));
  EXPECT_EQ(board.saved().devices, devices);
}

// Whatever the length of their node names, devices keep their own sets,
// across a restart too: names alike in everything but their last byte, far
// past the length a name is kept whole, and a name that is the first bytes
// of a longer one. As a user met it: +3 set on one output, +12 on one with a
// long name, and back on the first it played +12.
TEST(DeviceSetsTest, NamesOfAnyLengthKeepTheirOwnSets) {
  const std::string whole(DeviceSets::kMaxNameBytes, 'n');
  const struct {
    std::string device;
    int curve;
  } devices[] = {{"other", 3}, {whole + "a", 12}, {whole + "b", -4}, {whole, 7}};
  BoardService board(true);
  for (const auto& [device, curve] : devices) {
    EXPECT_EQ(board.useOutput(device), Move::first_seen) << device.size();
    program(board, Curve(curve).gains);
  }
  // The state file keeps every name within its bound.
  const SavedState saved = board.saved();
  EXPECT_LE(saved.devices.device().size(), DeviceSets::kMaxNameBytes);
  BoardService restarted(true);
  restarted.restore(*dspsim::board::ParseState(dspsim::board::FormatState(saved)));
  for (const auto& [device, curve] : devices) {
    EXPECT_EQ(restarted.useOutput(device), Move::own_set) << device.size();
    EXPECT_EQ(restarted.dsp().gains(), Curve(curve).gains) << device.size();
  }
}

// A long name is kept by whole characters, so its key never ends in half
// of one; the digest follows a zero byte.
TEST(DeviceSetsTest, ALongNameIsKeptByWholeCharacters) {
  std::string name;
  for (int i = 0; i < 600; ++i) name += "\xC3\xA9";
  const std::string key = DeviceSets::KeyOf(name);
  EXPECT_EQ(key.substr(0, key.find('\0')), name.substr(0, 2 * 503));
  EXPECT_EQ(key.size(), 2 * 503 + 1 + 16);
}

// Without a curve per device the board plays one curve wherever its sound
// goes, as it always has; it only knows the device's name.
TEST(DeviceSetsTest, OneCurveForAllWithoutSetsPerDevice) {
  BoardService board;
  program(board, Curve(4).gains);
  EXPECT_EQ(board.useOutput("A"), Move::none);
  program(board, Curve(-8).gains);
  EXPECT_EQ(board.useOutput("B"), Move::none);
  EXPECT_EQ(board.dsp().gains(), Curve(-8).gains);
  EXPECT_EQ(board.outputDevice(), "B");
  EXPECT_EQ(board.saved().devices, DeviceSets());
}

}  // namespace

namespace {

// What a device never played to starts with: the curve in use, flat, or,
// coming in place of a device gone (a renamed headset), that device's curve
// rather than the one of the output that stood in for it meanwhile.
TEST(DeviceSetsTest, WhatANewDeviceStartsWith) {
  using NewDevice = BoardService::NewDevice;
  using Start = BoardService::Start;
  struct Case {
    const char* name;
    NewDevice new_device;
    bool standing_in;
    dspsim::GainBlock gains;
    Start start;
  };
  const Case cases[] = {
      {"the curve in use", NewDevice::current, false, Curve(-8).gains, Start::curve_in_use},
      {"in place of a device gone", NewDevice::current, true, Curve(4).gains,
       Start::curve_of_device_gone},
      {"flat", NewDevice::flat, false, Curve(0).gains, Start::flat},
      {"flat, in place of a device gone", NewDevice::flat, true, Curve(0).gains, Start::flat},
  };
  for (const Case& c : cases) {
    BoardService board(true, dspsim::PhaseMode::linear, c.new_device);
    board.useOutput("stand-in");
    program(board, Curve(-8).gains);
    board.handle(dspsim::board::BypassRequest(dspsim::board::BypassChange::kOn));
    board.useOutput("headset");
    program(board, Curve(4).gains);
    board.handle(dspsim::board::BypassRequest(dspsim::board::BypassChange::kOff));
    // The headset goes; the stand-in plays its own curve meanwhile.
    EXPECT_EQ(board.useOutput("stand-in", true), Move::own_set) << c.name;
    EXPECT_EQ(board.dsp().gains(), Curve(-8).gains) << c.name;
    EXPECT_EQ(board.useOutput("headset-renamed", c.standing_in), Move::first_seen) << c.name;
    EXPECT_EQ(board.dsp().gains(), c.gains) << c.name;
    EXPECT_EQ(board.lastStart(), c.start) << c.name;
    EXPECT_EQ(board.bypass(), c.start == Start::curve_in_use) << c.name;
  }
}

}  // namespace
