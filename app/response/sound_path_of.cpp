/*
 * Translates a board's path status into a response::SoundPath, copying the plain facts first and
 * then choosing one state by testing for the most basic obstacle first.
 */
#include "app/response/board_sound_path.h"

response::SoundPath soundPathOf(const dspsim::board::PathStatus& path) {
  using State = response::SoundPath::State;
  response::SoundPath sound;
  // What the user calls an output: its description, else its node name.
  const auto name = [](const std::string& description, const std::string& node) {
    return QString::fromStdString(description.empty() ? node : description);
  };
  sound.output = name(path.output_description, path.output);
  sound.streams = static_cast<int>(path.streams);
  sound.bypassed = path.bypass;
  sound.limiting = path.limiting;
  if (!path.sound_server) {
    sound.state = State::no_sound_server;
  } else if (path.output.empty()) {
    sound.state = State::not_linked;
    // The output's node name is empty here, so the description of the wanted output is given
    // instead, empty if there is none.
    sound.output = name(path.wanted_description, {});
  } else if (path.streams == 0) {
    sound.state = State::nothing_plays;
  } else {
    sound.state = path.cycles ? State::in_path : State::no_sound;
  }
  return sound;
}
