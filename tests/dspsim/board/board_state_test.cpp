#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "dsp/rudevoved.h"
#include "dspsim/board/board_service.h"
#include "dspsim/board/board_state_file.h"
#include "tests/dspsim/board/board_fixture.h"

namespace {

using namespace dspsim::board;  // NOLINT: the protocol's names throughout

using dspsim::board::BoardService;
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
  return state;
}

TEST(BoardStateTest, TextRoundTripsEveryField) {
  for (SavedState state : {SavedState{}, Sample()}) {
    EXPECT_EQ(ParseState(dspsim::board::FormatState(state)), state);
  }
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
  };
  for (const std::string& text : cases) EXPECT_FALSE(ParseState(text).has_value()) << text;
}

TEST(BoardStateTest, SavedAtomicallyIntoAPrivateFolderAndLoadedBack) {
  TempFolder folder;
  const auto file = folder.path() / "state" / "zirovivizur" / "dsp-state";
  std::vector<std::string> said;
  dspsim::board::StateStore store(file, [&](const std::string& line) { said.push_back(line); });
  EXPECT_FALSE(store.Load().has_value());  // none yet, and nothing to say about it
  ASSERT_TRUE(store.Save(Sample()));
  ASSERT_TRUE(store.Save(Sample()));  // replaces the file
  EXPECT_EQ(store.Load(), Sample());
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));
  struct stat info {};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(said.empty());
}

TEST(BoardStateTest, StateFileFollowsXdgStateHome) {
  ::setenv("XDG_STATE_HOME", "/x/state", 1);
  EXPECT_EQ(dspsim::board::StateFilePath(), "/x/state/zirovivizur/dsp-state");
  ::unsetenv("XDG_STATE_HOME");
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(dspsim::board::StateFilePath(), "/home/u/.local/state/zirovivizur/dsp-state");
}

// A restored board is the board that was saved, down to the staged words.
TEST(BoardStateTest, RestoreBringsBackTheBoardThatWasSaved) {
  BoardService before;
  std::vector<uint32_t> words(32, 0x3F000000u);
  before.Handle(InitializeRequest("/nonexistent"));
  before.Handle(PutRequest(words));
  before.Handle(TransmitRequest(VX_FUNC_PROGRAM, 64));
  before.Handle(PutRequest({0x41200000u}));
  for (const bool close : {false, true}) {
    if (close) before.Handle(CloseRequest());
    BoardService after;
    after.Restore(before.Saved());
    EXPECT_EQ(after.Saved(), before.Saved());
    EXPECT_EQ(after.dsp().gains(), before.dsp().gains());
    EXPECT_EQ(after.dsp().staged(), before.dsp().staged());
    EXPECT_EQ(after.dsp().session_open(), !close);
  }
}

// A new session (the program started again) finds the gains the board
// plays; only programming changes them.
TEST(BoardStateTest, NewSessionKeepsTheGainsTheBoardPlays) {
  BoardService board;
  board.Handle(InitializeRequest("/nonexistent"));
  board.Handle(PutRequest(std::vector<uint32_t>(32, 0x40000000u)));
  board.Handle(TransmitRequest(VX_FUNC_PROGRAM, 128));
  const auto held = board.dsp().gains();
  board.Handle(CloseRequest());
  board.Handle(InitializeRequest("/elsewhere"));
  EXPECT_EQ(board.dsp().gains(), held);
  EXPECT_TRUE(board.dsp().session_open());
  EXPECT_EQ(board.Saved().path, "/elsewhere");
}

}  // namespace
