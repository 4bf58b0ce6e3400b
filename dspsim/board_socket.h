#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "dspsim/board_protocol.h"

namespace dspsim::board {

// Where the board listens: $RUDEVOVED_SOCKET, else
// $XDG_RUNTIME_DIR/zirovivizur/dsp.socket; empty when neither is set.
std::string BoardSocketPath();

// Longest a library call waits for the board before it goes on without it.
inline constexpr std::chrono::milliseconds kReplyTimeout{2000};

// The library's connection to the board: one request, then its reply, at a
// time. Any fault (the board gone, a stalled or garbled reply) ends the
// connection for good; the caller then works without the board.
class BoardConnection {
 public:
  // Connects to the board at `path` when one answers there and runs as this
  // same user; nullptr otherwise.
  static std::unique_ptr<BoardConnection> Open(const std::string& path,
                                               std::chrono::milliseconds timeout = kReplyTimeout);
  ~BoardConnection();
  BoardConnection(const BoardConnection&) = delete;
  BoardConnection& operator=(const BoardConnection&) = delete;

  // The board's reply, or nullopt when there was none within the timeout or
  // it was not the reply to this request.
  std::optional<Reply> Call(const Request& request);

 private:
  BoardConnection(int fd, std::chrono::milliseconds timeout) : fd_(fd), timeout_(timeout) {}

  int fd_;
  std::chrono::milliseconds timeout_;
};

// The user id of the process at the other end of a connected local socket.
std::optional<unsigned> PeerUserId(int fd);

}  // namespace dspsim::board
