// The library with and without a board behind its socket.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dsp/rudevoved.h"
#include "dspsim/protocol/board_socket.h"
#include "tests/dspsim/board/board_fixture.h"

namespace {

constexpr uint32_t kUnity = 0x3F800000u;
constexpr uint32_t kTwo = 0x40000000u;
constexpr uint32_t kFour = 0x40800000u;

class BoardForwardingTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("RUDEVOVED_SOCKET", socket_path_.c_str(), 1); }
  void TearDown() override { VX_Close(); }

  static void initialize() {
    const uint8_t path[] = {12, '/', 'n', 'o', 'n', 'e', 'x', 'i', 's', 't', 'e', 'n', 't'};
    VX_Initialize(path);
  }

  static void program(std::vector<uint32_t> words) {
    VX_PutIntArray(reinterpret_cast<const int32_t*>(words.data()), 32);
    VX_DSPFuncTx(VX_FUNC_PROGRAM, 128);
  }

  static std::vector<uint32_t> ReadGains() {
    EXPECT_EQ(VX_DSPFuncRx(VX_FUNC_READ_GAINS), 128);
    std::vector<uint32_t> words(34, 0xDEADBEEFu);
    VX_GetIntArray(reinterpret_cast<int32_t*>(words.data()), 34);
    return words;
  }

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
  initialize();
  EXPECT_STREQ(VX_DLLVer(), "RUDEVOVED software DSP 1.0.0 (in-process)");
  program(GainsWithRightBand5(kTwo));
  EXPECT_EQ(ReadGains(), Padded(GainsWithRightBand5(kTwo)));
}

TEST_F(BoardForwardingTest, WithABoardEveryOperationGoesToIt) {
  RunningBoard board(socket_path_);
  initialize();
  EXPECT_STREQ(VX_DLLVer(), "RUDEVOVED software DSP 1.0.0 (board service)");
  EXPECT_TRUE(board.saved().session_open);
  EXPECT_EQ(board.saved().path, "/nonexistent");
  program(GainsWithRightBand5(kTwo));
  EXPECT_EQ(board.saved().gains[4], kTwo);
  EXPECT_EQ(ReadGains(), Padded(GainsWithRightBand5(kTwo)));
  EXPECT_EQ(VX_DSPFuncRx(VX_FUNC_READ_TRANSFER), 256);
  VX_Close();
  EXPECT_FALSE(board.saved().session_open);
  EXPECT_EQ(board.saved().gains[4], kTwo);  // the board keeps its gains
}

// The board goes away mid-session: no call hangs, the library carries on
// from what it last knew.
TEST_F(BoardForwardingTest, ABoardThatGoesAwayLeavesTheLibraryInProcess) {
  RunningBoard board(socket_path_);
  initialize();
  program(GainsWithRightBand5(kTwo));
  ASSERT_EQ(VX_DSPFuncRx(VX_FUNC_READ_GAINS), 128);  // reply block on the board
  board.stop();

  const auto start = std::chrono::steady_clock::now();
  std::vector<uint32_t> words(34, 0xDEADBEEFu);
  VX_GetIntArray(reinterpret_cast<int32_t*>(words.data()), 34);
  EXPECT_EQ(words, Padded(GainsWithRightBand5(kTwo)));
  EXPECT_STREQ(VX_DLLVer(), "RUDEVOVED software DSP 1.0.0 (in-process)");
  program(GainsWithRightBand5(kUnity));
  EXPECT_EQ(ReadGains(), Padded(GainsWithRightBand5(kUnity)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// The board reads the data file this process reads, whatever its own
// working folder.
TEST_F(BoardForwardingTest, TheBoardIsGivenTheDataFileAsAnAbsolutePath) {
  RunningBoard board(socket_path_);
  const uint8_t path[] = {8, 'd', 'a', 't', 'a', '.', 'O', 'U', 'T'};
  VX_Initialize(path);
  EXPECT_EQ(board.saved().path, (std::filesystem::current_path() / "data.OUT").string());
}

// Longer than the library rests between two looks for its board.
void OutwaitTheRest() { std::this_thread::sleep_for(std::chrono::milliseconds(1200)); }

// The board restarted while the program runs (without the state the program
// set meanwhile): the library finds it and programs it with that state
// before anything else, then forwards as before.
TEST_F(BoardForwardingTest, ABoardStartedAgainIsProgrammedWithTheProgramsState) {
  auto board = std::make_unique<RunningBoard>(socket_path_);
  initialize();
  program(GainsWithRightBand5(kTwo));
  board.reset();  // killed

  std::vector<uint32_t> first_move = GainsWithRightBand5(kTwo);
  first_move[20] = kFour;  // left band 5
  program(first_move);
  const std::vector<uint32_t> staged = {0x3F000000u, 0x3E800000u};
  VX_PutIntArray(reinterpret_cast<const int32_t*>(staged.data()), 2);

  board = std::make_unique<RunningBoard>(socket_path_);  // started again, at unity
  OutwaitTheRest();
  EXPECT_STREQ(VX_DLLVer(), "RUDEVOVED software DSP 1.0.0 (board service)");
  const auto saved = board->saved();
  EXPECT_TRUE(saved.session_open);
  EXPECT_EQ(saved.path, "/nonexistent");
  EXPECT_EQ(std::vector<uint32_t>(saved.gains.begin(), saved.gains.end()), first_move);
  EXPECT_EQ(saved.staged[0], staged[0]);
  EXPECT_EQ(saved.staged[1], staged[1]);
  EXPECT_EQ(saved.staged[2], first_move[2]);

  std::vector<uint32_t> second_move = first_move;
  second_move[0] = kTwo;
  program(second_move);
  const auto gains = board->saved().gains;
  EXPECT_EQ(std::vector<uint32_t>(gains.begin(), gains.end()), second_move);
}

// A board stopped for 3 s (as by SIGSTOP) costs one wait; once it goes on,
// the next moves reach it.
TEST_F(BoardForwardingTest, ABoardThatStallsAndGoesOnGetsTheNextMoves) {
  RunningBoard board(socket_path_);
  initialize();
  const auto paused = std::chrono::steady_clock::now();
  board.Pause();
  program(GainsWithRightBand5(kTwo));  // waits for the board once, then in-process
  std::this_thread::sleep_until(paused + std::chrono::seconds(3));
  board.Resume();
  OutwaitTheRest();
  program(GainsWithRightBand5(kFour));
  EXPECT_EQ(board.saved().gains[4], kFour);
  EXPECT_STREQ(VX_DLLVer(), "RUDEVOVED software DSP 1.0.0 (board service)");
  EXPECT_EQ(ReadGains(), Padded(GainsWithRightBand5(kFour)));
}

// Stopped a little longer than the library waits: the move made meanwhile
// goes on in-process, and the very next call, made as soon as the board goes
// on, reaches it, and with it that move.
TEST_F(BoardForwardingTest, ABoardStoppedJustLongerThanTheWaitGetsTheVeryNextCall) {
  RunningBoard board(socket_path_);
  initialize();
  const auto paused = std::chrono::steady_clock::now();
  board.Pause();
  // The board's thread may be in the middle of a round of its loop, which it
  // finishes, answering what comes meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto words = GainsWithRightBand5(kTwo);
  VX_PutIntArray(reinterpret_cast<const int32_t*>(words.data()), 32);  // waits, then in-process
  std::this_thread::sleep_until(paused + std::chrono::milliseconds(2300));
  board.Resume();
  VX_DSPFuncTx(VX_FUNC_PROGRAM, 128);
  EXPECT_EQ(board.saved().gains[4], kTwo);
  EXPECT_STREQ(VX_DLLVer(), "RUDEVOVED software DSP 1.0.0 (board service)");
}

// Something that takes connections at the socket and never answers, whether
// it leaves them in its queue or accepts them: one wait, no longer than the
// reply time, then the calls go on in-process at their own pace.
TEST_F(BoardForwardingTest, ASocketThatNeverAnswersCostsOneWait) {
  std::filesystem::create_directory(folder_.path() / "zirovivizur");
  for (const bool accepts : {false, true}) {
    SCOPED_TRACE(accepts ? "accepts" : "leaves them queued");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path_.c_str(), sizeof address.sun_path - 1);
    ::unlink(socket_path_.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 64), 0);
    std::vector<int> held;
    std::thread acceptor;
    if (accepts) {
      acceptor = std::thread([&] {
        for (int fd; (fd = ::accept(listener, nullptr, nullptr)) >= 0;) held.push_back(fd);
      });
    }

    const auto waited = std::chrono::steady_clock::now();
    initialize();  // the one wait
    EXPECT_LT(std::chrono::steady_clock::now() - waited,
              dspsim::board::kReplyTimeout + std::chrono::seconds(1));
    for (const int round : {1, 2}) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < 10; ++i) program(GainsWithRightBand5(i % 2 ? kTwo : kFour));
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
          << "20 calls, round " << round;
      EXPECT_STREQ(VX_DLLVer(), "RUDEVOVED software DSP 1.0.0 (in-process)");
      OutwaitTheRest();  // the second round looks for the board once more
    }
    EXPECT_EQ(ReadGains(), Padded(GainsWithRightBand5(kTwo)));
    VX_Close();
    ::shutdown(listener, SHUT_RDWR);  // ends the acceptor's wait
    if (acceptor.joinable()) acceptor.join();
    EXPECT_EQ(held.empty(), !accepts);
    for (const int fd : held) ::close(fd);
    ::close(listener);
  }
}

}  // namespace
