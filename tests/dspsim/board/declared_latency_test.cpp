/*
 * Checks that DeclaredLatency adds a delay in frames to both ends of the neighbour's frame range
 * and passes direction, quanta and nanoseconds through unchanged. Each table row gives the
 * neighbour's report, the delay and the result, compared as tuples.
 */
#include "dspsim/board/pipewire/declared_latency.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using dspsim::DeclaredLatency;

// Fields in the order of the struct: direction, quanta, frames, nanoseconds,
// each as its smallest and its largest.
spa_latency_info Latency(spa_direction direction, float min_quantum, float max_quantum,
                         uint32_t min_rate, uint32_t max_rate, uint64_t min_ns, uint64_t max_ns) {
  return {direction, min_quantum, max_quantum, min_rate, max_rate, min_ns, max_ns};
}

// spa_latency_info is a C struct without an equality operator; the tuple lets gtest compare it and
// print it field by field. A field missing here would go unchecked.
auto Fields(const spa_latency_info& l) {
  return std::tuple(l.direction, l.min_quantum, l.max_quantum, l.min_rate, l.max_rate, l.min_ns,
                    l.max_ns);
}

struct Case {
  const char* name;
  spa_latency_info neighbour;
  uint32_t delay;
  spa_latency_info declared;
};

TEST(DeclaredLatency, AddsOurDelayToWhatTheNeighbourReports) {
  constexpr auto in = SPA_DIRECTION_INPUT;
  constexpr auto out = SPA_DIRECTION_OUTPUT;
  const Case cases[] = {
      {"nobody reports anything", Latency(in, 0, 0, 0, 0, 0, 0), 1070,
       Latency(in, 0, 0, 1070, 1070, 0, 0)},
      {"an output 4800 frames late, linear phase at 48 kHz", Latency(in, 0, 0, 4800, 4800, 0, 0),
       1070, Latency(in, 0, 0, 5870, 5870, 0, 0)},
      {"a range of frames: both ends", Latency(in, 0, 0, 256, 1024, 0, 0), 48,
       Latency(in, 0, 0, 304, 1072, 0, 0)},
      {"a device's quanta and nanoseconds pass as they are",
       Latency(out, 1, 2, 0, 0, 2000000, 5000000), 1022,
       Latency(out, 1, 2, 1022, 1022, 2000000, 5000000)},
  };
  // In the range row 256 + 48 = 304 and 1024 + 48 = 1072, so adding to one end only would fail.
  for (const Case& c : cases) {
    EXPECT_EQ(Fields(DeclaredLatency(c.neighbour, c.delay)), Fields(c.declared)) << c.name;
  }
}

}  // namespace
