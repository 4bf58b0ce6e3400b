#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "app/response/sound_path_source.h"
#include "dspsim/protocol/board_protocol.h"

class QSocketNotifier;

// Where the sound goes, as the board's path status says it (the
// `zirovivizur-dsp status` first line's states, in the window's words).
response::SoundPath soundPathOf(const dspsim::board::PathStatus& path);

// The board's answer to "where does the sound go", read without waiting:
// a watch request stays open on the board's socket and the board answers
// it when its path changes, so the window learns of every change and
// nothing is asked again and again. The library's seven operations are not
// used: this only reads the board's state. Without a board (none runs, or
// the system has none) the sound goes nowhere: the in-process DSP.
class BoardSoundPath final : public QObject, public SoundPathSource {
 public:
  explicit BoardSoundPath(std::string socketPath, QObject* parent = nullptr);
  ~BoardSoundPath() override;

  void listen(Listener listener) override;
  void refresh() override;

 private:
  void connectToBoard();
  void disconnect();
  void readReplies();
  void watch(uint32_t seen);
  void tell(const response::SoundPath& path);

  std::string socketPath_;
  Listener listener_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::vector<uint8_t> received_;
};
