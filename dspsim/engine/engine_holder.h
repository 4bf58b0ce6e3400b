#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "dspsim/engine/audio_engine.h"
#include "dspsim/filter/gain_words.h"

namespace dspsim {

// The engine's life: one AudioEngine a sample rate, made on a thread of the
// holder's own (the engine maker), handed to the data thread by a pointer
// swap and, once the data thread has left it, freed on the maker thread.
// Designing a filter and planning its transforms takes long enough
// (hundreds of milliseconds at high rates) that neither the data thread nor
// the thread that learns of the rate may wait for it; the old engine plays
// on meanwhile.
//
// Three sides use it:
// - the control side (the holder's owner, e.g. the sound graph's loop)
//   asks for rates and reads current() under its own lock;
// - the maker thread makes engines and calls back into the owner;
// - the data thread takes the engine of each block through a Block, which
//   never allocates, frees, locks or calls the system.
class EngineHolder {
 public:
  // What the holder needs of its owner, called on the maker thread.
  class Owner {
   public:
    virtual ~Owner() = default;
    // The owner's lock, which guards its use of current(); held around the
    // swap and installed().
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // Under lock(): `fresh` plays from the next block on. `replaced` is the
    // engine it took over from (null for the first), still alive here and
    // freed once the data thread has left it.
    virtual void installed(AudioEngine& fresh, const AudioEngine* replaced) = 0;
    // Once a checkPriorityAfter() has waited its time, without the lock.
    virtual void checkPriority() = 0;
  };

  // How the maker thread rests while a block is under way in the engine it
  // replaced; a block lasts milliseconds.
  using Rest = std::function<void()>;
  static void RestAMillisecond();

  EngineHolder(Limiter limiter, Owner& owner, Rest rest = RestAMillisecond);
  // Stops making and frees the engine in; the data thread must be done.
  ~EngineHolder();
  EngineHolder(const EngineHolder&) = delete;
  EngineHolder& operator=(const EngineHolder&) = delete;

  // Starts the maker thread, with no rate asked for yet.
  void start();
  // Ends the maker thread, between engines: the engine in stays in and
  // plays on until clear().
  void stop();
  // The data thread no longer plays: frees the engine in (current() is null
  // after it). Not on the data thread.
  void clear();

  // Any thread: the sound runs at `rate` now. Returns at once; the engine
  // for it comes in through Owner::installed(). A rate the engine cannot
  // serve leaves the old engine in.
  void useRate(uint32_t rate);
  // Any thread: the gains, the phase mode and the preamp the next engine
  // starts with (the engine in is the owner's to change).
  void designWith(const GainBlock& gains, PhaseMode mode, OutputPreamp preamp = {});
  // Any thread: Owner::checkPriority() on the maker thread after `grace`,
  // unless stopped before.
  void checkPriorityAfter(std::chrono::milliseconds grace);

  // Under the owner's lock: the engine in; null before the first.
  AudioEngine* current() const { return owner_engine_.get(); }

  // Data thread: the engine of one block. The holder frees no engine while
  // a Block that may have taken it lives.
  class Block {
   public:
    explicit Block(EngineHolder& holder) noexcept;
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    // Null while no engine is in: the block is silence.
    AudioEngine* engine() const noexcept { return engine_; }

   private:
    EngineHolder& holder_;
    AudioEngine* engine_;
  };

 private:
  void makeEngines();
  std::unique_ptr<AudioEngine> make(uint32_t rate, const GainBlock& gains, PhaseMode mode,
                                    OutputPreamp preamp) const;
  void freeWhenUnused(std::unique_ptr<AudioEngine> replaced) const;

  const Limiter limiter_;
  Owner& owner_;
  const Rest rest_;

  // Made and replaced on the maker thread under the owner's lock; `engine_`
  // is what the data thread plays with.
  std::unique_ptr<AudioEngine> owner_engine_;
  std::atomic<AudioEngine*> engine_{nullptr};
  // Blocks the data thread started and finished (odd while inside one).
  std::atomic<uint64_t> blocks_{0};

  // What the maker is asked for, under `mutex_`.
  std::mutex mutex_;
  std::condition_variable wake_;
  uint32_t wanted_rate_ = 0;
  GainBlock gains_ = FilledGains(kUnityWord);
  PhaseMode phase_ = PhaseMode::linear;
  OutputPreamp preamp_;
  bool stopping_ = false;
  bool check_priority_ = false;
  std::chrono::milliseconds grace_{0};
  std::thread maker_;
};

}  // namespace dspsim
