#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "dspsim/board_service.h"

namespace dspsim::board {

// The board's state file: $XDG_STATE_HOME/zirovivizur/dsp-state, with
// XDG_STATE_HOME defaulting to ~/.local/state. Empty when neither is known.
std::filesystem::path StateFilePath();

// The text of a state file and back. Parsing refuses anything but what
// FormatState writes.
std::string FormatState(const SavedState& state);
std::optional<SavedState> ParseState(const std::string& text);

// Reads the state file; nullopt when it is missing or not a state file.
std::optional<SavedState> LoadState(const std::filesystem::path& file);
// Writes the state file atomically: a reader, or a crash at any moment, sees
// the old file or the new one whole. Creates the folder (0700) when needed.
// False when it could not be written.
bool SaveState(const std::filesystem::path& file, const SavedState& state);

}  // namespace dspsim::board
