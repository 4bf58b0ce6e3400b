#include "dspsim/engine/convolution_layout.h"

#include <algorithm>
#include <bit>

#include "dspsim/engine/engine_taps.h"

namespace dspsim {

namespace {

// Small blocks take a partition this many times their size, up to
// kSmallBlockPartition, and at least kMinPartition: 64 frames a partition of
// 128, as do 32 and 16.
constexpr std::size_t kSmallBlockPartition = 128;
constexpr std::size_t kBlocksPerSmallPartition = 4;

}  // namespace

std::size_t HeadPartitionFor(std::size_t frames, std::size_t tap_count) {
  const std::size_t largest = std::min(kMaxPartition, std::bit_ceil(tap_count));
  const std::size_t block = std::bit_ceil(std::max<std::size_t>(frames, 1));
  const std::size_t partition =
      std::max(block, std::min(kBlocksPerSmallPartition * block, kSmallBlockPartition));
  return std::clamp(partition, kMinPartition, largest);
}

std::size_t AccuratePartition(std::size_t tap_count) {
  const std::size_t quarter = std::bit_ceil(std::max<std::size_t>(tap_count, 1)) / 4;
  return std::clamp(quarter, kMinPartition, kMaxPartition);
}

ConvolutionLayout LayoutFor(std::size_t head_partition, std::size_t tap_count) {
  const std::size_t accurate = AccuratePartition(tap_count);
  if (head_partition >= accurate) return {head_partition, tap_count, {}};
  const std::size_t rest = tap_count - accurate;
  return {head_partition, accurate, {{accurate, accurate, (rest + accurate - 1) / accurate}}};
}

}  // namespace dspsim
