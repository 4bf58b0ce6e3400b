// The board's socket: who may connect, and what a bad message costs.
#include "dspsim/board/board_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/rudevoved.h"
#include "dspsim/protocol/board_socket.h"
#include "tests/dspsim/board/board_fixture.h"

namespace {

using namespace dspsim::board;  // NOLINT: the protocol's names throughout

using dspsim::board::BoardConnection;
using dspsim::board::EncodeRequest;
using dspsim::board::Operation;
using dspsim::board::Request;

class BoardServerTest : public ::testing::Test {
 protected:
  std::string SocketPath() const {
    return (folder_.path() / "zirovivizur" / "dsp.socket").string();
  }

  TempFolder folder_;
};

// True when the board closed `fd` within two seconds (no reply came first).
// A board that closes a connection with a request still unread in it resets
// the connection instead of ending it: both count as closed.
bool ClosedByBoard(int fd) {
  pollfd entry{fd, POLLIN, 0};
  if (::poll(&entry, 1, 2000) != 1) return false;
  char byte;
  const ssize_t received = ::recv(fd, &byte, 1, 0);
  return received == 0 || (received < 0 && errno == ECONNRESET);
}

bool Answers(BoardConnection& client) {
  const auto reply = client.call(VersionRequest());
  return reply && reply->text == dspsim::board::kBoardVersionText;
}

TEST_F(BoardServerTest, FolderAndSocketAreTheUsersAlone) {
  RunningBoard board(SocketPath());
  struct stat folder {
  }, socket{};
  ASSERT_EQ(::stat((folder_.path() / "zirovivizur").c_str(), &folder), 0);
  ASSERT_EQ(::lstat(SocketPath().c_str(), &socket), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_TRUE(S_ISSOCK(socket.st_mode));
  EXPECT_EQ(socket.st_mode & 0777, 0600u);
}

TEST_F(BoardServerTest, ASecondBoardOnTheSameSocketIsRefusedAndTheSocketGoesWithTheBoard) {
  {
    RunningBoard board(SocketPath());
    std::string error;
    EXPECT_EQ(dspsim::board::BoardServer::listen(SocketPath(), error), nullptr);
    EXPECT_NE(error.find("already answers"), std::string::npos) << error;
  }
  EXPECT_FALSE(std::filesystem::exists(SocketPath()));
}

TEST_F(BoardServerTest, AFolderOfSomeoneElseIsRefused) {
  const auto folder = folder_.path() / "zirovivizur";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  if (::getuid() == 0) {
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  } else {
    GTEST_SKIP() << "needs root to give the folder to another user";
  }
  std::string error;
  EXPECT_EQ(dspsim::board::BoardServer::listen(SocketPath(), error), nullptr);
  EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
}

TEST_F(BoardServerTest, RunsTheOperationsOnTheBoardsDsp) {
  RunningBoard board(SocketPath());
  auto client = BoardConnection::open(SocketPath());
  ASSERT_NE(client, nullptr);
  std::vector<uint32_t> words(32, 0x3F800000u);
  words[4] = 0x40000000u;  // right band 5: 2.0
  ASSERT_TRUE(client->call(InitializeRequest("/nonexistent")));
  ASSERT_TRUE(client->call(PutRequest(words)));
  ASSERT_TRUE(client->call(TransmitRequest(VX_FUNC_PROGRAM, 128)));
  EXPECT_EQ(board.saved().gains[4], 0x40000000u);

  const auto size = client->call(ReceiveRequest(VX_FUNC_READ_GAINS));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->size, 128);
  const auto got = client->call(GetRequest(1000));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->words, words);  // the reply block only; the library pads it
}

// A library of version 1 writes these bytes and takes only replies whose
// header says version 1, of the operation it asked: the board of today
// programs and reads back for it as before.
TEST_F(BoardServerTest, ALibraryOfVersionOneIsServedAsBefore) {
  RunningBoard board(SocketPath());
  const int fd = ConnectClient(SocketPath());
  ASSERT_GE(fd, 0);
  const auto frame = [](uint8_t operation, std::vector<uint8_t> payload) {
    std::vector<uint8_t> bytes = {
        'C', 'V', 'Z', 'B', 1, 0, operation, 0, static_cast<uint8_t>(payload.size()), 0, 0, 0};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
  };
  // Stage right band 1 at 2.0 (the rest 0), program 4 bytes' worth, ask 200
  // and read its first two words.
  std::vector<uint8_t> put(128, 0);
  put[2] = 0x00, put[3] = 0x40;  // 0x40000000
  const std::vector<std::vector<uint8_t>> requests = {
      frame(1, {}), frame(6, put), frame(4, {100, 0, 0, 0, 4, 0, 0, 0}), frame(5, {200, 0, 0, 0}),
      frame(7, {2, 0, 0, 0})};
  std::vector<std::vector<uint8_t>> replies;
  for (const auto& request : requests) {
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    std::vector<uint8_t> header(12);
    ASSERT_EQ(::recv(fd, header.data(), header.size(), MSG_WAITALL), 12);
    std::vector<uint8_t> payload(header[8]);
    if (!payload.empty()) {
      ASSERT_EQ(::recv(fd, payload.data(), payload.size(), MSG_WAITALL),
                static_cast<ssize_t>(payload.size()));
    }
    EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.begin() + 8),
              std::vector<uint8_t>({'C', 'V', 'Z', 'B', 1, 0, request[6], 0}));
    replies.push_back(payload);
  }
  ::close(fd);
  EXPECT_EQ(replies[3], std::vector<uint8_t>({128, 0, 0, 0}));
  EXPECT_EQ(replies[4], std::vector<uint8_t>({0, 0, 0, 0x40, 0, 0, 0x80, 0x3F}));
  EXPECT_EQ(board.saved().gains[0], 0x40000000u);
}

// Each bad message ends its own connection; a client connected before it
// and one connecting after it are served as before.
TEST_F(BoardServerTest, ABadMessageClosesOnlyItsOwnConnection) {
  RunningBoard board(SocketPath());
  auto good = EncodeRequest(VersionRequest());
  auto oversized = good;
  oversized[10] = 1;  // 64 KiB
  auto wrong_payload = EncodeRequest(TransmitRequest(1, 2));
  wrong_payload[8] = 4;  // kTransmit with a four-byte payload
  wrong_payload.resize(16);
  const std::vector<uint8_t> garbage = {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'};
  auto truncated = EncodeRequest(PutRequest({1, 2, 3}));
  truncated.resize(truncated.size() - 5);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool then_end_stream;
  };
  const Case cases[] = {
      {"garbage", garbage, false},
      {"oversized length, no payload sent", oversized, false},
      {"payload not fitting its operation", wrong_payload, false},
      {"truncated, then the end of the stream", truncated, true},
  };
  auto other = BoardConnection::open(SocketPath());
  ASSERT_NE(other, nullptr);
  for (const Case& c : cases) {
    const int fd = ConnectClient(SocketPath());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(c.bytes.size()));
    if (c.then_end_stream) ::shutdown(fd, SHUT_WR);
    EXPECT_TRUE(ClosedByBoard(fd)) << c.name;
    ::close(fd);
    EXPECT_TRUE(Answers(*other)) << "after " << c.name;
    auto later = BoardConnection::open(SocketPath());
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(Answers(*later)) << "after " << c.name;
  }
}

// Half a message, then silence: that client waits, the others do not.
TEST_F(BoardServerTest, AStalledClientHoldsUpNoOne) {
  RunningBoard board(SocketPath());
  const int stalled = ConnectClient(SocketPath());
  ASSERT_GE(stalled, 0);
  const auto half = EncodeRequest(TransmitRequest(101, 0));
  ASSERT_EQ(::send(stalled, half.data(), 14, MSG_NOSIGNAL), 14);
  auto first = BoardConnection::open(SocketPath());
  auto second = BoardConnection::open(SocketPath());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(Answers(*first));
    ASSERT_TRUE(Answers(*second));
  }
  // The rest of the stalled message arrives and is run.
  ASSERT_EQ(::send(stalled, half.data() + 14, half.size() - 14, MSG_NOSIGNAL),
            static_cast<ssize_t>(half.size() - 14));
  pollfd entry{stalled, POLLIN, 0};
  ASSERT_EQ(::poll(&entry, 1, 2000), 1);
  EXPECT_EQ(board.saved().gains[0], 0u);  // code 101: all muted
  ::close(stalled);
}

// A client naming a FIFO as its data file gets its answer, and so does
// everyone else: the board never waits on a path a client names.
TEST_F(BoardServerTest, AFifoNamedAsTheDataFileHoldsUpNoOne) {
  RunningBoard board(SocketPath());
  const auto fifo = folder_.path() / "stimulus.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto naming = BoardConnection::open(SocketPath());
  auto other = BoardConnection::open(SocketPath());
  ASSERT_NE(naming, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(naming->call(InitializeRequest(fifo.string())));
  EXPECT_TRUE(Answers(*other));
  EXPECT_EQ(board.saved().path, fifo.string());
  // Were the board stuck opening it, a writer lets it go, so the test ends.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
}

// Beyond the bound, a new client takes the place of the quietest one.
TEST_F(BoardServerTest, ConnectionsAreBoundedTheQuietestMakingRoom) {
  RunningBoard board(SocketPath(), 3);
  std::vector<std::unique_ptr<BoardConnection>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(BoardConnection::open(SocketPath()));
    ASSERT_NE(clients.back(), nullptr);
    ASSERT_TRUE(Answers(*clients.back()));
  }
  ASSERT_TRUE(Answers(*clients[0]));  // client 1 is now the latest to speak
  clients.push_back(BoardConnection::open(SocketPath()));
  ASSERT_NE(clients.back(), nullptr);
  EXPECT_TRUE(Answers(*clients.back()));
  EXPECT_FALSE(Answers(*clients[1])) << "the quietest was closed";
  EXPECT_TRUE(Answers(*clients[0]));
  EXPECT_TRUE(Answers(*clients[2]));
}

// Processor time (user and system, in clock ticks) a process has used.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// A full descriptor table makes accepting fail; the board must then rest,
// not spin. Its own clients fill the table in one case, other descriptors in
// the other. The board runs in a child process with a low descriptor limit.
TEST_F(BoardServerTest, AFullDescriptorTableNeverMakesTheBoardSpin) {
  for (const bool filled_by_others : {false, true}) {
    SCOPED_TRACE(filled_by_others ? "filled by other descriptors" : "filled by its clients");
    const pid_t child = ::fork();
    if (child == 0) {
      const rlimit limit{24, 24};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
      std::string error;
      auto server = dspsim::board::BoardServer::listen(SocketPath(), error);
      if (!server) ::_exit(4);
      server->setMaxConnections(1000);
      if (filled_by_others) {
        while (::dup(0) >= 0) {
        }
      }
      dspsim::board::BoardService service;
      for (;;) server->poll({}, 500, [&](const Request& r) { return service.handle(r); });
    }
    // The child goes on every way out of this test, a failed assertion too.
    struct Ender {
      pid_t pid;
      ~Ender() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    } ender{child};
    for (int i = 0; i < 200 && !std::filesystem::exists(SocketPath()); ++i) ::usleep(10000);
    std::vector<int> idle;
    for (int i = 0; i < 60; ++i) {
      const int fd = ConnectClient(SocketPath(), SOCK_NONBLOCK);
      if (fd >= 0) idle.push_back(fd);
      ::usleep(2000);
    }
    ::usleep(200000);  // let the board settle with them
    const long before = CpuTicks(child);
    ::sleep(1);
    const long used = CpuTicks(child) - before;
    // A spinning loop takes the whole second (about 100 ticks).
    EXPECT_LT(used, 30) << "ticks of processor time in one second";
    if (!filled_by_others) {
      auto late = BoardConnection::open(SocketPath());
      EXPECT_TRUE(late && Answers(*late));
    }
    for (const int fd : idle) ::close(fd);
    std::filesystem::remove(SocketPath());
  }
}

// The library's schedule for looking for a lost board, on made-up times.
TEST(BoardRetryTest, OnceASecondWhenAbsentLongerAndLongerWhenUnansweredAtOnceWhenLost) {
  using std::chrono::milliseconds;
  const dspsim::board::BoardRetry::TimePoint t0{std::chrono::seconds(100)};
  dspsim::board::BoardRetry retry;
  EXPECT_TRUE(retry.due(t0));
  retry.absent(t0);
  EXPECT_FALSE(retry.due(t0 + milliseconds(999)));
  EXPECT_TRUE(retry.due(t0 + milliseconds(1000)));
  // Unanswered: rests of 1, 2, 4, 8, 8 s.
  auto now = t0;
  for (const int rest : {1000, 2000, 4000, 8000, 8000}) {
    retry.unanswered(now);
    EXPECT_FALSE(retry.due(now + milliseconds(rest - 1))) << rest;
    EXPECT_TRUE(retry.due(now + milliseconds(rest))) << rest;
    now += milliseconds(rest);
  }
  retry.found();
  EXPECT_TRUE(retry.due(now));
  retry.unanswered(now);
  EXPECT_TRUE(retry.due(now + milliseconds(1000))) << "back to the first rest";
  // A board lost while connected is looked for at once, then as before.
  retry.found();
  retry.lost();
  EXPECT_TRUE(retry.due(now));
  retry.unanswered(now);
  EXPECT_FALSE(retry.due(now + milliseconds(999)));
}

// Run in a child process that takes another user id: 0 when the board
// closed the connection unanswered, 1 when it answered, 2 when the child
// could not connect at all, 3 when it could not become that user.
int TryAsOtherUser(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = ConnectClient(path);
    if (fd < 0) ::_exit(2);
    const auto request = EncodeRequest(VersionRequest());
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    ::_exit(ClosedByBoard(fd) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(BoardServerTest, APeerOfAnotherUserIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  RunningBoard board(SocketPath());
  // The folder keeps other users out.
  EXPECT_EQ(TryAsOtherUser(SocketPath()), 2);
  // Opened up by mistake, the socket still answers no one else: the board
  // checks the peer's credentials itself.
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
  std::filesystem::permissions(folder_.path() / "zirovivizur", std::filesystem::perms::all);
  std::filesystem::permissions(SocketPath(), std::filesystem::perms::all);
  EXPECT_EQ(TryAsOtherUser(SocketPath()), 0);
  auto own = BoardConnection::open(SocketPath());
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(Answers(*own));
}

// The caller's own descriptors (the board's stop signal, its sound's news)
// come back with their own events, whatever the number of clients polled
// beside them; one of them ready ends the wait at once, and the clients'
// requests are answered at the next call.
TEST_F(BoardServerTest, TheCallersDescriptorsComeBackWithTheirOwnEvents) {
  BoardService service;
  const auto handler = [&](const Request& request) { return service.handle(request); };
  for (const std::size_t clients : {0u, 1u, 3u}) {
    for (const std::size_t ready : {0u, 1u}) {
      SCOPED_TRACE(std::to_string(clients) + " clients, descriptor " + std::to_string(ready));
      std::string error;
      const auto server = dspsim::board::BoardServer::listen(SocketPath(), error);
      ASSERT_NE(server, nullptr) << error;
      int pipes[2][2];
      ASSERT_EQ(::pipe2(pipes[0], O_CLOEXEC), 0);
      ASSERT_EQ(::pipe2(pipes[1], O_CLOEXEC), 0);
      std::array<pollfd, 2> extra{pollfd{pipes[0][0], POLLIN, 0}, pollfd{pipes[1][0], POLLIN, 0}};
      std::vector<int> fds;
      for (std::size_t i = 0; i < clients; ++i) fds.push_back(ConnectClient(SocketPath()));
      for (int i = 0; i < 50 && server->connectionCount() < clients; ++i) {
        server->poll(extra, 100, handler);
      }
      ASSERT_EQ(server->connectionCount(), clients);
      const auto request = EncodeRequest(VersionRequest());
      for (const int fd : fds) ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      ASSERT_EQ(::write(pipes[ready][1], "!", 1), 1);

      const auto start = std::chrono::steady_clock::now();
      server->poll(extra, 20000, handler);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
      EXPECT_EQ(extra[ready].revents, POLLIN);
      EXPECT_EQ(extra[1 - ready].revents, 0);

      char byte;
      ASSERT_EQ(::read(pipes[ready][0], &byte, 1), 1);
      for (int i = 0; i < 3; ++i) server->poll(extra, 100, handler);
      EXPECT_EQ(extra[0].revents | extra[1].revents, 0);
      for (const int fd : fds) {
        pollfd answer{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&answer, 1, 0), 1) << "a client left unanswered";
        ::close(fd);
      }
      for (auto& pipe : pipes) {
        ::close(pipe[0]);
        ::close(pipe[1]);
      }
    }
  }
}

// A process of another user listening where the library looks for its board
// is no board of ours: the library connects only to a board of this user.
TEST_F(BoardServerTest, TheLibraryTakesNoBoardOfAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const auto open = folder_.path() / "open";
  std::filesystem::create_directory(open);
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
  std::filesystem::permissions(open, std::filesystem::perms::all);
  const struct {
    const char* listener;
    uid_t user;
    bool taken;
  } cases[] = {{"this user", ::getuid(), true}, {"nobody", 65534, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listener);
    const std::string path = (open / "dsp.socket").string();
    ::unlink(path.c_str());
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(c.user) != 0 || ::setuid(c.user) != 0) ::_exit(3);
      const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
          ::listen(listener, 8) != 0) {
        ::_exit(2);
      }
      if (::write(ready[1], "!", 1) != 1) ::_exit(2);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte;
    const bool listening = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    EXPECT_TRUE(listening);
    EXPECT_EQ(BoardConnection::open(path) != nullptr, c.taken);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
}

}  // namespace

namespace {

// A server driven from the test's own thread, for requests that wait.
class WaitingRequestTest : public BoardServerTest {
 protected:
  void SetUp() override {
    std::string error;
    server_ = BoardServer::listen(SocketPath(), error);
    ASSERT_NE(server_, nullptr) << error;
  }

  // Answers a watch once `generation_` is no longer the one it saw, and
  // every other request at once.
  std::optional<Reply> Handle(const Request& request) {
    Reply reply;
    reply.operation = request.operation;
    if (request.operation == Operation::kWatch) {
      if (request.generation == generation_) return std::nullopt;
      reply.path.generation = generation_;
    }
    return reply;
  }
  void Serve() {
    for (int i = 0; i < 5; ++i) {
      server_->poll({}, 10, [this](const Request& request) { return Handle(request); });
    }
  }
  void AnswerWaiting() {
    server_->answerWaiting([this](const Request& request) { return Handle(request); });
  }
  int Send(const Request& request) {
    const int fd = ConnectClient(SocketPath());
    const auto bytes = EncodeRequest(request);
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    return fd;
  }
  // The reply waiting on `fd`, if one has come.
  static std::optional<Reply> ReplyOn(int fd) {
    std::vector<uint8_t> bytes(2048);
    const ssize_t n = ::recv(fd, bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (n <= 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(n));
    const auto decoded = DecodeFrame(bytes);
    if (decoded.status != FrameStatus::kComplete) return std::nullopt;
    return ParseReply(decoded.frame);
  }

  std::unique_ptr<BoardServer> server_;
  uint32_t generation_ = 5;
};

}  // namespace

TEST_F(WaitingRequestTest, AWatchIsAnsweredOnceTheStateIsNotTheOneSeen) {
  const int seen_other = Send(WatchRequest(4));
  const int seen_this = Send(WatchRequest(5));
  Serve();
  const auto at_once = ReplyOn(seen_other);
  ASSERT_TRUE(at_once);
  EXPECT_EQ(at_once->path.generation, 5u);
  EXPECT_FALSE(ReplyOn(seen_this));

  // Others are served while it waits, and nothing new answers it.
  auto client = BoardConnection::open(SocketPath());
  ASSERT_NE(client, nullptr);
  std::thread serving([&] { Serve(); });
  EXPECT_TRUE(client->call(StatusRequest()));
  serving.join();
  AnswerWaiting();
  EXPECT_FALSE(ReplyOn(seen_this));

  generation_ = 6;
  AnswerWaiting();
  const auto later = ReplyOn(seen_this);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->operation, Operation::kWatch);
  EXPECT_EQ(later->path.generation, 6u);
  // Answered, it is an ordinary connection again.
  AnswerWaiting();
  const auto bytes = EncodeRequest(WatchRequest(6));
  ASSERT_EQ(::send(seen_this, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  Serve();
  EXPECT_FALSE(ReplyOn(seen_this));
  generation_ = 7;
  AnswerWaiting();
  EXPECT_TRUE(ReplyOn(seen_this));
  ::close(seen_other);
  ::close(seen_this);
}

// A watcher that goes away, or breaks the one request at a time, is
// dropped; it never holds a place.
TEST_F(WaitingRequestTest, AWatcherThatLeavesOrSpeaksOutOfTurnIsDropped) {
  const int leaving = Send(WatchRequest(5));
  const int talking = Send(WatchRequest(5));
  Serve();
  EXPECT_EQ(server_->connectionCount(), 2u);
  ::close(leaving);
  const auto again = EncodeRequest(StatusRequest());
  ASSERT_EQ(::send(talking, again.data(), again.size(), 0), static_cast<ssize_t>(again.size()));
  Serve();
  EXPECT_EQ(server_->connectionCount(), 0u);
  EXPECT_TRUE(ClosedByBoard(talking));
  ::close(talking);
}
