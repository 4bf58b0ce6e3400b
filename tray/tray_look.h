#pragma once

#include <optional>
#include <string>

#include "dspsim/protocol/board_protocol.h"

// What the tray icon shows for the board's path state: the icon, the
// tooltip and the state of its menu. No I/O and no Qt here, so every state
// the board can be in is checked by a table.
namespace tray {

using dspsim::board::PathStatus;

// One picture each; a board that does not run looks like one out of the path.
enum class TrayIcon {
  kPlaying,    // in the path, the curve plays
  kBypassed,   // in the path, the curve out of the way
  kNotInPath,  // no sound passes through the board, or there is no board
  kLimiting,   // in the path, the limiter lowering the level
};

struct TrayLook {
  TrayIcon icon = TrayIcon::kNotInPath;
  // One line naming the output and the state.
  std::string tooltip;
  // Bypass and phase can be set: a board answers.
  bool board = false;
  bool bypass = false;
  bool minimum_phase = false;
  bool operator==(const TrayLook&) const = default;
};

// The look for the path state the board gave last; nullopt while no board
// answers.
TrayLook LookOf(const std::optional<PathStatus>& path);

}  // namespace tray
