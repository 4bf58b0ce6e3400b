#include "dspsim/engine/audio_engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "dspsim/engine/block_levels.h"
#include "dspsim/engine/denormal_guard.h"
#include "dspsim/engine/engine_taps.h"
#include "dspsim/engine/history_ring.h"
#include "dspsim/engine/level_match.h"
#include "dspsim/engine/non_uniform_convolver.h"
#include "dspsim/engine/peak_limiter.h"
#include "dspsim/engine/vector_clones.h"
#include "dspsim/filter/band_gains.h"
#include "dspsim/filter/filter_designer.h"

namespace dspsim {

namespace {

constexpr double kMinSampleRate = 8000.0;
constexpr double kMaxSampleRate = 384000.0;

// Long enough that the step between two filters' outputs becomes a smooth
// ramp, short enough that a slider move is heard at once.
constexpr double kCrossfadeSeconds = 0.005;

// Until the first block shows the size the sound server uses: PipeWire's
// default quantum, so that by default the first sound needs no new partition.
constexpr std::size_t kFirstPartition = 1024;

// How often the design thread looks at the block sizes seen while sound
// flows: seldom, as each look wakes a thread beside the audio thread's,
// and a partition that waits a little longer for a new block size only costs
// a little more meanwhile (any partition takes any block).
constexpr auto kBlockWatchPoll = std::chrono::milliseconds(250);
// While look after look finds nothing to change, each waits twice as long as
// the one before, up to this: a sound server keeps its block size for
// minutes, and every look costs a wake-up of this thread (some 25 us of
// processor time, which at large blocks is more than one block's
// equalizing). A later change
// of block size is then followed a look or two after it, within a few
// seconds; the first looks after sound starts come as soon as before.
constexpr auto kLongestBlockWatchPoll = std::chrono::milliseconds(2000);
// How often it looks while a filter it handed over is still on its way (not
// yet taken, or crossfading): the audio thread takes the next filter only
// once the one it replaced has come back and been freed here, so this bounds
// how long a change waits behind the previous one.
constexpr auto kHandOverPoll = std::chrono::milliseconds(20);
// Without any block seen for this long it sleeps until asked for something
// (a change, or resume()): idle costs nothing.
constexpr auto kQuietBeforeSleep = std::chrono::seconds(1);

constexpr std::size_t kLeft = 0;
constexpr std::size_t kRight = 1;

// A NaN or infinity would stay in the filter's memory for its whole length;
// it enters as silence instead. Written as a compare and a select without
// branches, which the compiler turns into vector instructions; NaN fails the
// compare.
ZV_VECTOR_CLONES
void TakeFinite(const float* __restrict in, float* __restrict out, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    const float x = in[i];
    out[i] = std::fabs(x) <= std::numeric_limits<float>::max() ? x : 0.0f;
  }
}

// y += w (z - y): from the playing filter's output `y` to the incoming
// one's `z` by the weights `w`.
ZV_VECTOR_CLONES
void CrossFade(double* __restrict y, const double* __restrict z, const float* __restrict w,
               std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) y[i] += w[i] * (z[i] - y[i]);
}

// The output clipped to [-1, 1]; returns how many samples were beyond it.
// In single precision, with a select and a count of compares instead of
// branches, so that the compiler takes several samples at once.
ZV_VECTOR_CLONES
std::uint64_t ClipToOutput(const double* __restrict in, float* __restrict out,
                           std::size_t count) noexcept {
  unsigned clipped = 0;  // at most kMaxBlockFrames
  for (std::size_t i = 0; i < count; ++i) {
    const float v = static_cast<float>(in[i]);
    const bool over = std::fabs(v) > 1.0f;
    clipped += over ? 1u : 0u;
    out[i] = over ? std::copysign(1.0f, v) : v;
  }
  return clipped;
}

struct Settings {
  std::array<BandGains, 2> gains;
  PhaseMode mode;
  OutputPreamp preamp;
};

BandGains UnityGains() {
  BandGains gains;
  gains.fill(1.0);
  return gains;
}

// One filter of both channels, ready to run: what the design thread hands to
// the audio thread.
struct Stage {
  std::size_t latency;
  std::array<NonUniformConvolver, 2> channels;
  // The output stage's linear gain with this filter (the preamp's).
  double output_gain = 1.0;
  // The output gain is the level the curve played at before this stage,
  // filled in by the audio thread as it takes the stage.
  bool match_level = false;
};

}  // namespace

struct AudioEngine::Impl {
  Impl(double rate, PhaseMode mode, Limiter limiter);
  ~Impl();

  // Design thread.
  void RunDesigns();
  Stage* BuildStage(const Settings& settings, std::size_t partition);
  // Audio thread.
  void ProcessChunk(std::span<const float> in_left, std::span<const float> in_right,
                    std::span<float> out_left, std::span<float> out_right) noexcept;
  void TakeNextStage() noexcept;
  void ApplyOutputGain(std::size_t frames) noexcept;

  const double sample_rate;
  FilterDesigner designer;     // design thread, after the constructor
  std::vector<float> fade_in;  // weight of the incoming filter per frame

  // Audio thread only.
  std::array<HistoryRing, 2> history;
  std::array<std::vector<float>, 2> input;
  std::array<std::vector<double>, 2> playing_output;
  std::array<std::vector<double>, 2> incoming_output;
  Stage* playing = nullptr;
  Stage* incoming = nullptr;
  std::size_t fade_position = 0;
  std::optional<PeakLimiter> limiter;
  std::size_t lookahead = 0;
  LevelMatch level_match;
  BlockLevels input_levels;  // of the call under way, over its chunks

  // The hand-over: the design thread puts its newest stage into `pending`
  // (taking back one the audio thread never picked up); the audio thread
  // takes it, and after the crossfade leaves the stage it replaced in
  // `retired` for the design thread to free. It takes a new stage only once
  // `retired` is empty again, so neither side ever waits for the other.
  std::atomic<Stage*> pending{nullptr};
  std::atomic<Stage*> retired{nullptr};
  std::atomic<std::uint64_t> clipped{0};
  std::atomic<std::uint64_t> limiter_actions{0};
  std::atomic<double> matched_gain{1.0};
  std::atomic<std::size_t> latency{0};
  std::atomic<std::size_t> largest_block{0};

  // Control side, under `mutex`.
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable designed_cv;
  Settings requested;
  std::uint64_t requested_generation = 0;
  std::uint64_t designed_generation = 0;
  bool stopping = false;
  bool resumed = false;

  // Design thread only: the latest taps per channel and what they are for.
  std::array<std::optional<Settings>, 2> taps_for;
  std::array<std::vector<double>, 2> taps;
  std::size_t published_partition = kFirstPartition;

  std::thread design_thread;
};

AudioEngine::Impl::Impl(double rate, PhaseMode mode, Limiter limit)
    : sample_rate(rate),
      designer(rate, EngineTapCount(rate)),
      history{HistoryRing(designer.tapCount() + kMaxPartition),
              HistoryRing(designer.tapCount() + kMaxPartition)},
      requested{{UnityGains(), UnityGains()}, mode, OutputPreamp{}} {
  const auto fade_frames =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(kCrossfadeSeconds * rate)));
  fade_in.resize(fade_frames);
  for (std::size_t i = 0; i < fade_frames; ++i) {
    const double t = static_cast<double>(i + 1) / static_cast<double>(fade_frames + 1);
    fade_in[i] = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * t));
  }
  for (auto& buffer : input) buffer.assign(kMaxBlockFrames, 0.0f);
  for (auto* buffers : {&playing_output, &incoming_output}) {
    for (auto& buffer : *buffers) buffer.assign(kMaxBlockFrames, 0.0);
  }
  if (limit == Limiter::on) {
    limiter.emplace(rate);
    lookahead = limiter->lookaheadFrames();
  }
  playing = BuildStage(requested, published_partition);
  latency.store(playing->latency + lookahead);
  design_thread = std::thread([this] { RunDesigns(); });
}

AudioEngine::Impl::~Impl() {
  {
    const std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  design_thread.join();
  delete playing;
  delete incoming;
  delete pending.load();
  delete retired.load();
}

Stage* AudioEngine::Impl::BuildStage(const Settings& settings, std::size_t partition) {
  for (std::size_t c : {kLeft, kRight}) {
    const bool current = taps_for[c] && taps_for[c]->mode == settings.mode &&
                         taps_for[c]->gains[c] == settings.gains[c];
    if (current) continue;
    // Both channels often share their gains: one design serves both.
    const std::size_t other = 1 - c;
    if (c == kRight && settings.gains[kLeft] == settings.gains[kRight]) {
      taps[c] = taps[other];
    } else {
      taps[c] = designer.design(settings.gains[c], settings.mode);
    }
    taps_for[c] = settings;
  }
  const std::size_t delay = settings.mode == PhaseMode::linear ? designer.linearDelay() : 0;
  const double output_gain = std::pow(10.0, PreampDb(settings.preamp, settings.gains) / 20.0);
  // `partition` is the head's, which follows the blocks; the filter's middle
  // and end lie in one segment of longer partitions, which keeps the
  // quietest bands quiet in single precision (convolution_layout.h). The
  // audio thread runs the channels one after the other: one transform of
  // each size serves both.
  SharedTransforms transforms;
  const ConvolutionLayout layout = LayoutFor(partition, designer.tapCount());
  return new Stage{delay,
                   {NonUniformConvolver(taps[kLeft], layout, transforms),
                    NonUniformConvolver(taps[kRight], layout, transforms)},
                   output_gain,
                   settings.preamp.mode == OutputPreamp::Mode::matched};
}

void AudioEngine::Impl::RunDesigns() {
  std::unique_lock lock(mutex);
  std::chrono::milliseconds quiet{0};
  // Stages handed over and not yet back: each one published either comes
  // back untaken from `pending` or, once taken, sends the one it replaced
  // back through `retired`.
  int on_the_way = 0;
  std::chrono::milliseconds watch_poll = kBlockWatchPoll;
  while (true) {
    const auto asked = [this] {
      return stopping || resumed || requested_generation != designed_generation;
    };
    const auto poll = on_the_way > 0 ? kHandOverPoll : watch_poll;
    if (quiet >= kQuietBeforeSleep) {
      wake.wait(lock, asked);
    } else {
      wake.wait_for(lock, poll, asked);
    }
    if (stopping) return;
    if (resumed) {
      // The sound may come back in blocks of another size.
      quiet = std::chrono::milliseconds(0);
      watch_poll = kBlockWatchPoll;
    }
    resumed = false;
    if (Stage* back = retired.exchange(nullptr, std::memory_order_acq_rel)) {
      delete back;
      --on_the_way;
    }
    const std::size_t block = largest_block.exchange(0, std::memory_order_relaxed);
    quiet = block == 0 ? quiet + poll : std::chrono::milliseconds(0);
    const std::size_t partition =
        block == 0 ? published_partition : HeadPartitionFor(block, designer.tapCount());
    if (requested_generation == designed_generation && partition == published_partition) {
      if (block != 0 && on_the_way == 0) {
        watch_poll = std::min(2 * watch_poll, kLongestBlockWatchPoll);
      }
      // Nothing to design since the last look: the design's transforms go
      // until the next change, rather than stay in memory for the session.
      designer.release();
      continue;
    }
    watch_poll = kBlockWatchPoll;
    const Settings settings = requested;
    const std::uint64_t generation = requested_generation;
    lock.unlock();
    try {
      Stage* stage = BuildStage(settings, partition);
      ++on_the_way;
      if (Stage* untaken = pending.exchange(stage, std::memory_order_acq_rel)) {
        delete untaken;
        --on_the_way;
      }
      published_partition = partition;
    } catch (const std::bad_alloc&) {
      // Out of memory: the filter playing keeps playing, and the change
      // counts as done so that nobody waits for it.
    }
    lock.lock();
    designed_generation = generation;
    designed_cv.notify_all();
  }
}

void AudioEngine::Impl::TakeNextStage() noexcept {
  if (incoming != nullptr || retired.load(std::memory_order_acquire) != nullptr) return;
  Stage* next = pending.exchange(nullptr, std::memory_order_acq_rel);
  if (next == nullptr) return;
  // The new filter starts from the same past input as the playing one, so
  // both play the same sound through their own filter from the first frame.
  for (std::size_t c : {kLeft, kRight}) next->channels[c].prime(history[c]);
  if (next->match_level) next->output_gain = level_match.gain();
  incoming = next;
  fade_position = 0;
}

void AudioEngine::Impl::ProcessChunk(std::span<const float> in_left,
                                     std::span<const float> in_right, std::span<float> out_left,
                                     std::span<float> out_right) noexcept {
  TakeNextStage();
  const std::size_t frames = in_left.size();
  const std::array<std::span<const float>, 2> in{in_left, in_right};
  const std::array<std::span<float>, 2> out{out_left, out_right};
  std::uint64_t clipped_here = 0;
  for (std::size_t c : {kLeft, kRight}) TakeFinite(in[c].data(), input[c].data(), frames);
  const BlockLevels in_levels = LevelsOf(input[kLeft].data(), input[kRight].data(), frames);
  input_levels.peak = std::max(input_levels.peak, in_levels.peak);
  input_levels.squares += in_levels.squares;
  for (std::size_t c : {kLeft, kRight}) {
    const float* samples = input[c].data();
    history[c].append(samples, frames);
    double* y = playing_output[c].data();
    playing->channels[c].process(samples, y, frames);
    if (incoming != nullptr) {
      double* z = incoming_output[c].data();
      incoming->channels[c].process(samples, z, frames);
      // Within the fade, then (if the block goes on past its end) the
      // incoming filter alone.
      const std::size_t fading =
          std::min(frames, fade_in.size() - std::min(fade_position, fade_in.size()));
      CrossFade(y, z, fade_in.data() + fade_position, fading);
      std::copy(z + fading, z + frames, y + fading);
    }
  }
  ApplyOutputGain(frames);
  // Only the curve's own sound tells what the curve does to the level: not
  // a matched stage's, nor a crossfade's.
  if (!playing->match_level && incoming == nullptr) {
    level_match.add(in_levels.squares / static_cast<double>(2 * frames),
                    MeanSquare(playing_output[kLeft].data(), playing_output[kRight].data(), frames),
                    frames, sample_rate);
    matched_gain.store(level_match.gain(), std::memory_order_relaxed);
  }
  if (limiter) {
    limiter->process(playing_output[kLeft].data(), playing_output[kRight].data(), frames);
    limiter_actions.store(limiter->actions(), std::memory_order_relaxed);
  }
  for (std::size_t c : {kLeft, kRight}) {
    clipped_here += ClipToOutput(playing_output[c].data(), out[c].data(), frames);
  }
  if (clipped_here > 0) clipped.fetch_add(clipped_here, std::memory_order_relaxed);
  if (incoming != nullptr) {
    fade_position += frames;
    if (fade_position >= fade_in.size()) {
      retired.store(playing, std::memory_order_release);
      playing = incoming;
      incoming = nullptr;
      latency.store(playing->latency + lookahead, std::memory_order_relaxed);
    }
  }
}

// The output stage, ahead of the limiter: the playing filter's gain, or,
// while a new filter fades in, a gain that moves to the new one's along the
// same crossfade.
void AudioEngine::Impl::ApplyOutputGain(std::size_t frames) noexcept {
  const double from = playing->output_gain;
  const double to = incoming != nullptr ? incoming->output_gain : from;
  if (from == 1.0 && to == 1.0) return;
  for (std::size_t c : {kLeft, kRight}) {
    double* y = playing_output[c].data();
    if (from == to) {
      for (std::size_t i = 0; i < frames; ++i) y[i] *= from;
      continue;
    }
    for (std::size_t i = 0; i < frames; ++i) {
      const std::size_t position = fade_position + i;
      const double w = position < fade_in.size() ? fade_in[position] : 1.0;
      y[i] *= from + w * (to - from);
    }
  }
}

AudioEngine::AudioEngine(double sampleRate, PhaseMode mode, Limiter limiter) {
  if (!(sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate)) {
    throw std::invalid_argument("sample rate outside 8000..384000 Hz");
  }
  impl_ = std::make_unique<Impl>(sampleRate, mode, limiter);
}

AudioEngine::~AudioEngine() = default;

void AudioEngine::setGainWords(std::span<const float, 32> words) {
  GainBlock block{};
  std::transform(words.begin(), words.end(), block.begin(),
                 [](float word) { return std::bit_cast<std::uint32_t>(word); });
  const std::array<BandGains, 2> gains{ChannelGains(block, Channel::kLeft),
                                       ChannelGains(block, Channel::kRight)};
  {
    const std::lock_guard lock(impl_->mutex);
    if (impl_->requested.gains == gains) return;
    impl_->requested.gains = gains;
    ++impl_->requested_generation;
  }
  impl_->wake.notify_all();
}

void AudioEngine::setPhaseMode(PhaseMode mode) {
  {
    const std::lock_guard lock(impl_->mutex);
    if (impl_->requested.mode == mode) return;
    impl_->requested.mode = mode;
    ++impl_->requested_generation;
  }
  impl_->wake.notify_all();
}

void AudioEngine::setPreamp(OutputPreamp preamp) {
  {
    const std::lock_guard lock(impl_->mutex);
    if (impl_->requested.preamp == preamp) return;
    impl_->requested.preamp = preamp;
    ++impl_->requested_generation;
  }
  impl_->wake.notify_all();
}

void AudioEngine::resume() {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->resumed = true;
  }
  impl_->wake.notify_all();
}

PhaseMode AudioEngine::phaseMode() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->requested.mode;
}

bool AudioEngine::designed() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->designed_generation == impl_->requested_generation;
}

void AudioEngine::waitUntilDesigned() {
  std::unique_lock lock(impl_->mutex);
  impl_->designed_cv.wait(
      lock, [this] { return impl_->designed_generation == impl_->requested_generation; });
}

void AudioEngine::process(std::span<const float> inLeft, std::span<const float> inRight,
                          std::span<float> outLeft, std::span<float> outRight) noexcept {
  const std::size_t frames =
      std::min({inLeft.size(), inRight.size(), outLeft.size(), outRight.size()});
  impl_->input_levels = {};
  if (frames == 0) return;
  const DenormalGuard flush_denormals;
  if (frames > impl_->largest_block.load(std::memory_order_relaxed)) {
    impl_->largest_block.store(frames, std::memory_order_relaxed);
  }
  for (std::size_t done = 0; done < frames; done += kMaxBlockFrames) {
    const std::size_t count = std::min(kMaxBlockFrames, frames - done);
    impl_->ProcessChunk(inLeft.subspan(done, count), inRight.subspan(done, count),
                        outLeft.subspan(done, count), outRight.subspan(done, count));
  }
}

const BlockLevels& AudioEngine::lastInputLevels() const noexcept { return impl_->input_levels; }

std::uint64_t AudioEngine::clippedSamples() const noexcept {
  return impl_->clipped.load(std::memory_order_relaxed);
}

std::uint64_t AudioEngine::limiterActions() const noexcept {
  return impl_->limiter_actions.load(std::memory_order_relaxed);
}

double AudioEngine::matchedDb() const noexcept {
  return 20.0 * std::log10(impl_->matched_gain.load(std::memory_order_relaxed));
}

std::size_t AudioEngine::latencyFrames() const noexcept {
  return impl_->latency.load(std::memory_order_relaxed);
}

std::size_t AudioEngine::latencyFramesOf(PhaseMode mode) const noexcept {
  return (mode == PhaseMode::linear ? impl_->designer.linearDelay() : 0) + impl_->lookahead;
}

double AudioEngine::sampleRate() const noexcept { return impl_->sample_rate; }

std::size_t AudioEngine::crossfadeFrames() const noexcept { return impl_->fade_in.size(); }

}  // namespace dspsim
