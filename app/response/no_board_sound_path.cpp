// Systems without the board service (Windows): the library always runs the
// DSP itself, and the window says so.
#include "app/response/board_sound_path.h"

BoardSoundPath::BoardSoundPath(std::string socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

BoardSoundPath::~BoardSoundPath() = default;

void BoardSoundPath::listen(Listener listener) { listener_ = std::move(listener); }

void BoardSoundPath::refresh() { tell({}); }

void BoardSoundPath::tell(const response::SoundPath& path) {
  if (listener_) listener_(path);
}

std::unique_ptr<SoundPathSource> boardSoundPath() {
  return std::make_unique<BoardSoundPath>(std::string());
}
