#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dspsim/engine/audio_engine.h"
#include "dspsim/engine/level_meter.h"
#include "dspsim/filter/gain_words.h"

namespace dspsim {

// The board's sound: an audio sink in the PipeWire graph, node name
// `coravel_equalizer`, described as "Coravel Equalizer", two channels FL FR.
// What is played there is equalized by the audio engine and played on to the
// default output, at the graph's rate and block size. The only file that
// speaks PipeWire's C API.
class PipeWireSink {
 public:
  struct Options {
    // Leave the default output alone instead of taking it while running.
    bool keep_default = false;
    PhaseMode phase = PhaseMode::linear;
    // The output passes the engine's peak limiter: never above -0.1 dBFS.
    bool limiter = true;
  };

  // What the sound has to say (the rate it equalizes at, the output it
  // plays to), from the loop's and the engine maker's threads, some with
  // the loop's lock held: it must never wait for whoever reads it.
  using Say = std::function<void(const std::string&)>;

  PipeWireSink(Options options, Say say);
  // Disconnects, giving the default output back.
  ~PipeWireSink();
  PipeWireSink(const PipeWireSink&) = delete;
  PipeWireSink& operator=(const PipeWireSink&) = delete;

  // Connects to the PipeWire of this session and offers the sink. False when
  // no PipeWire answers; try again later.
  bool connect();
  // True between a successful Connect and the PipeWire connection's end.
  bool connected() const;
  // Gives the default output back and leaves the graph.
  void disconnect();

  // Readable when the PipeWire connection has ended (read it to clear it):
  // a caller waiting for other things learns of it without looking from
  // time to time.
  int brokenFd() const;

  // The gains to play with from now on; kept across reconnections.
  void setGains(const GainBlock& gains);
  // Switches to `mode` while playing, with the engine's crossfade; kept
  // across reconnections and rate changes.
  void setPhaseMode(PhaseMode mode);
  // The output stage's level from now on, with the engine's crossfade; kept
  // across reconnections and rate changes.
  void setPreamp(OutputPreamp preamp);

  // What the sound is doing now, for the board's status.
  struct Status {
    std::string output;  // node name of the device played to; empty when none
    std::string output_description;
    uint32_t rate = 0;             // of the engine playing; 0 when none
    uint32_t delay_frames = 0;     // declared to the graph
    uint64_t limiter_actions = 0;  // since this sink was made
    // The level a matched bypass plays at (AudioEngine::matchedDb).
    double matched_db = 0.0;
    // The engine playing is still designing a change asked for
    // (AudioEngine::designed); false when none plays.
    bool settling = false;
  };
  Status status() const;

  // The output device the equalized sound went to last: its node name,
  // empty until it has gone to one (it stays so while no output is left and
  // while disconnected), and whether it went there, since the last call,
  // standing in for an output that went away.
  struct OutputMove {
    std::string name;
    bool standing_in = false;
  };
  OutputMove takeOutput();
  // Readable when the output has changed (read it to clear it).
  int outputFd() const;

  // Where the board stands in the sound's path, for its path status.
  struct Path {
    bool connected = false;
    // The output our own sound is linked to now; empty when none.
    std::string output;
    std::string output_description;
    // What the user calls the output our sound is meant to go to.
    std::string wanted_description;
    uint32_t streams = 0;  // linked into our sink
    // The graph runs our nodes (not suspended, not paused).
    bool streaming = false;
    // Blocks played since the sink was made: moving while the graph runs us.
    uint64_t blocks = 0;
    uint64_t limiter_actions = 0;  // as in Status
    // The last second's levels into the board and out of it.
    LevelMeter::Levels in, out;
  };
  Path path() const;
  // Readable when the path may have changed (links made or gone, the
  // streams started or stopped); read it to clear it.
  int pathFd() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dspsim
