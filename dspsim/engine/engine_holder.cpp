#include "dspsim/engine/engine_holder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <exception>
#include <utility>

namespace dspsim {
namespace {

std::array<float, kGainWordCount> FloatWords(const GainBlock& block) {
  std::array<float, kGainWordCount> words{};
  std::ranges::transform(block, words.begin(), [](uint32_t w) { return std::bit_cast<float>(w); });
  return words;
}

}  // namespace

void EngineHolder::RestAMillisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

EngineHolder::EngineHolder(Limiter limiter, Owner& owner, Rest rest)
    : limiter_(limiter), owner_(owner), rest_(std::move(rest)) {}

EngineHolder::~EngineHolder() {
  stop();
  clear();
}

void EngineHolder::start() {
  stop();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = false;
    check_priority_ = false;
    wanted_rate_ = 0;
  }
  maker_ = std::thread([this] { makeEngines(); });
}

void EngineHolder::stop() {
  if (!maker_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  maker_.join();
}

void EngineHolder::clear() {
  engine_.store(nullptr, std::memory_order_seq_cst);
  freeWhenUnused(std::move(owner_engine_));
}

void EngineHolder::useRate(uint32_t rate) {
  {
    const std::lock_guard lock(mutex_);
    if (wanted_rate_ == rate) return;
    wanted_rate_ = rate;
  }
  wake_.notify_all();
}

void EngineHolder::designWith(const GainBlock& gains, PhaseMode mode, OutputPreamp preamp) {
  const std::lock_guard lock(mutex_);
  gains_ = gains;
  phase_ = mode;
  preamp_ = preamp;
}

void EngineHolder::checkPriorityAfter(std::chrono::milliseconds grace) {
  {
    const std::lock_guard lock(mutex_);
    check_priority_ = true;
    grace_ = grace;
  }
  wake_.notify_all();
}

// Makes an engine whenever the rate asked for is not the one made, hands it
// to the data thread under the owner's lock (a pointer swap), and frees the
// engine it replaced once the data thread is no longer inside it. Sleeps in
// between.
void EngineHolder::makeEngines() {
  uint32_t made_rate = 0;
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stopping_ || check_priority_ || wanted_rate_ != made_rate; });
    if (stopping_) return;
    if (check_priority_) {
      check_priority_ = false;
      if (wake_.wait_for(lock, grace_, [&] { return stopping_; })) return;
      lock.unlock();
      owner_.checkPriority();
      lock.lock();
      continue;
    }
    const uint32_t rate = made_rate = wanted_rate_;
    const GainBlock gains = gains_;
    const PhaseMode mode = phase_;
    const OutputPreamp preamp = preamp_;
    lock.unlock();
    if (std::unique_ptr<AudioEngine> fresh = make(rate, gains, mode, preamp)) {
      owner_.lock();
      engine_.store(fresh.get(), std::memory_order_seq_cst);
      std::unique_ptr<AudioEngine> replaced = std::exchange(owner_engine_, std::move(fresh));
      owner_.installed(*owner_engine_, replaced.get());
      owner_.unlock();
      freeWhenUnused(std::move(replaced));
    }
    lock.lock();
  }
}

std::unique_ptr<AudioEngine> EngineHolder::make(uint32_t rate, const GainBlock& gains,
                                                PhaseMode mode, OutputPreamp preamp) const {
  try {
    auto fresh = std::make_unique<AudioEngine>(static_cast<double>(rate), mode, limiter_);
    fresh->setGainWords(FloatWords(gains));
    // From its first block: a new rate must not play louder for a moment.
    fresh->setPreamp(preamp);
    fresh->waitUntilDesigned();
    return fresh;
  } catch (const std::exception&) {
    return nullptr;  // a rate the engine cannot serve, or no memory: the old one plays on
  }
}

// The data thread counts every block it starts and ends (odd: inside one).
// Once the engine pointer has been swapped, a block that begins later takes
// the new engine, so the old one is free as soon as no block is under way or
// the one under way has ended: at most one block's wait.
void EngineHolder::freeWhenUnused(std::unique_ptr<AudioEngine> replaced) const {
  if (!replaced) return;
  const uint64_t seen = blocks_.load(std::memory_order_seq_cst);
  while ((seen & 1) != 0 && blocks_.load(std::memory_order_seq_cst) == seen) rest_();
  replaced.reset();
}

EngineHolder::Block::Block(EngineHolder& holder) noexcept : holder_(holder) {
  holder_.blocks_.fetch_add(1, std::memory_order_seq_cst);
  engine_ = holder_.engine_.load(std::memory_order_seq_cst);
}

EngineHolder::Block::~Block() { holder_.blocks_.fetch_add(1, std::memory_order_seq_cst); }

}  // namespace dspsim
