// Systems without the board service (Windows): the library never finds a
// board and runs every operation in-process.
#include "dspsim/protocol/board_socket.h"

namespace dspsim::board {

std::string BoardSocketPath() { return {}; }

std::optional<unsigned> PeerUserId(int) { return std::nullopt; }

std::unique_ptr<BoardConnection> BoardConnection::open(const std::string&,
                                                       std::chrono::milliseconds,
                                                       std::string* why) {
  if (why != nullptr) *why = "this system has no board service";
  return nullptr;
}

BoardConnection::~BoardConnection() = default;

std::optional<Reply> BoardConnection::call(const Request&) { return std::nullopt; }

}  // namespace dspsim::board
