/*
 * Turns one PathStatus into a line for people and a JSON object for scripts. Both forms take their
 * state from the same ordered checks, and the JSON carries the whole line as its "text", so the
 * two agree on the state. Linear levels pass through one conversion to dBFS, which gives no value
 * for silence; each form then rounds and words the result its own way. Nothing is kept between
 * calls.
 */
#include "control/path_text.h"

#include <cmath>
#include <cstdio>

#include "control/board_control.h"
#include "dspsim/board/printable_text.h"

namespace control {
namespace {

using dspsim::board::PrintableText;

// At or below this the sound counts as silence, as the board's watch does.
constexpr double kSilenceDb = -90.0;

enum class State { in_path, nothing_plays, no_sound, not_linked };

// The order decides: a missing server or output wins over the rest, and zero streams give
// nothing_plays even when cycles is set. The three other states therefore have a non-empty output
// to name.
State StateOf(const PathStatus& path) {
  if (!path.sound_server || path.output.empty()) return State::not_linked;
  if (path.streams == 0) return State::nothing_plays;
  return path.cycles ? State::in_path : State::no_sound;
}

const char* StateName(State state) {
  switch (state) {
    case State::in_path:
      return "in_path";
    case State::nothing_plays:
      return "nothing_plays";
    case State::no_sound:
      return "no_sound";
    case State::not_linked:
      return "not_linked";
  }
  return "";
}

// What the user calls the output linked: its description, else its name.
// Names are the sound server's, which anyone may give a node: shown, never
// obeyed by the terminal.
std::string OutputName(const PathStatus& path) {
  return PrintableText(path.output_description.empty() ? path.output : path.output_description);
}

std::string Streams(uint32_t count, const char* how) {
  return std::to_string(count) + (count == 1 ? " stream " : " streams ") + how;
}

// Written as !(level > 0) so that NaN is turned away along with zero and negatives, before the
// logarithm. An amplitude of 0.125 gives about -18.06 dB.
std::optional<double> Dbfs(float level) {
  if (!(level > 0.0f) || !std::isfinite(level)) return std::nullopt;
  const double db = 20.0 * std::log10(static_cast<double>(level));
  if (db <= kSilenceDb) return std::nullopt;
  return db;
}

std::string JsonDb(float level) {
  const auto db = Dbfs(level);
  if (!db) return "null";
  char text[32];
  // Rounded to tenths first, then a trailing ".0" is dropped: -18.06 becomes "-18.1", -18.02
  // becomes "-18". A level just under full scale, such as -0.04 dB, would come out as "-0", hence
  // the last line.
  std::snprintf(text, sizeof text, "%.1f", std::round(*db * 10.0) / 10.0);
  std::string out = text;
  if (out.ends_with(".0")) out.resize(out.size() - 2);
  return out == "-0" ? "0" : out;
}

}  // namespace

std::string LevelText(float peak) {
  const auto db = Dbfs(peak);
  if (!db) return "silent";
  char text[32];
  // Rounding to an integer leaves no negative zero: -0.3 dB prints as "0".
  const long whole = std::lround(*db);
  std::snprintf(text, sizeof text, "%ld", whole);
  return text;
}

std::string PathText(const PathStatus& path) {
  std::string text;
  switch (StateOf(path)) {
    case State::in_path: {
      const std::string level = LevelText(path.peak_out);
      text = "in the path: " + Streams(path.streams, "playing") + ", out " +
             (level == "silent" ? level : level + " dBFS") + " to " + OutputName(path);
      break;
    }
    case State::nothing_plays:
      text = "nothing plays (in the path to " + OutputName(path) + ")";
      break;
    case State::no_sound:
      text = "no sound reaches it: " + Streams(path.streams, "linked") +
             ", but the sound server does not run it (output " + OutputName(path) + ")";
      break;
    case State::not_linked:
      if (!path.sound_server) {
        text = "not linked to any output: no sound server to play through";
      } else if (path.wanted_description.empty()) {
        text = "not linked to any output: there is no output to play to";
      } else {
        text = "not linked to any output: the sound server has not linked it to " +
               PrintableText(path.wanted_description) + " (yet)";
      }
      // Returns before the suffixes below, which are added only when an output is linked.
      return text;
  }
  if (path.bypass) text += " (bypassed)";
  if (path.limiting) text += " (limiting)";
  return text;
}

std::string PathJson(const PathStatus& path) {
  // The first field has no comma; each later one brings its own, so a new field must start with a
  // comma too.
  std::string json = std::string("{\"state\":\"") + StateName(StateOf(path)) + "\"";
  json += ",\"text\":" + JsonString(PathText(path));
  json += std::string(",\"sound_server\":") + (path.sound_server ? "true" : "false");
  if (path.output.empty()) {
    json += ",\"output\":null";
  } else {
    json += ",\"output\":{\"name\":" + JsonString(path.output) +
            ",\"description\":" + JsonString(path.output_description) + "}";
  }
  json += ",\"wanted\":" + (path.wanted_description.empty() ? std::string("null")
                                                            : JsonString(path.wanted_description));
  json += ",\"streams\":" + std::to_string(path.streams);
  json += std::string(",\"cycles\":") + (path.cycles ? "true" : "false");
  json += std::string(",\"limiting\":") + (path.limiting ? "true" : "false");
  // The levels depend on cycles alone, not on the state: with no streams but cycles set they are
  // still given.
  if (path.cycles) {
    json += ",\"in\":{\"peak_dbfs\":" + JsonDb(path.peak_in) +
            ",\"rms_dbfs\":" + JsonDb(path.rms_in) +
            "},\"out\":{\"peak_dbfs\":" + JsonDb(path.peak_out) +
            ",\"rms_dbfs\":" + JsonDb(path.rms_out) + "}";
  } else {
    json += ",\"in\":null,\"out\":null";
  }
  return json + "}";
}

}  // namespace control
