#include "dspsim/board/board_server.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "dspsim/protocol/board_socket.h"

namespace dspsim::board {
namespace {

// The socket's folder must be a real folder of this user that nobody else
// can write in: anyone who could would be able to put a socket of theirs in
// the board's place and hear what our programs send. A folder the board makes
// is private; one that is there already keeps its mode, as the user chose it.
bool PrepareFolder(const std::filesystem::path& folder, std::string& error) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  std::string fault;
  if (::lstat(folder.c_str(), &info) != 0) {
    fault = std::strerror(errno);
  } else if (S_ISLNK(info.st_mode)) {
    fault = "it is a symbolic link";
  } else if (!S_ISDIR(info.st_mode)) {
    fault = "it is not a folder";
  } else if (info.st_uid != ::getuid()) {
    fault = "it belongs to another user";
  } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    fault = "other users may write in it";
  }
  if (fault.empty()) return true;
  error = "refusing " + folder.string() + " as the socket's folder: " + fault;
  return false;
}

// Clears the way for the socket: only a socket of no running board may be
// replaced; anything else at that path is the user's, and stays.
bool ClearSocketPath(const std::string& path, std::string& error) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    error = "cannot use " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISSOCK(info.st_mode)) {
    error = path + " is there already and is not a socket; leaving it as it is" +
            " (RUDEVOVED_SOCKET names another socket)";
    return false;
  }
  if (BoardConnection::open(path)) {
    error = "a board already answers at " + path;
    return false;
  }
  ::unlink(path.c_str());  // left behind by a board that did not stop cleanly
  return true;
}

}  // namespace

std::unique_ptr<BoardServer> BoardServer::listen(const std::string& path, std::string& error) {
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    error = "no usable socket path (set XDG_RUNTIME_DIR or RUDEVOVED_SOCKET)";
    return nullptr;
  }
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (!PrepareFolder(folder, error) || !ClearSocketPath(path, error)) return nullptr;

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return nullptr;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
    error = "cannot listen at " + path + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<BoardServer>(new BoardServer(path, fd));
}

namespace {

// The descriptors a board may give its clients: what the limit leaves after
// its own (sound, state, signals), and no more than it ever needs.
std::size_t DefaultMaxConnections() {
  constexpr rlim_t kOwnDescriptors = 64;
  constexpr rlim_t kMost = 256;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMost;
  if (limit.rlim_cur <= 2 * kOwnDescriptors) return std::max<rlim_t>(limit.rlim_cur / 2, 1);
  return std::min(limit.rlim_cur - kOwnDescriptors, kMost);
}

// How long accepting rests when the descriptor table is full.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

bool AnyReady(std::span<pollfd> extra) {
  if (extra.empty()) return false;
  return ::poll(extra.data(), extra.size(), 0) > 0;
}

}  // namespace

BoardServer::BoardServer(std::string path, int fd)
    : path_(std::move(path)), listen_fd_(fd), max_connections_(DefaultMaxConnections()) {}

BoardServer::~BoardServer() {
  for (const Connection& connection : connections_) ::close(connection.fd);
  ::close(listen_fd_);
  ::unlink(path_.c_str());
}

void BoardServer::poll(std::span<pollfd> extra, int timeout_ms, const Handler& handler) {
  const auto now = std::chrono::steady_clock::now();
  const bool accepting = now >= accept_paused_until_;
  if (!accepting) {
    const auto rest = std::chrono::ceil<std::chrono::milliseconds>(accept_paused_until_ - now);
    timeout_ms = timeout_ms < 0 ? static_cast<int>(rest.count())
                                : std::min(timeout_ms, static_cast<int>(rest.count()));
  }
  std::vector<pollfd> entries;
  entries.push_back({accepting ? listen_fd_ : -1, POLLIN, 0});
  for (const Connection& connection : connections_) {
    entries.push_back({connection.fd, POLLIN, 0});
    // A request already read waits for its turn, not for more input.
    if (DecodeFrame(connection.input).status != FrameStatus::kIncomplete) timeout_ms = 0;
  }
  entries.insert(entries.end(), extra.begin(), extra.end());
  const int ready = ::poll(entries.data(), entries.size(), timeout_ms);
  const std::size_t served = connections_.size();
  for (std::size_t i = 0; i < extra.size(); ++i) {
    extra[i].revents = ready > 0 ? entries[1 + served + i].revents : 0;
    if (extra[i].revents != 0) return;
  }
  if (ready < 0) return;

  // Walk back so that dropping a connection leaves the others' places.
  for (std::size_t i = served; i-- > 0;) {
    if (!serve(connections_[i], entries[1 + i].revents != 0, handler)) {
      ::close(connections_[i].fd);
      connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (AnyReady(extra)) return;
  }
  if (entries[0].revents & POLLIN) accept();
}

bool BoardServer::closeQuietest() {
  if (connections_.empty()) return false;
  const auto quietest = std::ranges::min_element(connections_, {}, &Connection::last_active);
  ::close(quietest->fd);
  connections_.erase(quietest);
  return true;
}

void BoardServer::accept() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
      // Out of descriptors: a quiet client makes room; without one the
      // waiting client stays in the queue while accepting rests, rather than
      // waking the loop again at once.
      if ((errno == EMFILE || errno == ENFILE) && closeQuietest()) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        accept_paused_until_ = std::chrono::steady_clock::now() + kAcceptPause;
      }
      return;
    }
    if (PeerUserId(fd) != static_cast<unsigned>(::getuid())) {
      ::close(fd);
      continue;
    }
    if (connections_.size() >= max_connections_) closeQuietest();
    connections_.push_back({fd, {}, ++events_, std::nullopt});
  }
}

bool BoardServer::serve(Connection& connection, bool readable, const Handler& handler) {
  if (connection.waiting) {
    // Only the end of the connection is to be expected from a client whose
    // request waits; anything else breaks the one request at a time.
    if (!readable) return true;
    uint8_t byte = 0;
    const ssize_t n = ::recv(connection.fd, &byte, 1, 0);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
  }
  // Nothing more is read while a whole request waits: a client that sends
  // faster than it is served is held back by its socket, not by our memory.
  if (readable && DecodeFrame(connection.input).status == FrameStatus::kIncomplete) {
    uint8_t chunk[2048];
    const ssize_t n = ::recv(connection.fd, chunk, sizeof chunk, 0);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    // The end of the stream; with part of a message still buffered, that
    // message was truncated, and goes unanswered either way.
    if (n == 0) return false;
    connection.input.insert(connection.input.end(), chunk, chunk + n);
    connection.last_active = ++events_;
  }

  const DecodedFrame decoded = DecodeFrame(connection.input);
  if (decoded.status == FrameStatus::kMalformed) return false;
  if (decoded.status == FrameStatus::kIncomplete) return true;
  const auto request = ParseRequest(decoded.frame);
  if (!request) return false;
  const auto reply = handler(*request);
  connection.input.erase(connection.input.begin(),
                         connection.input.begin() + static_cast<std::ptrdiff_t>(decoded.size));
  if (!reply) {
    connection.waiting = *request;
    return true;
  }
  return send(connection, *reply);
}

bool BoardServer::send(const Connection& connection, const Reply& reply) {
  const auto bytes = EncodeReply(reply);
  // Replies are small; a client that does not read them is dropped rather
  // than waited for, so it cannot hold up the others.
  const ssize_t sent =
      ::send(connection.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return sent == static_cast<ssize_t>(bytes.size());
}

void BoardServer::answerWaiting(const Handler& handler) {
  for (std::size_t i = connections_.size(); i-- > 0;) {
    Connection& connection = connections_[i];
    if (!connection.waiting) continue;
    const auto reply = handler(*connection.waiting);
    if (!reply) continue;
    connection.waiting.reset();
    if (!send(connection, *reply)) {
      ::close(connection.fd);
      connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

}  // namespace dspsim::board
