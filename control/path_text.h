#pragma once

#include <string>

#include "dspsim/protocol/board_protocol.h"

// Whether the board is in the sound's path, in words for people (the first
// line of `zirovivizur-dsp status`) and as fields for scripts (the "path" of
// `status --json`). No I/O here.
namespace control {

using dspsim::board::PathStatus;

// One line, without its line end:
//   in the path: 2 streams playing, out -18 dBFS to Speakers
//   nothing plays (in the path to Speakers)
//   no sound reaches it: 1 stream linked, but the sound server does not run it (output Speakers)
//   not linked to any output: <why>
// with " (bypassed)" and " (limiting)" after the first and third when so.
std::string PathText(const PathStatus& path);

// The same as one JSON object (no line end): "state" (in_path,
// nothing_plays, no_sound, not_linked), "text" (PathText), the output
// linked and the one wanted, the streams, whether blocks reach the board,
// the limiter's acting, and the levels in dBFS (null for silence, all null
// while no blocks reach it).
std::string PathJson(const PathStatus& path);

// A level in whole dBFS for people ("-18", "0"); "silent" below -90 dBFS.
std::string LevelText(float peak);

}  // namespace control
