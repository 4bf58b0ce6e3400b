#pragma once

#include <QString>

// Where the equalized sound goes, as the "Frequency Response" window says
// it below its plot: the DSP that answers may be the in-process one, which
// plays nothing, or the board, which may or may not be in the desktop's
// sound path. No I/O here.
namespace response {

struct SoundPath {
  enum class State {
    in_process,       // no board answers: the library runs the DSP itself
    no_sound_server,  // the board runs, but there is no sound server
    not_linked,       // the board is linked to no output
    nothing_plays,    // in the path, and no stream plays into it
    no_sound,         // streams are linked, but the sound server does not run it
    in_path,          // sound passes through the board
  };
  State state = State::in_process;
  // What the user calls the output the board plays to (or means to, while
  // not linked); empty when there is none.
  QString output;
  int streams = 0;
  bool bypassed = false;
  bool limiting = false;
  bool operator==(const SoundPath&) const = default;
};

// One line, for example "Board: playing to Speakers, in the path".
QString soundPathText(const SoundPath& path);

}  // namespace response
