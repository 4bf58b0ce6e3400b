#pragma once

#include "dspsim/board_protocol.h"
#include "dspsim/dsp_state.h"
#include "dspsim/gain_words.h"

namespace dspsim::board {

inline constexpr char kBoardVersionText[] = "RUDEVOVED software DSP 1.0.0 (board service)";

// What the board keeps across its restarts: the session, its data file path,
// the gains it plays with, the words staged for the next programming and
// whether the user bypasses the equalizer.
struct SavedState {
  bool session_open = false;
  std::string path;
  GainBlock gains = FilledGains(kUnityWord);
  GainBlock staged = FilledGains(kUnityWord);
  bool bypass = false;
  bool operator==(const SavedState&) const = default;
};

// The board's DSP behind the protocol: runs each request on the one DSP all
// clients share and answers it. The control's operations change what the
// user asks for (the bypass, the phase mode, gains) and answer with the
// status the service knows; the sound's part of it (output, rate, delay,
// limiter) is the caller's to fill in.
class BoardService {
 public:
  explicit BoardService(PhaseMode phase = PhaseMode::linear) : phase_(phase) {}

  Reply Handle(const Request& request);

  // Puts the DSP into a state saved earlier, through the DSP's own
  // operations, so it is exactly what those operations would have left.
  void Restore(const SavedState& state);
  SavedState Saved() const;

  const Dsp& dsp() const { return dsp_; }
  bool bypass() const { return bypass_; }
  PhaseMode phase() const { return phase_; }
  // What the sound plays with: the gains, or unity gains while bypassed, so
  // that the sound passes unchanged through the same kind of filter, as
  // late as with the gains.
  GainBlock played_gains() const;

 private:
  // Programs the DSP with `gains` as function 100 would, leaving the words
  // staged for the program's next programming as they were.
  void Program(const GainBlock& gains);

  Dsp dsp_;
  bool bypass_ = false;
  PhaseMode phase_;
};

}  // namespace dspsim::board
