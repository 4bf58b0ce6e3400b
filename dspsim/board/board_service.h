#pragma once

#include <optional>

#include "dspsim/board/device_sets.h"
#include "dspsim/engine/output_preamp.h"
#include "dspsim/filter/gain_words.h"
#include "dspsim/filter/phase_mode.h"
#include "dspsim/library/dsp_state.h"
#include "dspsim/protocol/board_protocol.h"

namespace dspsim::board {

inline constexpr char kBoardVersionText[] = "RUDEVOVED software DSP 1.0.0 (board service)";

// What the board keeps across its restarts: the session, its data file path,
// the gains it plays with, the words staged for the next programming and
// whether the user bypasses the equalizer, and the output stage's preamp;
// with a curve per output, the output device those are for and every other
// device's set.
struct SavedState {
  bool session_open = false;
  std::string path;
  GainBlock gains = FilledGains(kUnityWord);
  GainBlock staged = FilledGains(kUnityWord);
  bool bypass = false;
  Preamp preamp;
  DeviceSets devices;
  bool operator==(const SavedState&) const = default;
};

// The set the board plays with now, as a device's set.
DeviceSet SetInUse(const SavedState& state);

// The board's DSP behind the protocol: runs each request on the one DSP all
// clients share and answers it. The control's operations change what the
// user asks for (the bypass, the phase mode, gains) and answer with the
// status the service knows; the sound's part of it (output, rate, delay,
// limiter) is the caller's to fill in.
class BoardService {
 public:
  // What a device the board has never played to starts with, with a curve
  // per device: the set in use (its gains and bypass), or flat (every band
  // at 0 dB, not bypassed).
  enum class NewDevice { current, flat };

  // With `curve_per_device`, the board keeps one set per output device and
  // plays the set of the device its sound goes to (UseOutput). `phase`: the
  // phase mode the board starts in.
  explicit BoardService(bool curve_per_device = false, PhaseMode phase = PhaseMode::linear,
                        NewDevice new_device = NewDevice::current)
      : per_device_(curve_per_device), new_device_(new_device), phase_(phase) {}

  Reply handle(const Request& request);

  // The board's sound now goes to the output device of node name `device`;
  // `standing_in` when it goes there because the device played to before
  // went away. With a curve per device, that device's set plays from now
  // on: its own, or, for a device never seen before, what NewDevice says,
  // which becomes its own; every change is then the device's. A device
  // never seen that comes in place of one gone (a headset renamed by a
  // Bluetooth profile switch) starts, with NewDevice::current, with the set
  // of the device gone, not with that of an output that stood in for it
  // meanwhile. Without a curve per device, nothing changes but the name.
  DeviceSets::Move useOutput(const std::string& device, bool standing_in = false);
  // What the device of the last move that found it new started with.
  enum class Start { curve_in_use, flat, curve_of_device_gone };
  Start lastStart() const { return last_start_; }
  // The node name of the output device the board's sound goes to, as last
  // told to UseOutput; empty before.
  const std::string& outputDevice() const { return output_device_; }

  // Puts the DSP into a state saved earlier, through the DSP's own
  // operations, so it is exactly what those operations would have left.
  void restore(const SavedState& state);
  SavedState saved() const;

  const Dsp& dsp() const { return dsp_; }
  bool bypass() const { return bypass_; }
  // Bypassed at the curve's level (the last bypass asked for it).
  bool bypassMatched() const { return bypass_ && matched_; }
  const Preamp& preamp() const { return preamp_; }
  PhaseMode phase() const { return phase_; }
  // What the sound plays with: the gains, or unity gains while bypassed, so
  // that the sound passes unchanged through the same kind of filter, as
  // late as with the gains.
  GainBlock playedGains() const;
  // The preamp the sound plays with: the one asked for, or none while
  // bypassed, so that the sound passes unchanged; or, bypassed matched,
  // the level the curve played at.
  OutputPreamp playedPreamp() const;

 private:
  bool per_device_;
  NewDevice new_device_;
  // The set of the device that went away, while others stand in for it.
  std::optional<DeviceSet> gone_set_;
  Start last_start_ = Start::curve_in_use;
  Dsp dsp_;
  DeviceSets devices_;
  std::string output_device_;
  bool bypass_ = false;
  // Not kept across restarts: the level to match is measured by the engine
  // playing, which starts anew with the board.
  bool matched_ = false;
  Preamp preamp_;
  PhaseMode phase_;
};

}  // namespace dspsim::board
