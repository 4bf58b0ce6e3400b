#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "dspsim/protocol/board_protocol.h"

namespace dspsim::board {

// Where the board listens: $RUDEVOVED_SOCKET, else
// $XDG_RUNTIME_DIR/zirovivizur/dsp.socket; empty when neither is set.
std::string BoardSocketPath();

// Longest a library call waits for the board before it goes on without it.
inline constexpr std::chrono::milliseconds kReplyTimeout{2000};
// How long a library that lost its board waits for an answer when it looks
// for it again: the board that left it waiting once does not do so at every call.
inline constexpr std::chrono::milliseconds kProbeTimeout{100};

// When a library that lost its board looks for it again. Looking costs
// little when nothing listens, but is done at most once a second; a board
// that takes the connection and does not answer is asked again after
// longer and longer rests, up to kLongestRest. A board that answered until
// now and then failed to is looked for again at the very next call, with
// the short wait: a board stopped a moment longer than the library waits
// is back by then, and the move made just after must reach it. Times are
// given by the caller, so the schedule needs no clock of its own.
class BoardRetry {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kFirstRest{1000};
  static constexpr std::chrono::milliseconds kLongestRest{8000};

  bool due(TimePoint now) const { return now >= next_; }
  // Nothing answered the connection.
  void absent(TimePoint now) { next_ = now + kFirstRest; }
  // The board the library was connected to failed to answer.
  void lost() { next_ = {}; }
  // A board was there but failed to answer.
  void unanswered(TimePoint now) {
    next_ = now + rest_;
    rest_ = std::min(rest_ * 2, kLongestRest);
  }
  void found() {
    next_ = {};
    rest_ = kFirstRest;
  }

 private:
  TimePoint next_{};
  std::chrono::milliseconds rest_ = kFirstRest;
};

// The library's connection to the board: one request, then its reply, at a
// time. Any fault (the board gone, a stalled or garbled reply) ends the
// connection; the caller then works without the board until it finds it
// again (BoardRetry).
class BoardConnection {
 public:
  // Connects to the board at `path` when one answers there and runs as this
  // same user; nullptr otherwise, with the reason in `why` when given.
  static std::unique_ptr<BoardConnection> open(const std::string& path,
                                               std::chrono::milliseconds timeout = kReplyTimeout,
                                               std::string* why = nullptr);
  ~BoardConnection();
  BoardConnection(const BoardConnection&) = delete;
  BoardConnection& operator=(const BoardConnection&) = delete;

  // The board's reply, or nullopt when there was none within the timeout or
  // it was not the reply to this request.
  std::optional<Reply> call(const Request& request);
  void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

  // Why the last call had no reply: a board that is stopped or stuck keeps
  // the connection and says nothing, where one that does not know the
  // request (an older board) ends the connection or answers otherwise.
  enum class Fault {
    kNone,
    kNoAnswer,     // nothing within the timeout
    kEnded,        // the board ended the connection
    kNotTheReply,  // an answer, but not a reply to this request
  };
  Fault fault() const { return fault_; }

 private:
  BoardConnection(int fd, std::chrono::milliseconds timeout) : fd_(fd), timeout_(timeout) {}

  int fd_;
  std::chrono::milliseconds timeout_;
  Fault fault_ = Fault::kNone;
};

// The user id of the process at the other end of a connected local socket.
std::optional<unsigned> PeerUserId(int fd);

}  // namespace dspsim::board
