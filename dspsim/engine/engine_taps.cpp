/*
 * Steps the centre tap down from the longest allowed until it lies clear of the edges at every
 * partition size.
 */
#include "dspsim/engine/engine_taps.h"

#include <algorithm>
#include <bit>

#include "dspsim/filter/filter_designer.h"

namespace dspsim {

bool CentreInsidePartitions(std::size_t centre, std::size_t min_partition) {
  const std::size_t length = 2 * centre + 1;
  for (std::size_t p = min_partition; p <= std::bit_ceil(length); p *= 2) {
    const std::size_t offset = centre % p;
    // At p = 128, centre 880 is 16 from the end, exactly p / 8, and passes; 881 is 15 and fails.
    if (std::min(offset, p - offset) < p / 8) return false;
  }
  return true;
}

std::size_t EngineTapCount(double sample_rate) {
  const std::size_t largest = FilterTapCount(sample_rate) / 2;
  for (std::size_t centre = largest; centre > 0; --centre) {
    if (CentreInsidePartitions(centre, kMinPartition)) return 2 * centre + 1;
  }
  // No centre passed, so the longest odd length stands.
  return 2 * largest + 1;
}

}  // namespace dspsim
