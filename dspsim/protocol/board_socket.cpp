/*
 * Reaches the board over a local stream socket and trades one request for one reply at a time. A
 * connection is handed out only once the peer's user id matches ours. A call then encodes its
 * request, sends it and gathers bytes until they hold a whole reply frame. Sending and receiving
 * never block in the socket call itself: both wait in poll, against one deadline shared by the
 * whole call. How the exchange ended is kept in the connection as a Fault.
 */
#include "dspsim/protocol/board_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace dspsim::board {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait forever". Fractions are dropped, so
// 0.9 ms left also gives 0, a poll that only looks.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// True also when poll reports an error or hangup; the send or recv that follows then finds out
// which. After a signal the time left is worked out anew, so interruptions do not stretch the
// wait.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

using Fault = BoardConnection::Fault;

Fault SendAll(int fd, const std::vector<uint8_t>& bytes, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL: a board that went away must not end the program with SIGPIPE.
    const ssize_t n =
        ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      // The socket may take only part of the frame: of 100 bytes with 60 taken, the next round
      // sends the last 40.
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return Fault::kNoAnswer;
    } else {
      return Fault::kEnded;
    }
  }
  return Fault::kNone;
}

std::optional<Reply> ReceiveReply(int fd, Operation expected, Clock::time_point deadline,
                                  Fault& fault) {
  std::vector<uint8_t> buffer;
  uint8_t chunk[2048];
  // Set ahead for the malformed, mismatched and unparsable replies below; the other exits
  // overwrite it.
  fault = Fault::kNotTheReply;
  for (;;) {
    // Decoding comes before reading, so the first round sees an empty buffer, which is merely
    // incomplete.
    const DecodedFrame decoded = DecodeFrame(buffer);
    if (decoded.status == FrameStatus::kMalformed) return std::nullopt;
    if (decoded.status == FrameStatus::kComplete) {
      // One request is in flight, so anything after its reply is garbage.
      if (decoded.size != buffer.size() || decoded.frame.operation != expected) return std::nullopt;
      auto reply = ParseReply(decoded.frame);
      if (reply) fault = Fault::kNone;
      return reply;
    }
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      buffer.insert(buffer.end(), chunk, chunk + n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLIN, deadline)) {
        fault = Fault::kNoAnswer;
        return std::nullopt;
      }
    } else {
      fault = Fault::kEnded;  // closed by the board, or broken
      return std::nullopt;
    }
  }
}

}  // namespace

std::string BoardSocketPath() {
  // A variable that is set but empty counts as unset.
  if (const char* socket = std::getenv("RUDEVOVED_SOCKET"); socket && *socket) return socket;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    return std::string(runtime) + "/zirovivizur/dsp.socket";
  }
  return {};
}

std::optional<unsigned> PeerUserId(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
  return credentials.uid;
}

std::unique_ptr<BoardConnection> BoardConnection::open(const std::string& path,
                                                       std::chrono::milliseconds timeout,
                                                       std::string* why) {
  const auto refuse = [why](std::string reason) -> std::unique_ptr<BoardConnection> {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  sockaddr_un address{};
  if (path.empty()) {
    return refuse(
        "no board socket to look for: neither RUDEVOVED_SOCKET nor XDG_RUNTIME_DIR is set");
  }
  // An equal length is refused too: the zeroed address must keep one byte for the terminating NUL.
  if (path.size() >= sizeof address.sun_path)
    return refuse("the socket path " + path + " is too long");
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return refuse(std::string("socket: ") + std::strerror(errno));
  // The connection owns the descriptor from here on, so each refusal below closes it through the
  // destructor.
  std::unique_ptr<BoardConnection> connection(new BoardConnection(fd, timeout));
  // A local connect succeeds or fails at once; a board too busy to take it
  // (a full backlog) counts as none.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Either no socket file exists, or one is left with no listener behind it.
    if (errno == ENOENT || errno == ECONNREFUSED) {
      return refuse("no board is running: nothing answers at " + path);
    }
    return refuse("cannot reach the board at " + path + ": " + std::strerror(errno));
  }
  // A socket put there by someone else is no board of ours.
  if (PeerUserId(fd) != static_cast<unsigned>(::getuid())) {
    return refuse("the socket at " + path + " is another user's; not talking to it");
  }
  return connection;
}

BoardConnection::~BoardConnection() { ::close(fd_); }

std::optional<Reply> BoardConnection::call(const Request& request) {
  // One deadline covers both directions: with a 2000 ms timeout, 300 ms spent sending leaves 1700
  // ms for the reply.
  const auto deadline = Clock::now() + timeout_;
  fault_ = SendAll(fd_, EncodeRequest(request), deadline);
  if (fault_ != Fault::kNone) return std::nullopt;
  return ReceiveReply(fd_, request.operation, deadline, fault_);
}

}  // namespace dspsim::board
