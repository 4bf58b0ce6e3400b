#pragma once

#include "dspsim/filter/gain_words.h"
#include "dspsim/library/dsp_state.h"
#include "dspsim/protocol/board_protocol.h"

namespace dspsim::board {

inline constexpr char kBoardVersionText[] = "RUDEVOVED software DSP 1.0.0 (board service)";

// What the board keeps across its restarts: the session, its data file path,
// the gains it plays with and the words staged for the next programming.
struct SavedState {
  bool session_open = false;
  std::string path;
  GainBlock gains = FilledGains(kUnityWord);
  GainBlock staged = FilledGains(kUnityWord);
  bool operator==(const SavedState&) const = default;
};

// The board's DSP behind the protocol: runs each request on the one DSP all
// clients share and answers it.
class BoardService {
 public:
  Reply Handle(const Request& request);

  // Puts the DSP into a state saved earlier, through the DSP's own
  // operations, so it is exactly what those operations would have left.
  void Restore(const SavedState& state);
  SavedState Saved() const;

  const Dsp& dsp() const { return dsp_; }

 private:
  Dsp dsp_;
};

}  // namespace dspsim::board
