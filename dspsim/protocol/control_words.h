#pragma once

#include <algorithm>
#include <array>
#include <string_view>

// The first words of `zirovivizur-dsp` that name a control command rather
// than an option of the service: the service hands a command line that
// starts with one of them to the control tool, which reads the rest. The
// tool's tests check that it knows every word here, so the two cannot
// drift apart.
namespace dspsim::board {

inline constexpr std::array<std::string_view, 8> kControlCommands = {
    "status", "bypass", "set", "load", "save", "phase", "preamp", "import"};

constexpr bool IsControlCommand(std::string_view word) {
  return std::ranges::find(kControlCommands, word) != kControlCommands.end();
}

}  // namespace dspsim::board
