/*
 * Copies the neighbour's latency and shifts both rate bounds equally, so their spread stays
 * unchanged.
 */
#include "dspsim/board/pipewire/declared_latency.h"

namespace dspsim {

spa_latency_info DeclaredLatency(const spa_latency_info& neighbour, uint32_t delay_frames) {
  spa_latency_info ours = neighbour;
  ours.min_rate += delay_frames;
  ours.max_rate += delay_frames;
  return ours;
}

}  // namespace dspsim
