#pragma once

#include <spa/param/latency.h>

#include <cstdint>

namespace dspsim {

// What one side of our node declares to the graph: the latency its
// neighbour on the other side reports (the way on to the device, or back to
// the player), with our own delay, in frames of the graph's rate, added at
// both ends of the range. The neighbour's parts in quanta and nanoseconds
// pass through as they are: our delay is neither.
spa_latency_info DeclaredLatency(const spa_latency_info& neighbour, uint32_t delay_frames);

}  // namespace dspsim
