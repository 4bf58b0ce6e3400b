#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "control/board_control.h"
#include "dspsim/protocol/board_socket.h"

namespace control {

// Runs a control command against the board listening at `socket_path`:
// what it answers goes to `out`, what went wrong to `err`, naming the
// socket, the file or the board's silence. The board has `timeout` to
// answer. Returns the exit status: 0 done, 1 not done, 2 a file to load in
// which no line begins with a number, or a file to import without a usable
// curve (and nothing was asked of the board).
int RunControl(const ControlCommand& command, const std::string& socket_path, std::FILE* out,
               std::FILE* err, std::chrono::milliseconds timeout = dspsim::board::kReplyTimeout);

}  // namespace control
