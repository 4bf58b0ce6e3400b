// The library with and without a board behind its socket.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "dsp/rudevoved.h"
#include "tests/dspsim/board_fixture.h"

namespace {

// Gains are passed as the bits of 32-bit IEEE 754 floats: this is 1.0, and 0x40000000 below is
// 2.0.
constexpr uint32_t kUnity = 0x3F800000u;
constexpr uint32_t kTwo = 0x40000000u;

class BoardForwardingTest : public ::testing::Test {
 protected:
  // The variable must be set before VX_Initialize, which is where the library looks for a board.
  void SetUp() override { ::setenv("RUDEVOVED_SOCKET", socket_path_.c_str(), 1); }
  void TearDown() override { VX_Close(); }

  static void Initialize() {
    // The path is length-prefixed: the first byte, 12, counts the characters of /nonexistent.
    const uint8_t path[] = {12, '/', 'n', 'o', 'n', 'e', 'x', 'i', 's', 't', 'e', 'n', 't'};
    VX_Initialize(path);
  }

  // Stages the words first, then programs them; 128 is the byte count of 32 four-byte words, so
  // the vector must hold at least 32.
  static void Program(std::vector<uint32_t> words) {
    VX_PutIntArray(reinterpret_cast<const int32_t*>(words.data()), 32);
    VX_DSPFuncTx(VX_FUNC_PROGRAM, 128);
  }

  static std::vector<uint32_t> ReadGains() {
    EXPECT_EQ(VX_DSPFuncRx(VX_FUNC_READ_GAINS), 128);
    // Two words more than the 32 gains are asked for, and the filler shows up any word the library
    // leaves unwritten: Padded expects zeros there.
    std::vector<uint32_t> words(34, 0xDEADBEEFu);
    VX_GetIntArray(reinterpret_cast<int32_t*>(words.data()), 34);
    return words;
  }

  // Declared before the socket path, whose initializer reads it; members are initialized in
  // declaration order.
  TempFolder folder_;
  std::string socket_path_ = (folder_.path() / "zirovivizur" / "dsp.socket").string();
};

std::vector<uint32_t> GainsWithRightBand5(uint32_t word) {
  std::vector<uint32_t> words(32, kUnity);
  words[4] = word;
  return words;
}

std::vector<uint32_t> Padded(std::vector<uint32_t> words) {
  words.resize(34, 0);
  return words;
}

TEST_F(BoardForwardingTest, WithoutABoardTheLibraryRunsInProcess) {
  Initialize();
  EXPECT_STREQ(VX_DLLVer(), "RUDEVOVED software DSP 1.0.0 (in-process)");
  Program(GainsWithRightBand5(kTwo));
  EXPECT_EQ(ReadGains(), Padded(GainsWithRightBand5(kTwo)));
}

TEST_F(BoardForwardingTest, WithABoardEveryOperationGoesToIt) {
  RunningBoard board(socket_path_);
  Initialize();
  EXPECT_STREQ(VX_DLLVer(), "RUDEVOVED software DSP 1.0.0 (board service)");
  EXPECT_TRUE(board.Saved().session_open);
  EXPECT_EQ(board.Saved().path, "/nonexistent");
  Program(GainsWithRightBand5(kTwo));
  EXPECT_EQ(board.Saved().gains[4], kTwo);
  EXPECT_EQ(ReadGains(), Padded(GainsWithRightBand5(kTwo)));
  EXPECT_EQ(VX_DSPFuncRx(VX_FUNC_READ_TRANSFER), 256);
  VX_Close();
  EXPECT_FALSE(board.Saved().session_open);
  EXPECT_EQ(board.Saved().gains[4], kTwo);  // the board keeps its gains
}

// The board goes away mid-session: no call hangs, the library carries on
// from what it last knew, and finds the board again at VX_Initialize.
TEST_F(BoardForwardingTest, ABoardThatGoesAwayLeavesTheLibraryInProcess) {
  RunningBoard board(socket_path_);
  Initialize();
  Program(GainsWithRightBand5(kTwo));
  ASSERT_EQ(VX_DSPFuncRx(VX_FUNC_READ_GAINS), 128);  // reply block on the board
  board.Stop();

  const auto start = std::chrono::steady_clock::now();
  std::vector<uint32_t> words(34, 0xDEADBEEFu);
  // The reply block was made on the board, which is now stopped, so these gains must come from
  // what the library kept itself.
  VX_GetIntArray(reinterpret_cast<int32_t*>(words.data()), 34);
  EXPECT_EQ(words, Padded(GainsWithRightBand5(kTwo)));
  EXPECT_STREQ(VX_DLLVer(), "RUDEVOVED software DSP 1.0.0 (in-process)");
  Program(GainsWithRightBand5(kUnity));
  EXPECT_EQ(ReadGains(), Padded(GainsWithRightBand5(kUnity)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

  board.Start();
  // A board that is back is not picked up by just any call: the version stays in-process until
  // VX_Initialize runs again.
  EXPECT_STREQ(VX_DLLVer(), "RUDEVOVED software DSP 1.0.0 (in-process)");
  Initialize();
  EXPECT_STREQ(VX_DLLVer(), "RUDEVOVED software DSP 1.0.0 (board service)");
}

}  // namespace
