#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dspsim/protocol/board_protocol.h"

namespace dspsim::board {

// The board's socket: the only way in. Its folder is 0700 and the socket
// 0600; a peer of another user is refused. Requests are run one at a time,
// whatever the number of clients, taking turns: one request of each client
// per round. A malformed, oversized or truncated message
// ends its own connection and no other.
//
// A request may wait for its answer (a watch): the handler answers nullopt,
// and the request is handed to it again at each answerWaiting() until it
// answers. A client sends nothing more while its request waits; one that
// does ends its connection.
class BoardServer {
 public:
  using Handler = std::function<std::optional<Reply>(const Request&)>;

  // Listens at `path`, creating its folder when needed. nullptr, with the
  // reason in `error`, when the folder is not ours alone, another board
  // already answers there or the socket cannot be made.
  static std::unique_ptr<BoardServer> listen(const std::string& path, std::string& error);
  // Closes every connection and removes the socket.
  ~BoardServer();
  BoardServer(const BoardServer&) = delete;
  BoardServer& operator=(const BoardServer&) = delete;

  // Waits up to `timeout_ms` for clients and for the caller's `extra`
  // descriptors, runs at most one request of each client that has one
  // through `handler` and leaves the events of `extra` in their `revents`.
  // The caller's descriptors come first: as soon as one of them is ready,
  // Poll returns, with the clients still waiting served at the next call.
  void poll(std::span<pollfd> extra, int timeout_ms, const Handler& handler);

  // Hands every waiting request to `handler` again and sends the answers
  // it gives now; the others wait on.
  void answerWaiting(const Handler& handler);

  std::size_t connectionCount() const { return connections_.size(); }
  // At most this many clients at a time; a new one beyond it takes the place
  // of the one that has been quiet longest (its library connects again when
  // it next needs the board). By default what the descriptor limit allows.
  void setMaxConnections(std::size_t count) { max_connections_ = count; }

 private:
  struct Connection {
    int fd;
    std::vector<uint8_t> input;
    // When it last sent something, in the server's own count of events.
    uint64_t last_active;
    // A request the handler has not answered yet.
    std::optional<Request> waiting;
  };
  // Sends `reply`; false when the connection must end.
  static bool send(const Connection& connection, const Reply& reply);

  BoardServer(std::string path, int fd);
  void accept();
  // Closes the connection that has been quiet longest; false when there is none.
  bool closeQuietest();
  // Reads what `connection` sent when `readable`, and runs the first request
  // it holds. False when the connection must end.
  bool serve(Connection& connection, bool readable, const Handler& handler);

  std::string path_;
  int listen_fd_;
  std::vector<Connection> connections_;
  std::size_t max_connections_;
  uint64_t events_ = 0;
  // No more accepting until then: the descriptor table was full with nothing
  // of ours to close, and the waiting client must not keep the loop spinning.
  std::chrono::steady_clock::time_point accept_paused_until_{};
};

}  // namespace dspsim::board
