#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "dsp/rudevoved.h"
#include "dspsim/board/board_service.h"
#include "dspsim/board/board_state_file.h"
#include "tests/dspsim/board/board_fixture.h"

namespace {

using namespace dspsim::board;  // NOLINT: the protocol's names throughout

using dspsim::board::BoardService;
using dspsim::board::DeviceSets;
using dspsim::board::Operation;
using dspsim::board::ParseState;
using dspsim::board::SavedState;

SavedState Sample() {
  SavedState state;
  state.session_open = true;
  state.path = std::string("/data/\x01 Sample100_Wavelet.OUT", 29);
  state.gains[2] = 0x40800000u;
  state.gains[24] = 0;
  state.staged[31] = 0x7FC00000u;  // any pattern survives
  state.bypass = true;
  state.preamp = {PreampMode::kFixed, -650};
  return state;
}

// Sample() of a board with a curve per output that has played to three.
SavedState WithDevices() {
  SavedState state = Sample();
  dspsim::board::DeviceSet bypassed;
  bypassed.bypass = true;
  bypassed.gains[7] = 0x42C80000u;
  bypassed.preamp = {PreampMode::kAuto, 0};
  dspsim::board::DeviceSet muted{dspsim::FilledGains(dspsim::kMuteWord), false, {}};
  state.devices = *DeviceSets::fromKept("alsa_output.pci-0000_00_1f.3.analog-stereo",
                                        {{"bluez_output.00_1B_66_A1_B2_C3.1", bypassed},
                                         {std::string("odd name \x01\n", 11), muted}});
  return state;
}

TEST(BoardStateTest, TextRoundTripsEveryField) {
  SavedState automatic = Sample();
  automatic.bypass = false;
  automatic.preamp = {PreampMode::kAuto, 0};
  SavedState deepest = WithDevices();
  deepest.preamp = {PreampMode::kFixed, kMinPreampCentiDb};
  SavedState none = Sample();
  none.preamp = {PreampMode::kFixed, 0};
  SavedState smallest = Sample();
  smallest.preamp = {PreampMode::kFixed, -5};
  for (SavedState state :
       {SavedState{}, Sample(), WithDevices(), automatic, deepest, none, smallest}) {
    EXPECT_EQ(ParseState(dspsim::board::FormatState(state)), state);
  }
  EXPECT_NE(dspsim::board::FormatState(Sample()).find("\npreamp -6.50\n"), std::string::npos);
  EXPECT_NE(dspsim::board::FormatState(smallest).find("\npreamp -0.05\n"), std::string::npos);
}

// A state file as every board wrote it before the curve per output, and as a
// board that never kept one writes it still.
constexpr char kOldStateFile[] =
    "zirovivizur-dsp state 1\n"
    "session 0\n"
    "path 2F64\n"
    "gains 40800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000"
    " 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000"
    " 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000"
    " 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 00000000\n"
    "staged 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000"
    " 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000"
    " 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000"
    " 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000 3F800000\n";

// An older state file is the set of whatever device the board plays to
// first; a board without devices writes the old file, byte for byte.
TEST(BoardStateTest, OldFileIsTheSetOfTheDeviceInUse) {
  const auto old = ParseState(kOldStateFile);
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->devices, DeviceSets());
  EXPECT_FALSE(old->bypass);
  EXPECT_EQ(dspsim::board::FormatState(*old), kOldStateFile);
  BoardService board(true);
  board.restore(*old);
  EXPECT_EQ(board.useOutput("speakers"), DeviceSets::Move::first_seen);
  EXPECT_EQ(board.dsp().gains(), old->gains);
  const auto saved = ParseState(dspsim::board::FormatState(board.saved()));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->devices.device(), "speakers");
  EXPECT_EQ(saved->gains, old->gains);
}

TEST(BoardStateTest, AnythingElseIsNoStateFile) {
  const std::string good = dspsim::board::FormatState(Sample());
  const std::string cases[] = {
      "",
      good.substr(0, good.size() / 2),
      good + "extra\n",
      "zirovivizur-dsp state 2" + good.substr(good.find('\n')),
      good.substr(0, good.find("gains")) + "gains 3F800000\n" + good.substr(good.find("staged")),
      good.substr(0, good.find("path")) + "path 2G\n" + good.substr(good.find("gains")),
      good.substr(0, good.find("bypass")) + "bypass 2\n",
      good.substr(0, good.find("bypass")) + "bypass 0\n",
      good.substr(0, good.find("bypass")) + "bypass\n",
      good + "bypass 1\n",
      good + "preamp auto\n",
      good.substr(0, good.find("preamp")) + "preamp off\n",
      good.substr(0, good.find("preamp")) + "preamp\n",
      good.substr(0, good.find("preamp")) + "preamp -6.5\n",
      good.substr(0, good.find("preamp")) + "preamp 6.50\n",
      good.substr(0, good.find("preamp")) + "preamp -30.01\n",
      good.substr(0, good.find("preamp")) + "preamp -6,50\n",
      good.substr(0, good.find("preamp")) + "preamp  auto\n",
  };
  for (const std::string& text : cases) EXPECT_FALSE(ParseState(text).has_value()) << text;
}

// The lines of the devices: only what FormatState writes, and only sets a
// board could have kept.
TEST(BoardStateTest, AnythingElseIsNoStateFileWithDevices) {
  const std::string good = dspsim::board::FormatState(WithDevices());
  const std::size_t output = good.find("\noutput ") + 1;
  const std::size_t first_set = good.find("\nset ") + 1;
  const std::string head = good.substr(0, output);
  const std::string set = good.substr(first_set, good.find('\n', first_set) + 1 - first_set);
  const std::string name = set.substr(4, set.find(" bypass") - 4);
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = set;
    text.replace(text.find(from), from.size(), to);
    return head + good.substr(output, first_set - output) + text;
  };
  ASSERT_TRUE(ParseState(head + good.substr(output, first_set - output) + set).has_value());
  const std::string cases[] = {
      good.substr(0, output),                // no output line
      head + "output\n",                     // an empty name
      head + "output\n" + set,               // sets, no current device
      head + "output 4\n",                   // a name not in hex
      good + set,                            // a device twice
      head + "output " + name + "\n" + set,  // current among the others
      replaced(" bypass 1", " bypass 2"),    // a bypass neither on nor off
      replaced(" bypass 1", ""),             // no bypass
      replaced(" gains", "  gains"),         // spaced otherwise
      replaced(" 42C80000", ""),             // 31 gains
      replaced(" preamp auto", " preamp"),   // a preamp of nothing
      replaced(" preamp auto", " preamp 3.00"),
      replaced(" preamp auto", " preamp auto preamp auto"),
      replaced(" preamp auto", " preamp -6.00 auto"),
      replaced("set ", "sets "),
      good.substr(0, good.size() - 10),                          // cut short
      "zirovivizur-dsp state 3" + good.substr(good.find('\n')),  // a later kind of file
  };
  for (const std::string& text : cases) EXPECT_FALSE(ParseState(text).has_value()) << text;
}

TEST(BoardStateTest, SavedAtomicallyIntoAPrivateFolderAndLoadedBack) {
  TempFolder folder;
  const auto file = folder.path() / "state" / "zirovivizur" / "dsp-state";
  std::vector<std::string> said;
  dspsim::board::StateStore store(file, [&](const std::string& line) { said.push_back(line); });
  EXPECT_FALSE(store.load().has_value());  // none yet, and nothing to say about it
  ASSERT_TRUE(store.save(Sample()));
  ASSERT_TRUE(store.save(Sample()));  // replaces the file
  EXPECT_EQ(store.load(), Sample());
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));
  struct stat info {};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(said.empty());
}

// The state file's disk as a save reaches it: each call with the file it
// acted on ("folder" for the state's folder), and, around every write, what
// a reader opening the state file would find.
class RecordedDisk {
 public:
  explicit RecordedDisk(std::filesystem::path file) : file_(std::move(file)) {}

  std::vector<std::string> steps;
  // What a reader must find while a save runs: the state saved before.
  std::optional<SavedState> before;
  // What a reader found instead.
  std::vector<std::string> torn;

  dspsim::board::StateFileCalls Calls() {
    const auto system = dspsim::board::StateFileCalls::System();
    return {[this, system](int folder, const char* name, int flags, mode_t mode) {
              const int fd = system.open_at(folder, name, flags, mode);
              names_[fd] = name;
              steps.push_back(std::string("open ") + name + (flags & O_TRUNC ? " truncated" : ""));
              return fd;
            },
            [this, system](int fd, const void* data, std::size_t size) {
              Read();
              steps.push_back("write " + NameOf(fd));
              const ssize_t written = system.write(fd, data, size);
              Read();
              return written;
            },
            [this, system](int fd) {
              steps.push_back("fsync " + NameOf(fd));
              return system.fsync(fd);
            },
            [this, system](int folder, const char* from, const char* to) {
              steps.push_back(std::string("rename ") + from + " " + to);
              return system.rename_at(folder, from, to);
            }};
  }

 private:
  std::string NameOf(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? "folder" : names_[fd];
  }
  void Read() {
    std::ifstream in(file_);
    std::stringstream text;
    text << in.rdbuf();
    if (ParseState(text.str()) != before) torn.push_back(text.str());
  }

  std::filesystem::path file_;
  std::map<int, std::string> names_;
};

// A save never leaves the state file half written, and counts as done only
// once the new file's data and its name are on disk: written beside, flushed,
// renamed over the old one, and the folder flushed.
TEST(BoardStateTest, ASaveReachesTheDiskWholeAndInOrder) {
  TempFolder folder;
  const auto file = folder.path() / "dsp-state";
  RecordedDisk disk(file);
  std::vector<std::string> said;
  dspsim::board::StateStore store(
      file, [&](const std::string& line) { said.push_back(line); }, disk.Calls());
  ASSERT_TRUE(store.save(SavedState{}));
  disk.before = SavedState{};
  disk.steps.clear();
  ASSERT_TRUE(store.save(Sample()));
  EXPECT_EQ(disk.steps, (std::vector<std::string>{
                            "open dsp-state.new", "write dsp-state.new", "fsync dsp-state.new",
                            "rename dsp-state.new dsp-state", "fsync folder"}));
  EXPECT_EQ(disk.torn, std::vector<std::string>{});
  EXPECT_EQ(store.load(), Sample());
  EXPECT_TRUE(said.empty());
}

// The largest state a board keeps: the most devices, each of the longest
// name, is saved and read back whole.
TEST(BoardStateTest, TheMostDevicesAreSavedAndLoadedBack) {
  std::vector<DeviceSets::Kept> others;
  const auto name = [](std::size_t i) {
    return std::to_string(i) + std::string(DeviceSets::kMaxNameBytes - 4, 'n');
  };
  for (std::size_t i = 1; i < DeviceSets::kMaxDevices; ++i) {
    others.push_back({name(i), {dspsim::FilledGains(0x12345678u), i % 2 == 0, {}}});
  }
  SavedState state = Sample();
  state.devices = *DeviceSets::fromKept(name(0), others);
  TempFolder folder;
  dspsim::board::StateStore store(folder.path() / "zirovivizur" / "dsp-state",
                                  [](const std::string& line) { ADD_FAILURE() << line; });
  ASSERT_TRUE(store.save(state));
  EXPECT_EQ(store.load(), state);
}

TEST(BoardStateTest, StateFileFollowsXdgStateHome) {
  ::setenv("XDG_STATE_HOME", "/x/state", 1);
  EXPECT_EQ(dspsim::board::StateFilePath(), "/x/state/zirovivizur/dsp-state");
  ::unsetenv("XDG_STATE_HOME");
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(dspsim::board::StateFilePath(), "/home/u/.local/state/zirovivizur/dsp-state");
}

// A restored board is the board that was saved, every word of both channels
// down to the staged ones.
TEST(BoardStateTest, RestoreBringsBackTheBoardThatWasSaved) {
  BoardService before;
  std::vector<uint32_t> words(32);
  for (uint32_t n = 0; n < 32; ++n) words[n] = 0x3F000000u + n;  // a word of its own each
  before.handle(InitializeRequest("/nonexistent"));
  before.handle(PutRequest(words));
  before.handle(TransmitRequest(VX_FUNC_PROGRAM, 128));
  std::reverse(words.begin(), words.end());
  before.handle(PutRequest(words));
  for (const bool close : {false, true}) {
    if (close) before.handle(CloseRequest());
    BoardService after;
    after.restore(before.saved());
    EXPECT_EQ(after.saved(), before.saved());
    EXPECT_EQ(after.dsp().gains(), before.dsp().gains());
    EXPECT_EQ(after.dsp().staged(), before.dsp().staged());
    EXPECT_EQ(after.dsp().sessionOpen(), !close);
  }
}

// A new session (the program started again) finds the gains the board
// plays; only programming changes them.
TEST(BoardStateTest, NewSessionKeepsTheGainsTheBoardPlays) {
  BoardService board;
  board.handle(InitializeRequest("/nonexistent"));
  board.handle(PutRequest(std::vector<uint32_t>(32, 0x40000000u)));
  board.handle(TransmitRequest(VX_FUNC_PROGRAM, 128));
  const auto held = board.dsp().gains();
  board.handle(CloseRequest());
  board.handle(InitializeRequest("/elsewhere"));
  EXPECT_EQ(board.dsp().gains(), held);
  EXPECT_TRUE(board.dsp().sessionOpen());
  EXPECT_EQ(board.saved().path, "/elsewhere");
}

// The bypass plays unity gains and keeps the user's; it survives a restart
// and a new session like the gains, and with a curve per output each device
// keeps its own.
TEST(BoardStateTest, BypassPlaysUnityAndKeepsTheGains) {
  BoardService board(true);
  board.useOutput("speakers");
  const std::vector<uint32_t> words(32, 0x40000000u);
  board.handle(PutRequest(words));
  board.handle(TransmitRequest(VX_FUNC_PROGRAM, 128));
  const auto gains = board.dsp().gains();
  struct Step {
    BypassChange change;
    bool bypass;
  };
  const Step steps[] = {{BypassChange::kOn, true},      {BypassChange::kOn, true},
                        {BypassChange::kToggle, false}, {BypassChange::kToggle, true},
                        {BypassChange::kOff, false},    {BypassChange::kOn, true}};
  for (const Step& step : steps) {
    const Reply reply = board.handle(BypassRequest(step.change));
    EXPECT_EQ(reply.status.bypass, step.bypass);
    EXPECT_EQ(board.saved().bypass, step.bypass);
    EXPECT_EQ(board.playedGains(), step.bypass ? dspsim::FilledGains(dspsim::kUnityWord) : gains);
    EXPECT_EQ(board.dsp().gains(), gains);
    EXPECT_EQ(reply.status.gains, gains);
  }
  board.handle(InitializeRequest("/elsewhere"));
  EXPECT_TRUE(board.bypass());
  BoardService restarted(true);
  restarted.restore(*ParseState(dspsim::board::FormatState(board.saved())));
  EXPECT_TRUE(restarted.bypass());
  EXPECT_EQ(restarted.playedGains(), dspsim::FilledGains(dspsim::kUnityWord));

  // Headphones, new: the bypass in use is theirs too; turned off there, the
  // speakers still have theirs on.
  restarted.useOutput("speakers");
  restarted.useOutput("headphones");
  EXPECT_TRUE(restarted.bypass());
  restarted.handle(BypassRequest(BypassChange::kOff));
  restarted.useOutput("speakers");
  EXPECT_TRUE(restarted.bypass());
  restarted.useOutput("headphones");
  EXPECT_FALSE(restarted.bypass());
}

// A matched bypass plays unity gains at the level the engine measured, as
// long as the bypass it came with lasts; a plain bypass, a toggle and a
// restart play plain.
TEST(BoardStateTest, AMatchedBypassLastsAsLongAsItsBypass) {
  BoardService board;
  board.handle(SetGainsRequest({{4, dspsim::GainWordFromDb(6)}}));
  board.handle(PreampRequest({PreampMode::kAuto, 0}));
  using Mode = dspsim::OutputPreamp::Mode;
  struct Step {
    Request request;
    bool bypass, matched;
    Mode played;
  };
  const Step steps[] = {
      {BypassRequest(BypassChange::kOn, true), true, true, Mode::matched},
      {BypassRequest(BypassChange::kOn), true, false, Mode::off},
      {BypassRequest(BypassChange::kToggle, true), false, false, Mode::automatic},
      {BypassRequest(BypassChange::kToggle, true), true, true, Mode::matched},
      {PhaseRequest(true), true, true, Mode::matched},
      {BypassRequest(BypassChange::kToggle), false, false, Mode::automatic},
      {BypassRequest(BypassChange::kOff, true), false, false, Mode::automatic},
      {BypassRequest(BypassChange::kOn, true), true, true, Mode::matched},
  };
  for (const Step& step : steps) {
    const Reply reply = board.handle(step.request);
    EXPECT_EQ(reply.status.bypass, step.bypass);
    EXPECT_EQ(reply.status.bypass_matched, step.matched);
    EXPECT_EQ(board.playedPreamp().mode, step.played);
    EXPECT_EQ(board.playedGains(),
              step.bypass ? dspsim::FilledGains(dspsim::kUnityWord) : board.dsp().gains());
  }
  BoardService restarted;
  restarted.restore(*ParseState(dspsim::board::FormatState(board.saved())));
  EXPECT_TRUE(restarted.bypass());
  EXPECT_FALSE(restarted.bypassMatched());
  EXPECT_EQ(restarted.playedPreamp().mode, Mode::off);
}

// The preamp is off until asked for; what the status says it plays at
// follows the gains when automatic and is none while bypassed. It survives a
// restart like the bypass, and with a curve per output each device keeps its
// own.
TEST(BoardStateTest, ThePreampIsKeptLikeTheBypass) {
  BoardService board(true);
  board.useOutput("speakers");
  EXPECT_EQ(board.handle(StatusRequest()).status.preamp, Preamp{});
  board.handle(SetGainsRequest({{4, dspsim::GainWordFromDb(12)}}));
  struct Step {
    Request request;
    Preamp preamp;
    int32_t now_centi_db;
  };
  const Preamp automatic{PreampMode::kAuto, 0};
  const Step steps[] = {
      {PreampRequest({PreampMode::kFixed, -600}), {PreampMode::kFixed, -600}, -600},
      {PreampRequest(automatic), automatic, -1200},
      {SetGainsRequest({{20, dspsim::GainWordFromDb(15)}}), automatic, -1500},
      {BypassRequest(BypassChange::kOn), automatic, 0},
      {BypassRequest(BypassChange::kOff), automatic, -1500},
      {PreampRequest({}), {}, 0},
      {PreampRequest(automatic), automatic, -1500},
  };
  for (const Step& step : steps) {
    const Reply reply = board.handle(step.request);
    EXPECT_EQ(reply.status.preamp, step.preamp);
    EXPECT_EQ(reply.status.preamp_now_centi_db, step.now_centi_db);
    EXPECT_EQ(board.saved().preamp, step.preamp);
  }
  BoardService restarted(true);
  restarted.restore(*ParseState(dspsim::board::FormatState(board.saved())));
  EXPECT_EQ(restarted.preamp(), automatic);
  EXPECT_EQ(restarted.playedPreamp().mode, dspsim::OutputPreamp::Mode::automatic);

  // Headphones, new, take the preamp in use; changed there, the speakers
  // keep theirs.
  restarted.useOutput("speakers");
  restarted.useOutput("headphones");
  EXPECT_EQ(restarted.preamp(), automatic);
  restarted.handle(PreampRequest({PreampMode::kFixed, -300}));
  restarted.useOutput("speakers");
  EXPECT_EQ(restarted.preamp(), automatic);
  restarted.useOutput("headphones");
  EXPECT_EQ(restarted.preamp(), (Preamp{PreampMode::kFixed, -300}));
  EXPECT_EQ(restarted.playedPreamp(),
            (dspsim::OutputPreamp{dspsim::OutputPreamp::Mode::fixed, -3.0}));
}

// `set` changes the bands it names and nothing else: the other gains and
// the words the program staged stay.
TEST(BoardStateTest, SetGainsChangesOnlyTheNamedBands) {
  BoardService board(false, dspsim::PhaseMode::minimum);
  board.handle(PutRequest(std::vector<uint32_t>(32, 0x40000000u)));
  board.handle(TransmitRequest(VX_FUNC_PROGRAM, 128));
  board.handle(PutRequest({0x41200000u, 0x41200000u}));
  const auto staged = board.dsp().staged();
  const Reply reply = board.handle(SetGainsRequest({{2, 0x40800000u}, {24, 0}}));
  auto expected = dspsim::FilledGains(0x40000000u);
  expected[2] = 0x40800000u;
  expected[24] = 0;
  EXPECT_EQ(board.dsp().gains(), expected);
  EXPECT_EQ(board.dsp().staged(), staged);
  EXPECT_EQ(reply.status.gains, expected);
  EXPECT_TRUE(reply.status.minimum_phase);
  EXPECT_FALSE(board.handle(PhaseRequest(false)).status.minimum_phase);
  EXPECT_EQ(board.phase(), dspsim::PhaseMode::linear);
}

}  // namespace
