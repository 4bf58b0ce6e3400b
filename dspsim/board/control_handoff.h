#pragma once

#include <filesystem>
#include <string_view>

#include "dspsim/protocol/control_words.h"

// `zirovivizur-dsp status|bypass|set|load|save|phase|preamp|import` stays what the user
// types, but the commands are not the board's: they speak the program's
// language (settings files, dB steps, band names), which a stand-in for
// another maker's board must not know. They are a tool of the program's,
// installed beside the service, to which the service hands these words.
namespace dspsim::board {

// Where the control tool sits for the service at `board_program`: found
// from the service's own file, the same way in the build tree and when
// installed, never through PATH or the working folder.
std::filesystem::path ControlToolPath(const std::filesystem::path& board_program);

// Runs the control tool in place of this process with `words` (the command
// and its arguments, null-terminated), so that its output and exit status
// are the command's. Returns only when the tool cannot be run: the exit
// status, after saying why.
int HandToControlTool(char** words);

// The text of `zirovivizur-dsp --help` about the control commands.
extern const char kControlUsage[];

}  // namespace dspsim::board
