#pragma once

#include <poll.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dspsim/board_protocol.h"

namespace dspsim::board {

// The board's socket: the only way in. Its folder is 0700 and the socket
// 0600; a peer of another user is refused. Requests are run one at a time,
// whatever the number of clients. A malformed, oversized or truncated message
// ends its own connection and no other.
class BoardServer {
 public:
  using Handler = std::function<Reply(const Request&)>;

  // Listens at `path`, creating its folder when needed. nullptr, with the
  // reason in `error`, when the folder is not ours alone, another board
  // already answers there or the socket cannot be made.
  static std::unique_ptr<BoardServer> Listen(const std::string& path, std::string& error);
  // Closes every connection and removes the socket.
  ~BoardServer();
  BoardServer(const BoardServer&) = delete;
  BoardServer& operator=(const BoardServer&) = delete;

  // Waits up to `timeout_ms` for clients and for the caller's `extra`
  // descriptors, serves every client that is ready through `handler` and
  // leaves the events of `extra` in their `revents`.
  void Poll(std::span<pollfd> extra, int timeout_ms, const Handler& handler);

  std::size_t connection_count() const { return connections_.size(); }

 private:
  struct Connection {
    int fd;
    std::vector<uint8_t> input;
  };

  BoardServer(std::string path, int fd) : path_(std::move(path)), listen_fd_(fd) {}
  void Accept();
  // False when the connection must end.
  bool Serve(Connection& connection, const Handler& handler);

  std::string path_;
  int listen_fd_;
  std::vector<Connection> connections_;
};

}  // namespace dspsim::board
