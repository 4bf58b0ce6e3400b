#include "dspsim/engine/audio_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "dspsim/engine/block_levels.h"
#include "dspsim/engine/engine_taps.h"
#include "tests/dspsim/engine/engine_probe.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace dspsim {
namespace {

using probe::BandCentreHz;
using probe::BandDb;
using probe::Flat;
using probe::kMuted;
using probe::Stereo;

constexpr PhaseMode kModes[] = {PhaseMode::linear, PhaseMode::minimum};

std::string ModeName(PhaseMode mode) { return mode == PhaseMode::linear ? "linear" : "minimum"; }

// One row of the delay tests. largest_gain bounds the linear gain of the bands, and the
// measurement divides its tone amplitude by it: 32 tones at a gain of 1000 get 0.5 / 32000 each,
// so even peaking together they reach only about 0.5.
struct Setting {
  const char* name;
  BandDb bands;
  double largest_gain;
};

// Index 7 is band 8, centred on 5625 Hz. The last column is the largest band gain as a factor,
// rounded up: 12 dB is 3.98 and becomes 4. Too low a bound would let the measuring tones clip and
// falsify the response.
std::vector<Setting> DelayTable() {
  BandDb preset{}, alternating{}, peak = Flat(0.0), muted = Flat(0.0);
  for (int band = 0; band < kBandsPerChannel; ++band) {
    preset[band] = kPresetCurveDb[band];
    alternating[band] = band % 2 == 0 ? 12.0 : -12.0;
  }
  peak[7] = 60.0;
  muted[7] = kMuted;
  return {{"flat", Flat(0.0), 1.0},
          {"preset curve", preset, 2.0},
          {"alternating +-12 dB", alternating, 4.0},
          {"band 8 at +60 dB", peak, 1000.0},
          {"band 8 muted", muted, 1.0}};
}

// Group delay in seconds at each band centre, from the phase 5 Hz either side.
std::vector<double> GroupDelays(AudioEngine& engine, double largest_gain,
                                bool left_channel = true) {
  // The two frequencies of a band go in side by side, so entries 2 * band and 2 * band + 1 of the
  // response form a pair, 10 Hz apart.
  std::vector<double> hz;
  for (int band = 1; band <= kBandsPerChannel; ++band) {
    hz.push_back(BandCentreHz(band) - 5.0);
    hz.push_back(BandCentreHz(band) + 5.0);
  }
  const auto response = probe::Measure(engine, hz, largest_gain);
  const auto& h = left_channel ? response.left : response.right;
  std::vector<double> delays;
  for (int band = 0; band < kBandsPerChannel; ++band) {
    // Multiplying by the conjugate leaves the phase gained over the 10 Hz between the pair, with
    // no need to unwrap either phase. This is unambiguous for delays below 50 ms, half a turn over
    // 10 Hz: a delay of 21.3 ms turns it by about -1.34 radians, and 1.34 / 62.8 gives the 0.0213
    // s back.
    const double turn = std::arg(h[2 * band + 1] * std::conj(h[2 * band]));
    delays.push_back(-turn / (2 * std::numbers::pi * 10.0));
  }
  return delays;
}

TEST(AudioEngineTest, MinimumPhaseDelaysEveryBandCentreAtMostTwoMilliseconds) {
  for (double rate : {48000.0, 24000.0}) {
    for (const Setting& setting : DelayTable()) {
      AudioEngine engine(rate, PhaseMode::minimum);
      probe::setGains(engine, setting.bands, setting.bands);
      EXPECT_EQ(engine.latencyFrames(), 0u);
      const auto delays = GroupDelays(engine, setting.largest_gain);
      for (int band = 0; band < kBandsPerChannel; ++band) {
        EXPECT_LE(std::abs(delays[band]), 0.002)
            << setting.name << ", band " << band + 1 << " at " << rate << " Hz";
      }
    }
  }
}

TEST(AudioEngineTest, LinearPhaseDelaysEveryBandCentreByTheLatencyItReports) {
  for (double rate : {48000.0, 24000.0}) {
    for (const Setting& setting : DelayTable()) {
      AudioEngine engine(rate, PhaseMode::linear);
      probe::setGains(engine, setting.bands, setting.bands);
      EXPECT_EQ(engine.latencyFrames(), EngineTapCount(rate) / 2);
      const double reported = static_cast<double>(engine.latencyFrames()) / rate;
      EXPECT_LE(reported, 0.0213);
      const auto delays = GroupDelays(engine, setting.largest_gain);
      for (int band = 0; band < kBandsPerChannel; ++band) {
        if (setting.bands[band] == kMuted) continue;  // nothing comes through to time
        EXPECT_NEAR(delays[band], reported, 1e-6)
            << setting.name << ", band " << band + 1 << " at " << rate << " Hz";
      }
    }
  }
}

TEST(AudioEngineTest, AnImpulseComesOutAfterTheReportedLatency) {
  for (PhaseMode mode : kModes) {
    AudioEngine engine(48000, mode);
    // No gains are set, so the peak of 0.5 expected below also checks that a new engine plays at
    // unity gain. The 8192 frames leave room for the linear-phase delay of about 1022.
    Stereo in{std::vector<float>(8192, 0.0f), std::vector<float>(8192, 0.0f)};
    in.left[100] = in.right[100] = 0.5f;
    const Stereo out = probe::Run(engine, in, probe::BlockSizes(9));
    const auto peak = std::max_element(out.left.begin(), out.left.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_EQ(peak - out.left.begin(), static_cast<std::ptrdiff_t>(100 + engine.latencyFrames()))
        << ModeName(mode);
    EXPECT_NEAR(*peak, 0.5f, 1e-6f) << ModeName(mode);
  }
}

// The position of the loudest sample of the left output.
std::ptrdiff_t LoudestAt(const Stereo& out) {
  const auto peak = std::max_element(out.left.begin(), out.left.end(),
                                     [](float a, float b) { return std::abs(a) < std::abs(b); });
  return peak - out.left.begin();
}

TEST(AudioEngineTest, TheReportedLatencyFollowsAPhaseModeSwitch) {
  const std::size_t linear_latency = AudioEngine(48000, PhaseMode::linear).latencyFrames();
  ASSERT_GT(linear_latency, 0u);
  for (PhaseMode from : kModes) {
    const PhaseMode to = from == PhaseMode::linear ? PhaseMode::minimum : PhaseMode::linear;
    const std::size_t expected = to == PhaseMode::linear ? linear_latency : 0;
    AudioEngine engine(48000, from);
    Stereo silence{std::vector<float>(4096, 0.0f), std::vector<float>(4096, 0.0f)};
    probe::Run(engine, silence, probe::BlockSizes(5, 256));
    engine.setPhaseMode(to);
    engine.waitUntilDesigned();
    EXPECT_TRUE(engine.designed());
    // The switch's crossfade, in blocks shorter than it, then an impulse.
    probe::Run(engine, silence, probe::FixedBlocks{32});
    EXPECT_EQ(engine.latencyFrames(), expected) << "to " << ModeName(to);
    Stereo in{std::vector<float>(8192, 0.0f), std::vector<float>(8192, 0.0f)};
    in.left[100] = in.right[100] = 0.5f;
    const Stereo out = probe::Run(engine, in, probe::BlockSizes(9));
    EXPECT_EQ(LoudestAt(out), static_cast<std::ptrdiff_t>(100 + engine.latencyFrames()))
        << "to " << ModeName(to);
  }
}

// A 1 kHz tone; the gains change, or the phase mode, at frame `switch_at`.
struct Transition {
  BandDb before, after;
  PhaseMode mode_before, mode_after;
};

constexpr double kRate = 48000.0;
// Both block sizes keep the partition the engine starts with (256 frames), so
// the only filter ever handed over is the one the test asks for. A block size
// that asks for another partition makes the design thread hand over a new
// stage whenever its block watch next looks, and a change asked for while
// that stage is still fading in waits a hand-over poll behind it: when that
// happens would depend on the machine's speed and load.
constexpr std::size_t kBlock = 256;
constexpr std::size_t kShortBlock = 64;
// Frame 10240 of 20480, both multiples of 256 and of 32, so the change falls on a block boundary
// with either block size.
constexpr std::size_t kSwitchAt = 40 * kBlock;
constexpr std::size_t kFrames = 80 * kBlock;

Stereo ToneInput(double amplitude) {
  const auto tone = probe::Tone(1000.0, amplitude, kRate, kFrames);
  return {tone, tone};
}

// Plays the whole input with one setting from frame 0, as the reference for one side of a change.
// To match it right after the fade, a new filter must start with the past input in place, not from
// silence.
Stereo Steady(const BandDb& bands, PhaseMode mode, const Stereo& in) {
  AudioEngine engine(kRate, mode);
  probe::setGains(engine, bands, bands);
  return probe::Run(engine, in, probe::FixedBlocks{kBlock});
}

// `block`: divides kSwitchAt and kFrames.
Stereo Switched(const Transition& t, const Stereo& in, std::size_t block,
                std::size_t* fade_frames) {
  AudioEngine engine(kRate, t.mode_before);
  probe::setGains(engine, t.before, t.before);
  Stereo out{std::vector<float>(kFrames), std::vector<float>(kFrames)};
  for (std::size_t done = 0; done < kFrames; done += block) {
    // An exact match, so a block size that does not divide kSwitchAt would skip the change
    // altogether. In the gain tests the mode set here is the one already in use.
    if (done == kSwitchAt) {
      probe::setGains(engine, t.after, t.after);
      engine.setPhaseMode(t.mode_after);
      engine.waitUntilDesigned();
    }
    engine.process(
        std::span(in.left).subspan(done, block), std::span(in.right).subspan(done, block),
        std::span(out.left).subspan(done, block), std::span(out.right).subspan(done, block));
  }
  *fade_frames = engine.crossfadeFrames();
  return out;
}

double Peak(const std::vector<float>& signal, std::size_t from, std::size_t to) {
  double peak = 0.0;
  for (std::size_t n = from; n < to; ++n) peak = std::max(peak, std::abs(double{signal[n]}));
  return peak;
}

double LargestStep(const std::vector<float>& signal, std::size_t from, std::size_t to) {
  double step = 0.0;
  for (std::size_t n = from + 1; n < to; ++n) {
    step = std::max(step, std::abs(double{signal[n]} - double{signal[n - 1]}));
  }
  return step;
}

void ExpectSmoothTransitionIn(const Transition& t, const Stereo& in, const Stereo& before,
                              const Stereo& after, std::size_t block, const std::string& what,
                              double step_allowance) {
  std::size_t fade = 0;
  const Stereo out = Switched(t, in, block, &fade);
  ASSERT_GT(fade, 0u);
  ASSERT_LT(fade, kBlock) << "the long blocks take the fade in one";
  ASSERT_GT(fade, 2 * kShortBlock) << "the short blocks take it over several";
  ASSERT_LT(fade, 0.01 * kRate) << "a few milliseconds";
  const std::size_t fade_end = kSwitchAt + fade;
  // Up to the change the old filter plays; from the crossfade's end, the new.
  for (std::size_t n = 0; n < kSwitchAt; ++n)
    ASSERT_NEAR(out.left[n], before.left[n], 1e-6) << what << n;
  for (std::size_t n = fade_end; n < kFrames; ++n)
    ASSERT_NEAR(out.left[n], after.left[n], 1e-6) << what << n;
  // Between them: never louder than the louder level, no step larger than
  // either level's tone makes.
  const std::size_t steady_from = kSwitchAt / 2;
  const double louder =
      std::max(Peak(before.left, steady_from, kSwitchAt), Peak(after.left, steady_from, kSwitchAt));
  EXPECT_LE(Peak(out.left, kSwitchAt, fade_end), louder * std::pow(10.0, 0.1 / 20)) << what;
  const double step = std::max(LargestStep(before.left, steady_from, kSwitchAt),
                               LargestStep(after.left, steady_from, kSwitchAt));
  // (Plus the rounding of single precision, far below any click.)
  EXPECT_LE(LargestStep(out.left, kSwitchAt - 1, fade_end + 1), step * step_allowance + 1e-6)
      << what;
}

// Blocks longer than the crossfade, and blocks shorter than it, which take
// the fade over many calls.
constexpr std::size_t kBlockSizes[] = {kBlock, kShortBlock};

// `step_allowance`: how much steeper than either tone the crossfade may be.
// Between two filters of one phase the tones are in step and the mix is never
// steeper than the steeper of them; between phase modes they are not, and the
// fade's own slope times their difference adds a little.
void ExpectSmoothTransition(const Transition& t, const std::string& what,
                            double step_allowance = 1.0) {
  // At 0.4 a gain of 6 dB brings the tone to about 0.8, still below full scale, so clipping cannot
  // disguise a step.
  const Stereo in = ToneInput(0.4);
  const Stereo before = Steady(t.before, t.mode_before, in);
  const Stereo after = Steady(t.after, t.mode_after, in);
  for (std::size_t block : kBlockSizes) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    ExpectSmoothTransitionIn(t, in, before, after, block, what, step_allowance);
  }
}

TEST(AudioEngineTest, AGainChangeCrossfadesWithoutAClick) {
  BandDb quieter = Flat(0.0), louder = Flat(0.0);
  quieter[1] = -12.0;  // band 2 holds 1000 Hz
  louder[1] = 6.0;
  for (PhaseMode mode : kModes) {
    ExpectSmoothTransition({Flat(0.0), quieter, mode, mode}, "down, " + ModeName(mode));
    ExpectSmoothTransition({quieter, louder, mode, mode}, "up, " + ModeName(mode));
  }
}

TEST(AudioEngineTest, SwitchingThePhaseModeCrossfadesWithoutAClick) {
  BandDb curve{};
  for (int band = 0; band < kBandsPerChannel; ++band) curve[band] = kPresetCurveDb[band];
  ExpectSmoothTransition({curve, curve, PhaseMode::linear, PhaseMode::minimum}, "to minimum", 1.01);
  ExpectSmoothTransition({curve, curve, PhaseMode::minimum, PhaseMode::linear}, "to linear", 1.01);
}

// Each poisoned sample is expected to act as a single 0, so the reference engine gets zeros in
// those places and the same block sequence. One NaN reaching a transform would spread over its
// whole block, not just its own frame.
TEST(AudioEngineTest, NonFiniteInputLeavesNoTraceInLaterOutput) {
  for (PhaseMode mode : kModes) {
    Stereo in = ToneInput(0.5);
    Stereo silenced = in;
    const float poison[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t n = kSwitchAt + 1000 * i;
      in.left[n] = in.right[n + 1] = poison[i];
      silenced.left[n] = silenced.right[n + 1] = 0.0f;
    }
    AudioEngine engine(kRate, mode), reference(kRate, mode);
    const Stereo out = probe::Run(engine, in, probe::BlockSizes(4));
    const Stereo expected = probe::Run(reference, silenced, probe::BlockSizes(4));
    for (std::size_t n = 0; n < kFrames; ++n) {
      ASSERT_TRUE(std::isfinite(out.left[n]) && std::isfinite(out.right[n])) << n;
      ASSERT_NEAR(out.left[n], expected.left[n], 1e-6) << n;
      ASSERT_NEAR(out.right[n], expected.right[n], 1e-6) << n;
    }
  }
}

// The levels the engine hands the input's meter are those of the whole
// call, over the pieces a long one is taken in, and of that call alone.
TEST(AudioEngineTest, InputLevelsAreThoseOfTheLastCall) {
  AudioEngine engine(kRate, PhaseMode::minimum);
  const std::size_t long_call = AudioEngine::kMaxBlockFrames + 100;
  Stereo in = ToneInput(0.25);
  in.left.resize(long_call);
  in.right.resize(long_call);
  in.left[10] = std::numeric_limits<float>::quiet_NaN();
  in.right[20] = std::numeric_limits<float>::infinity();
  in.right[30] = -0.75f;  // in the first of its two pieces
  std::vector<float> out_left(long_call), out_right(long_call);
  struct Call {
    const char* name;
    std::size_t from, frames;
    double peak;
  };
  const Call calls[] = {{"a call longer than a piece", 0, long_call, 0.75},
                        {"a short call after it", 100, 64, 0.25}};
  for (const Call& call : calls) {
    const auto left = std::span(in.left).subspan(call.from, call.frames);
    const auto right = std::span(in.right).subspan(call.from, call.frames);
    engine.process(left, right, std::span(out_left).first(call.frames),
                   std::span(out_right).first(call.frames));
    const BlockLevels expected = LevelsOf(left.data(), right.data(), call.frames);
    EXPECT_NEAR(engine.lastInputLevels().peak, call.peak, 1e-6) << call.name;
    EXPECT_EQ(engine.lastInputLevels().peak, expected.peak) << call.name;
    EXPECT_NEAR(engine.lastInputLevels().squares, expected.squares, 1e-12 * expected.squares)
        << call.name;
  }
}

TEST(AudioEngineTest, OutputBeyondFullScaleIsClippedAndCounted) {
  for (PhaseMode mode : kModes) {
    AudioEngine engine(kRate, mode);
    // A flat curve makes the filter a single scaled tap, so each output sample can be predicted
    // from one input sample: 0.3 gives 0.6, and 0.7 gives 1.4, clamped to 1.
    probe::setGains(engine, Flat(20 * std::log10(2.0)), Flat(20 * std::log10(2.0)));
    // Silence while the doubled filter fades in, then noise that the filter
    // doubles: every sample beyond +-0.5 comes out beyond full scale.
    const std::size_t lead = 4096, frames = lead + 20000;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-0.9f, 0.9f);
    Stereo in{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
    for (auto* channel : {&in.left, &in.right}) {
      for (std::size_t n = lead; n < frames; ++n) {
        // Samples within 0.001 of +-0.5 are drawn again: doubled, they land within 0.002 of full
        // scale, where rounding could make the engine's clip count differ from the test's.
        float x = value(random);
        while (std::abs(std::abs(x) - 0.5f) < 1e-3f) x = value(random);
        (*channel)[n] = x;
      }
    }
    const Stereo out = probe::Run(engine, in, probe::BlockSizes(5));
    const std::size_t delay = engine.latencyFrames();
    std::uint64_t expected_clips = 0;
    for (const auto& [x, y] : {std::pair(&in.left, &out.left), std::pair(&in.right, &out.right)}) {
      // Output n belongs to input n - delay. In linear phase the last `delay` input frames have
      // not come out when the run ends, so they stay out of the expected count as well.
      for (std::size_t n = delay; n < frames; ++n) {
        const double doubled = 2.0 * (*x)[n - delay];
        ASSERT_LE(std::abs((*y)[n]), 1.0f) << n;
        ASSERT_NEAR((*y)[n], std::clamp(doubled, -1.0, 1.0), 1e-6) << n;
        expected_clips += std::abs(doubled) > 1.0;
      }
    }
    EXPECT_GT(expected_clips, 1000u);
    EXPECT_EQ(engine.clippedSamples(), expected_clips) << ModeName(mode);
  }
}

#if defined(__SSE__)
TEST(AudioEngineTest, DenormalsAreFlushedInsideTheCallOnly) {
  AudioEngine engine(kRate, PhaseMode::linear);
  // About 1.4e-42, far below the smallest normal float of 1.2e-38. At unity gain it would come out
  // as a tiny non-zero value unless the engine flushes it to zero.
  const float tiny = std::numeric_limits<float>::denorm_min() * 1000;
  Stereo in{std::vector<float>(4096, tiny), std::vector<float>(4096, tiny)};
  const Stereo out = probe::Run(engine, in, probe::FixedBlocks{256});
  EXPECT_TRUE(std::all_of(out.left.begin(), out.left.end(), [](float y) { return y == 0.0f; }));
  // The caller's floating-point mode is back as it was.
  EXPECT_EQ(_mm_getcsr() & 0x8040u, 0u);
}
#endif

TEST(AudioEngineTest, InPlaceProcessingGivesTheSameOutput) {
  const Stereo in = ToneInput(0.5);
  AudioEngine apart(kRate, PhaseMode::minimum), in_place(kRate, PhaseMode::minimum);
  const Stereo expected = probe::Run(apart, in, probe::FixedBlocks{480});
  Stereo buffer = in;
  // Input and output spans are the same memory, so the engine must have read a frame before it
  // writes there. 20480 is not a multiple of 480; the last call gets 320 frames.
  for (std::size_t done = 0; done < kFrames; done += 480) {
    const std::size_t count = std::min<std::size_t>(480, kFrames - done);
    const auto left = std::span(buffer.left).subspan(done, count);
    const auto right = std::span(buffer.right).subspan(done, count);
    in_place.process(left, right, left, right);
  }
  // Equal but for rounding: each engine takes the partition for these blocks
  // at its own moment.
  for (std::size_t n = 0; n < kFrames; ++n) {
    ASSERT_NEAR(buffer.left[n], expected.left[n], 1e-6) << n;
    ASSERT_NEAR(buffer.right[n], expected.right[n], 1e-6) << n;
  }
}

TEST(AudioEngineTest, RatesOutsideTheSupportedRangeAreRefused) {
  EXPECT_THROW(AudioEngine(4000, PhaseMode::linear), std::invalid_argument);
  EXPECT_THROW(AudioEngine(std::nan(""), PhaseMode::minimum), std::invalid_argument);
  EXPECT_EQ(AudioEngine(96000, PhaseMode::minimum).phaseMode(), PhaseMode::minimum);
}

}  // namespace
}  // namespace dspsim
