// The audio thread's call allocates and frees nothing: every allocation and
// every release of this program is counted, per thread, through the
// replaceable operator new and delete and the C allocator (AddressSanitizer's
// hooks when it owns malloc, glibc's entry points without a sanitizer; under
// ThreadSanitizer operator new and delete only). Freeing on the audio thread
// is as bad as allocating: the allocator may lock, and giving memory back may
// make a system call.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include "dspsim/engine/audio_engine.h"
#include "dspsim/engine/level_meter.h"
#include "tests/dspsim/engine/engine_probe.h"

namespace {

thread_local bool counting = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t releases = 0;

void Count() noexcept {
  if (counting) ++allocations;
}

void CountRelease(const volatile void* p) noexcept {
  if (counting && p != nullptr) ++releases;
}

}  // namespace

namespace {

// Out of line, so the compiler does not pair a free() it can see with an
// operator new it can see and call them mismatched.
[[gnu::noinline]] void* Obtain(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
[[gnu::noinline]] void Release(void* p) noexcept {
  CountRelease(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  Count();
  if (void* p = Obtain(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
const int kHooked =
    __sanitizer_install_malloc_and_free_hooks([](const volatile void*, std::size_t) { Count(); },
                                              [](const volatile void* p) { CountRelease(p); });
}  // namespace
#define COUNTS_MALLOC 1
#elif defined(__GLIBC__) && !defined(__SANITIZE_THREAD__)
#define COUNTS_MALLOC 1
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  Count();
  return __libc_realloc(p, size);
}
void free(void* p) {
  CountRelease(p);
  __libc_free(p);
}
}
#endif

namespace dspsim {
namespace {

// Allocations and releases together.
template <typename Work>
std::size_t AllocationsIn(Work&& work) {
  allocations = 0;
  releases = 0;
  counting = true;
  work();
  counting = false;
  return allocations + releases;
}

template <typename Work>
std::size_t ReleasesIn(Work&& work) {
  AllocationsIn(work);
  return releases;
}

// Keeps the compiler from leaving out an allocation it can see is unused.
void* volatile sink = nullptr;

TEST(AudioEngineRealtimeTest, TheCounterSeesAllocationsAndReleases) {
  EXPECT_EQ(AllocationsIn([] { sink = &allocations; }), 0u);
  EXPECT_GT(AllocationsIn([] {
              std::vector<int> v(10);
              sink = v.data();
            }),
            0u);
#if defined(COUNTS_MALLOC)
  EXPECT_GT(AllocationsIn([] {
              sink = std::malloc(16);
              std::free(sink);
            }),
            0u);
  // Memory allocated elsewhere and freed here counts too.
  sink = std::malloc(16);
  EXPECT_EQ(ReleasesIn([] { std::free(sink); }), 1u);
#endif
  auto* made = new std::vector<int>(10);
  EXPECT_GE(ReleasesIn([made] { delete made; }), 2u);
}

TEST(AudioEngineRealtimeTest, ProcessingAllocatesAndFreesNothing) {
  for (PhaseMode mode : {PhaseMode::linear, PhaseMode::minimum}) {
    AudioEngine engine(48000, mode, Limiter::on);
    std::vector<float> in(8192 * 2 + 5, 0.25f), left(in.size()), right(in.size());
    probe::BlockSizes blocks(8);
    std::size_t position = 0;
    auto run = [&](int calls) {
      return AllocationsIn([&] {
        for (int i = 0; i < calls; ++i) {
          const std::size_t count = blocks.Next();
          position = (position + 997) % 8192;
          engine.process(
              std::span(in).subspan(position, count), std::span(in).subspan(position, count),
              std::span(left).subspan(position, count), std::span(right).subspan(position, count));
        }
        // One call longer than kMaxBlockFrames, taken in pieces.
        engine.process(in, in, left, right);
      });
    };
    EXPECT_EQ(run(50), 0u);
    // Taking over new filters and crossfading to them: new gains, the other
    // phase mode, and the partitions the block sizes above asked for.
    const auto words = probe::Words(probe::Flat(-3.0), probe::Flat(4.0));
    engine.setGainWords(std::span<const float, 32>(words));
    engine.waitUntilDesigned();
    EXPECT_EQ(run(50), 0u);
    engine.setPhaseMode(mode == PhaseMode::linear ? PhaseMode::minimum : PhaseMode::linear);
    engine.waitUntilDesigned();
    EXPECT_EQ(run(200), 0u);
  }
}

// The levels the board measures on the data thread beside the engine:
// quarters done, a restart asked for, blocks of any size.
TEST(AudioEngineRealtimeTest, MeteringAllocatesAndFreesNothing) {
  LevelMeter meter;
  std::vector<float> block(4096, 0.25f);
  const std::size_t count = AllocationsIn([&] {
    for (int i = 0; i < 50; ++i) {
      const std::size_t frames = 1 + (static_cast<std::size_t>(i) * 977) % block.size();
      meter.add({block.data(), frames}, {block.data(), frames}, 48000.0);
      if (i == 20) meter.restart();
    }
  });
  EXPECT_EQ(count, 0u);
  EXPECT_FLOAT_EQ(meter.last().peak, 0.25f);
}

}  // namespace
}  // namespace dspsim
