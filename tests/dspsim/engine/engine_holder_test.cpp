#include "dspsim/engine/engine_holder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/dspsim/engine/engine_probe.h"

namespace dspsim {
namespace {

// The holder's owner as a test sees it: a lock of its own, and a record of
// every engine that came in and of every priority check, which the test
// waits for. Nothing is waited for by the clock.
class RecordingOwner : public EngineHolder::Owner {
 public:
  void lock() override { owner_lock.lock(); }
  void unlock() override { owner_lock.unlock(); }

  void installed(AudioEngine& fresh, const AudioEngine* replaced) override {
    const std::lock_guard lock(record_mutex);
    installed_rates.push_back(fresh.sampleRate());
    replaced_rates.push_back(replaced ? replaced->sampleRate() : 0.0);
    changed.notify_all();
  }

  void checkPriority() override {
    const std::lock_guard lock(record_mutex);
    check_threads.push_back(std::this_thread::get_id());
    changed.notify_all();
  }

  // The maker thread rests while a block plays in the engine it replaced.
  void rest() {
    const std::lock_guard lock(record_mutex);
    ++rests;
    changed.notify_all();
  }

  template <typename Done>
  void waitUntil(Done done) {
    std::unique_lock lock(record_mutex);
    changed.wait(lock, [&] { return done(); });
  }

  void waitForInstalls(std::size_t count) {
    waitUntil([&] { return installed_rates.size() >= count; });
  }

  std::mutex owner_lock;
  std::mutex record_mutex;
  std::condition_variable changed;
  std::vector<double> installed_rates;
  std::vector<double> replaced_rates;
  std::vector<std::thread::id> check_threads;
  int rests = 0;
};

struct EngineHolderTest : testing::Test {
  void SetUp() override { holder.start(); }

  AudioEngine* current() {
    const std::lock_guard lock(owner.owner_lock);
    return holder.current();
  }

  RecordingOwner owner;
  EngineHolder holder{Limiter::on, owner, [this] {
                        owner.rest();
                        std::this_thread::yield();
                      }};
};

// A data thread that plays blocks of a tone for as long as it is let, as the
// sound server's would.
class DataThread {
 public:
  explicit DataThread(EngineHolder& holder) : holder_(holder), thread_([this] { play(); }) {}
  ~DataThread() {
    stopping_ = true;
    thread_.join();
  }

  // Waits until a block that began after this call has ended, and tells
  // which engine it played.
  const AudioEngine* nextEngine() const {
    const std::size_t now = played_;
    // The block counted next may have begun before the call.
    while (played_ < now + 2) std::this_thread::yield();
    return last_engine_;
  }

 private:
  void play() {
    const std::vector<float> tone = probe::Tone(1000.0, 0.9, 48000.0, 128);
    std::vector<float> left(tone.size()), right(tone.size());
    while (!stopping_) {
      const EngineHolder::Block block(holder_);
      AudioEngine* const engine = block.engine();
      if (engine != nullptr) engine->process(tone, tone, left, right);
      last_engine_ = engine;
      ++played_;
    }
  }

  EngineHolder& holder_;
  std::atomic<bool> stopping_{false};
  std::atomic<const AudioEngine*> last_engine_{nullptr};
  std::atomic<std::size_t> played_{0};
  std::thread thread_;
};

TEST_F(EngineHolderTest, SwapsEnginesWhileBlocksPlay) {
  const std::vector<double> rates = {48000, 44100, 96000, 48000};
  {
    const DataThread data(holder);
    for (std::size_t i = 0; i < rates.size(); ++i) {
      holder.useRate(static_cast<uint32_t>(rates[i]));
      owner.waitForInstalls(i + 1);
      EXPECT_EQ(data.nextEngine(), current())
          << "after the engine at " << rates[i] << " Hz came in";
    }
  }
  EXPECT_EQ(owner.installed_rates, rates);
  EXPECT_EQ(owner.replaced_rates, (std::vector<double>{0, 48000, 44100, 96000}));
  EXPECT_EQ(current()->sampleRate(), 48000);
}

// The replaced engine is freed only once the block that took it has ended:
// the data thread stays inside a block of the old engine while two engines
// come in after it, and plays that block once the maker has had to rest.
// An engine freed at once would be played after its release (the sanitizer
// stops the test), and the maker would never rest.
TEST_F(EngineHolderTest, ReplacedEngineOutlivesTheBlockThatTookIt) {
  holder.useRate(48000);
  owner.waitForInstalls(1);
  std::atomic<bool> inside{false};
  std::thread data([&] {
    const EngineHolder::Block block(holder);
    inside = true;
    owner.changed.notify_all();
    owner.waitUntil([&] { return owner.rests > 0 || owner.installed_rates.size() >= 3; });
    const std::vector<float> tone = probe::Tone(1000.0, 0.5, 48000.0, 256);
    std::vector<float> out(tone.size());
    block.engine()->process(tone, tone, out, out);
  });
  owner.waitUntil([&] { return inside.load(); });
  holder.useRate(44100);
  owner.waitForInstalls(2);
  holder.useRate(96000);
  owner.waitForInstalls(3);
  data.join();

  EXPECT_GT(owner.rests, 0);
  EXPECT_EQ(owner.installed_rates, (std::vector<double>{48000, 44100, 96000}));
}

// The engine made for a new rate plays the gains and the phase mode asked
// for from its first blocks, before its owner has changed anything.
TEST_F(EngineHolderTest, NewEngineStartsWithTheDesignAskedFor) {
  holder.designWith(FilledGains(std::bit_cast<uint32_t>(0.001f)), PhaseMode::minimum);  // -60 dB
  holder.useRate(48000);
  owner.waitForInstalls(1);
  AudioEngine* const engine = current();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->phaseMode(), PhaseMode::minimum);

  const std::vector<float> tone = probe::Tone(1000.0, 0.5, 48000.0, 9600);
  std::vector<float> left(tone.size()), right(tone.size());
  engine->process(tone, tone, left, right);
  // Past the crossfade from the engine's first design and the filter's
  // ringing, the tone is 60 dB down.
  const auto tail = std::span(left).subspan(4800);
  const float peak = std::ranges::max(tail, {}, [](float s) { return std::abs(s); });
  EXPECT_LT(std::abs(peak), 1e-3f);
}

TEST_F(EngineHolderTest, ChecksPriorityOnceOnTheMakerThread) {
  holder.checkPriorityAfter(std::chrono::milliseconds(0));
  owner.waitUntil([&] { return !owner.check_threads.empty(); });
  holder.stop();
  ASSERT_EQ(owner.check_threads.size(), 1u);
  EXPECT_NE(owner.check_threads.front(), std::this_thread::get_id());
}

}  // namespace
}  // namespace dspsim
