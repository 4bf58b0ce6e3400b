#include "dspsim/engine/convolution_layout.h"

#include <algorithm>
#include <bit>

#include "dspsim/engine/engine_taps.h"

namespace dspsim {

namespace {

// Small blocks take a partition this many times their size, up to
// kSmallBlockPartition: 16 and 32 frames a partition of 64, as do 64.
constexpr std::size_t kSmallBlockPartition = 64;
constexpr std::size_t kBlocksPerSmallPartition = 4;
// The shortest head partition. Shorter than kMinPartition: the head holds
// only the filter's first taps (AccuratePartition of them), in linear phase
// its small outer ones, so its short partitions cost no depth; and in a
// partition of 64 a block of 64 costs transforms of 128 points, not 256.
constexpr std::size_t kMinHeadPartition = 64;

}  // namespace

std::size_t HeadPartitionFor(std::size_t frames, std::size_t tap_count) {
  const std::size_t largest = std::min(kMaxPartition, std::bit_ceil(tap_count));
  const std::size_t block = std::bit_ceil(std::max<std::size_t>(frames, 1));
  const std::size_t partition =
      std::max(block, std::min(kBlocksPerSmallPartition * block, kSmallBlockPartition));
  return std::min(std::max(partition, kMinHeadPartition), largest);
}

std::size_t AccuratePartition(std::size_t tap_count) {
  const std::size_t quarter = std::bit_ceil(std::max<std::size_t>(tap_count, 1)) / 4;
  return std::clamp(quarter, kMinPartition, kMaxPartition);
}

ConvolutionLayout LayoutFor(std::size_t head_partition, std::size_t tap_count) {
  const std::size_t accurate = AccuratePartition(tap_count);
  // Uniform partitions of half the accurate one still keep a muted band
  // 100 dB below its neighbours (101 dB at 48 kHz), and a segment would cost
  // such a head half as much again.
  if (head_partition >= accurate / 2) return {head_partition, tap_count, {}};
  const std::size_t rest = tap_count - accurate;
  return {head_partition, accurate, {{accurate, accurate, (rest + accurate - 1) / accurate}}};
}

}  // namespace dspsim
