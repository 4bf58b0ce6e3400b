#pragma once

#include <functional>
#include <memory>

#include "response/sound_path.h"

// Who tells the "Frequency Response" window where the sound goes: the board
// through its socket in the program, a fake in tests.
class SoundPathSource {
 public:
  using Listener = std::function<void(const response::SoundPath&)>;
  virtual ~SoundPathSource() = default;
  // From now on `listener` hears where the sound goes whenever that
  // changes, the first time as soon as it is known.
  virtual void listen(Listener listener) = 0;
  // Asks again now: the window opens. A board that has started since (or
  // gone) is found.
  virtual void refresh() = 0;
};

// The board at its usual socket (board_sound_path.h).
std::unique_ptr<SoundPathSource> boardSoundPath();
