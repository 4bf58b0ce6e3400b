// The board program itself, zirovivizur-dsp, against clients that do their
// worst: it stops on SIGTERM whatever they do, and a thousand idle ones under
// the usual descriptor limit neither keep it busy nor shut out another. A
// disk that does not finish writing and a log that nobody reads do not stop
// its answers either. Without PipeWire (its runtime folder here has none) it
// serves the library just the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dspsim/board/board_state_file.h"
#include "dspsim/protocol/board_protocol.h"
#include "dspsim/protocol/board_socket.h"
#include "tests/dspsim/board/board_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace dspsim::board;  // NOLINT: the protocol's names throughout
using Clock = std::chrono::steady_clock;

// Processor time (user and system, in clock ticks) a process has used.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);
  }
  return ticks;
}

bool Answers(const std::string& socket) {
  auto client = BoardConnection::open(socket);
  if (!client) return false;
  const auto reply = client->call(VersionRequest());
  return reply && reply->text == kBoardVersionText;
}

class BoardProcessTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const int fd : clients_) ::close(fd);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Starts the board with at most `descriptors` open files, the variables
  // `environment` (NAME=VALUE) added and, when given, its standard error on
  // `log`; waits for its socket.
  void start(rlim_t descriptors, const std::vector<std::string>& environment = {}, int log = -1) {
    fs::create_directories(folder_.path() / "runtime");
    pid_ = ::fork();
    if (pid_ == 0) {
      const rlimit limit{descriptors, descriptors};
      ::setrlimit(RLIMIT_NOFILE, &limit);
      for (const std::string& variable : environment) ::putenv(::strdup(variable.c_str()));
      if (log >= 0) ::dup2(log, STDERR_FILENO);
      ::setenv("RUDEVOVED_SOCKET", socket_.c_str(), 1);
      ::setenv("XDG_RUNTIME_DIR", (folder_.path() / "runtime").c_str(), 1);
      ::setenv("XDG_STATE_HOME", (folder_.path() / "state").c_str(), 1);
      ::unsetenv("PIPEWIRE_REMOTE");
      ::unsetenv("PIPEWIRE_RUNTIME_DIR");
      ::execl(ZV_BOARD_PROGRAM, ZV_BOARD_PROGRAM, "--keep-default", nullptr);
      ::_exit(127);
    }
    for (int i = 0; i < 500 && !Answers(socket_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(Answers(socket_)) << "the board did not start";
  }

  // Sends SIGTERM; the time the board took to end, or nullopt when it did not
  // within `bound`.
  std::optional<Clock::duration> Terminate(Clock::duration bound, int& status) {
    ::kill(pid_, SIGTERM);
    return WaitForEnd(bound, status);
  }
  std::optional<Clock::duration> WaitForEnd(Clock::duration bound, int& status) {
    const auto start = Clock::now();
    while (Clock::now() - start < bound) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return Clock::now() - start;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

  fs::path StateFile() const { return folder_.path() / "state" / "zirovivizur" / "dsp-state"; }

  TempFolder folder_;
  std::string socket_ = (folder_.path() / "zirovivizur" / "dsp.socket").string();
  pid_t pid_ = -1;
  std::vector<int> clients_;
};

TEST_F(BoardProcessTest, StopsOnSigtermWhateverItsClientsDo) {
  start(1024);
  // One names a FIFO as its data file, one sends half a request, one sends
  // requests as fast as it can and never reads a reply.
  const auto fifo = folder_.path() / "stimulus.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto naming = BoardConnection::open(socket_);
  ASSERT_NE(naming, nullptr);
  EXPECT_TRUE(naming->call(InitializeRequest(fifo.string())));
  const int half = ConnectClient(socket_, SOCK_NONBLOCK);
  ASSERT_GE(half, 0);
  clients_.push_back(half);
  const auto request = EncodeRequest(TransmitRequest(101, 0));
  ASSERT_EQ(::send(half, request.data(), 14, MSG_NOSIGNAL), 14);
  const int flood = ConnectClient(socket_, SOCK_NONBLOCK);
  ASSERT_GE(flood, 0);
  clients_.push_back(flood);
  const auto version = EncodeRequest(VersionRequest());
  for (int i = 0; i < 100000; ++i) {
    if (::send(flood, version.data(), version.size(), MSG_NOSIGNAL | MSG_DONTWAIT) <= 0) break;
  }

  int status = 0;
  // The board stops well within a second; the bound only tells a hang.
  const auto took = Terminate(std::chrono::seconds(5), status);
  ASSERT_TRUE(took.has_value()) << "the board did not stop on SIGTERM";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::cout << "stopped in " << std::chrono::duration_cast<std::chrono::milliseconds>(*took).count()
            << " ms\n";
}

// More idle clients than the board has descriptors (1024; without PipeWire
// it needs only a few of its own, so 1100 make sure the table fills up).
TEST_F(BoardProcessTest, MoreIdleClientsThanDescriptorsCostNothingAndShutOutNoOne) {
  constexpr std::size_t kClients = 1100;
  rlimit own{};
  ::getrlimit(RLIMIT_NOFILE, &own);
  if (own.rlim_max < kClients + 100) GTEST_SKIP() << "needs room for the client descriptors here";
  own.rlim_cur = own.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &own);
  start(1024);
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  while (clients_.size() < kClients && Clock::now() < deadline) {
    const int fd = ConnectClient(socket_, SOCK_NONBLOCK);
    if (fd >= 0) {
      clients_.push_back(fd);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the queue is full
    }
  }
  EXPECT_EQ(clients_.size(), kClients) << "the board stopped taking clients";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // all taken in
  const long before = CpuTicks(pid_);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long used = CpuTicks(pid_) - before;
  // Idle, the board wakes twice a second; a spinning one takes every tick
  // (about 200). The bound is generous for a loaded machine.
  EXPECT_LT(used, 10) << "ticks of processor time in two seconds";
  std::cout << used << " ticks in 2 s\n";
  EXPECT_TRUE(Answers(socket_));
}

// Every change of the state is answered while the disk has not finished
// writing the first (its fsync held); a SIGTERM meanwhile ends the board
// once the disk lets it, with the last move's state on disk.
TEST_F(BoardProcessTest, AnswersWhileTheDiskIsHeldAndStopsWithTheLastStateOnDisk) {
  const fs::path gate = folder_.path() / "disk-held";
  std::ofstream(gate).put('1');
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  // The preloaded disk comes before the sanitizer's runtime.
  start(1024, {"LD_PRELOAD=" ZV_SLOW_FSYNC, "ZV_FSYNC_GATE=" + gate.string(),
               std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") +
                   ":verify_asan_link_order=0"});
  auto client = BoardConnection::open(socket_);
  ASSERT_NE(client, nullptr);
  constexpr uint32_t kMoves = 20;
  const auto word = [](uint32_t move) { return 0x40000000u + move; };
  for (uint32_t move = 0; move < kMoves; ++move) {
    ASSERT_TRUE(client->call(SetGainsRequest({{0, word(move)}})))
        << "move " << move << " was not answered while the disk was held";
    if (move > 0) continue;
    for (int i = 0; i < 500 && !fs::exists(gate.string() + ".held"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(gate.string() + ".held")) << "the first move's state was never written";
  }

  ::kill(pid_, SIGTERM);
  fs::remove(gate);
  int status = 0;
  ASSERT_TRUE(WaitForEnd(std::chrono::seconds(10), status).has_value())
      << "the board did not stop on SIGTERM";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream file(StateFile());
  const auto saved = ParseState({std::istreambuf_iterator<char>(file), {}});
  ASSERT_TRUE(saved.has_value()) << "no whole state file";
  EXPECT_EQ(saved->gains[0], word(kMoves - 1));
}

// With its standard error a pipe whose reader has stopped, the board
// answers on, far beyond what the pipe holds, and stops on SIGTERM. What
// reached the pipe is whole lines.
TEST_F(BoardProcessTest, ALogNobodyReadsHoldsUpNoAnswer) {
  int log[2];
  ASSERT_EQ(::pipe2(log, O_CLOEXEC), 0);
  start(1024, {}, log[1]);
  ::close(log[1]);
  auto client = BoardConnection::open(socket_);
  ASSERT_NE(client, nullptr);
  // Each says "bypass on" or "bypass off": three times what a pipe holds.
  for (int i = 0; i < 8000; ++i) {
    ASSERT_TRUE(client->call(BypassRequest(BypassChange::kToggle))) << "toggle " << i;
  }
  int status = 0;
  ASSERT_TRUE(Terminate(std::chrono::seconds(10), status).has_value())
      << "the board did not stop on SIGTERM";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(log[0], chunk, sizeof chunk)) > 0;) text.append(chunk, n);
  ::close(log[0]);
  EXPECT_TRUE(text.starts_with("zirovivizur-dsp: ")) << text.substr(0, 200);
  EXPECT_TRUE(text.ends_with("zirovivizur-dsp: bypass on\n") ||
              text.ends_with("zirovivizur-dsp: bypass off\n"))
      << text.substr(text.size() - std::min<std::size_t>(text.size(), 200));
}

// PipeWire's own messages (here the ones PIPEWIRE_DEBUG=3 adds, as it looks
// for a server) go through the board's log too, once the board has one.
TEST_F(BoardProcessTest, PipeWiresOwnLinesGoThroughTheBoardsLog) {
  int log[2];
  ASSERT_EQ(::pipe2(log, O_CLOEXEC), 0);
  start(1024, {"PIPEWIRE_DEBUG=3"}, log[1]);
  ::close(log[1]);
  int status = 0;
  ASSERT_TRUE(Terminate(std::chrono::seconds(10), status).has_value());
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(log[0], chunk, sizeof chunk)) > 0;) text.append(chunk, n);
  ::close(log[0]);
  std::istringstream lines(text);
  bool logging = false;
  int from_pipewire = 0;
  for (std::string line; std::getline(lines, line);) {
    logging = logging || line.starts_with("zirovivizur-dsp: ");
    if (logging) {
      EXPECT_TRUE(line.starts_with("zirovivizur-dsp: ")) << line;
    }
    if (line.starts_with("zirovivizur-dsp: PipeWire: ")) ++from_pipewire;
  }
  EXPECT_GT(from_pipewire, 0) << text;
}

}  // namespace

namespace {

// A watcher waits as long as nothing changes and hears of a bypass made by
// another client; a watch of an older state is answered at once. Without
// PipeWire the board says it has no sound server.
TEST_F(BoardProcessTest, AWatcherHearsOfAChangeMadeByAnotherClient) {
  start(1024);
  auto watcher = BoardConnection::open(socket_);
  ASSERT_NE(watcher, nullptr);
  const auto first = watcher->call(WatchRequest(0));
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->path.sound_server);
  EXPECT_FALSE(first->path.bypass);
  std::optional<Reply> second;
  std::thread waiting([&] {
    watcher->setTimeout(std::chrono::seconds(60));
    second = watcher->call(WatchRequest(first->path.generation));
  });
  // Asked meanwhile, the board answers others and tells the same state.
  auto other = BoardConnection::open(socket_);
  ASSERT_NE(other, nullptr);
  const auto status = other->call(PathStatusRequest());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->path, first->path);
  ASSERT_TRUE(other->call(BypassRequest(BypassChange::kOn)));
  waiting.join();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->path.bypass);
  EXPECT_NE(second->path.generation, first->path.generation);
  const auto again = other->call(WatchRequest(first->path.generation));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->path, second->path);
}

}  // namespace
