#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "dspsim/engine/block_levels.h"
#include "dspsim/engine/output_preamp.h"
#include "dspsim/filter/phase_mode.h"

namespace dspsim {

// Whether the output passes the peak limiter (peak_limiter.h): on, nothing
// leaves the engine above -0.1 dBFS, at the cost of the limiter's short
// look-ahead in latencyFrames(); off, the equalizer's output is clipped to
// [-1, 1] as it is.
enum class Limiter { off, on };

// The software DSP's real-time stereo equalizer: the left channel through the
// left bands, the right channel through the right bands, at any sample rate.
//
// Two sides use it. The control side (any thread but the audio thread; not
// real-time) sets gains and the phase mode; a design thread of the engine
// designs the new filters and prepares their transforms, and hands them over
// through an atomic pointer. The audio thread calls process(), which never
// allocates, locks, waits or makes a system call; it picks up a handed-over
// filter between blocks and crossfades to it over a fixed few milliseconds.
//
// A change of sample rate needs a new engine, made off the audio thread.
class AudioEngine {
 public:
  // Not real-time: designs the first filter (every band at unity gain) before
  // returning, so the first block is already equalized. Throws
  // std::invalid_argument for a sample rate outside 8000..384000 Hz.
  AudioEngine(double sampleRate, PhaseMode mode, Limiter limiter = Limiter::off);
  // Joins the design thread.
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // Control side. The 32 gain words in the order the library keeps the gains
  // that function 100 programs: right bands 1-16, then left bands 1-16. A word
  // maps to a gain as the library's transfer measurement maps it (not finite
  // or not above 0: muted; above 10^6: 10^6). Returns at once; the new filter
  // is live a design later.
  void setGainWords(std::span<const float, 32> words);
  // Control side. Switches both channels to the other kind of filter, with
  // the same crossfade as a gain change.
  void setPhaseMode(PhaseMode mode);
  // The mode last asked for.
  PhaseMode phaseMode() const;
  // Control side. The output stage's level from now on (output_preamp.h),
  // with the same crossfade as a gain change; automatic, it follows every
  // later gain change in the same crossfade as the gains.
  void setPreamp(OutputPreamp preamp);

  // Control side. Sound flows again after a pause: the design thread,
  // asleep once no block came for a second, watches the block size again
  // (the partition follows it).
  void resume();

  // Control side, for tests and start-up: blocks until every change asked for
  // so far has been designed and handed over, so the audio thread's next
  // block starts the crossfade to it.
  void waitUntilDesigned();
  // Control side: every change asked for so far is designed and handed
  // over (the state waitUntilDesigned waits for), without waiting.
  bool designed() const;

  // Audio thread. Equalizes one block of frames: sound servers use 1..8192
  // and may change the size from call to call; longer blocks are taken in
  // pieces of kMaxBlockFrames. The spans should have one length; only the
  // shortest span's length is processed. Each output may be its channel's
  // input (in place). Non-finite input samples are taken as silence. Output samples beyond [-1, 1]
  // are clipped and counted.
  void process(std::span<const float> inLeft, std::span<const float> inRight,
               std::span<float> outLeft, std::span<float> outRight) noexcept;

  // Audio thread, after process(): the levels of what the last call took
  // in, both channels together, samples that are no number as silence. The
  // engine measures them for its matched level anyway; a meter of the input
  // takes them from here instead of going over the samples again.
  const BlockLevels& lastInputLevels() const noexcept;

  // Any thread. The running count of output samples clipped to [-1, 1], both
  // channels together, since the engine was made.
  std::uint64_t clippedSamples() const noexcept;
  // Any thread. How often the limiter started lowering the level since the
  // engine was made (0 without a limiter).
  std::uint64_t limiterActions() const noexcept;
  // Any thread. The level, in dB, a matched preamp (output_preamp.h) plays
  // at, or would take on now: what the curve did to the programme's level
  // over the last few seconds it played; 0 before any programme.
  double matchedDb() const noexcept;
  // Any thread. The delay the filter now playing adds, in frames: half the
  // filter length in linear phase, 0 in minimum phase (whose delay, at most a
  // few milliseconds, depends on frequency and gains), plus the limiter's
  // look-ahead when it is on. Blocks add no delay of their own, whatever
  // their size.
  std::size_t latencyFrames() const noexcept;
  // Any thread. What latencyFrames() becomes once a filter of `mode` plays:
  // the delay to declare as soon as a switch is asked for.
  std::size_t latencyFramesOf(PhaseMode mode) const noexcept;

  double sampleRate() const noexcept;
  // Frames over which a new filter fades in.
  std::size_t crossfadeFrames() const noexcept;

  // The most frames processed in one piece; longer calls are split.
  static constexpr std::size_t kMaxBlockFrames = 8192;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dspsim
