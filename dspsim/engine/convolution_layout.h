#pragma once

#include <cstddef>
#include <vector>

namespace dspsim {

// The longest partition: where longer transforms stop paying.
inline constexpr std::size_t kMaxPartition = 4096;

// The head partition that suits blocks of `frames` of a filter of
// `tap_count` taps (the head follows every block; the later taps lie in
// longer partitions, LayoutFor). For large blocks the block size itself (a
// power of two at least as large), so a block costs one transform each way.
// Blocks of 64 frames and fewer take a partition of 64: a smaller block then
// transforms a longer window, but the older partitions' share, which reads
// the head's filter and delay line, is summed only once every few blocks.
// Never longer than the filter.
std::size_t HeadPartitionFor(std::size_t frames, std::size_t tap_count);

// Later taps of the filter in partitions of one size, computed once every
// `partition` samples.
struct ConvolutionSegment {
  std::size_t partition;
  // The first tap: never less than the partition, so that when the segment's
  // next `partition` outputs are due, every input they need has arrived.
  std::size_t offset;
  std::size_t count;  // partitions

  bool operator==(const ConvolutionSegment&) const = default;
};

// How a filter's taps are cut: the first `head_taps` in partitions of
// `head_partition` that follow every block as it comes, the rest in segments
// of longer partitions, each starting where the one before ends.
struct ConvolutionLayout {
  std::size_t head_partition;
  std::size_t head_taps;
  std::vector<ConvolutionSegment> segments;

  bool operator==(const ConvolutionLayout&) const = default;
};

// The partition whose spectra of the filter keep a band 100 dB below its
// neighbours in single precision, with +60 dB bands two bands away, for a
// filter of `tap_count` taps: a quarter of the filter rounded up to a power
// of two (512 of the 1761 taps at 48 kHz), the same time span at every rate.
// Shorter partitions of the filter's large taps each hold large parts that
// cancel only in their sum, and their rounding lands on the quiet bands.
std::size_t AccuratePartition(std::size_t tap_count);

// The layout for a head partition of `head_partition` (a power of two) and
// `tap_count` taps. A head shorter than AccuratePartition takes the first
// AccuratePartition taps, and one segment of that partition the rest: the
// filter's large taps (its middle in linear phase) then lie in accurate
// partitions, and the later taps cost a few long partitions instead of many
// short ones. One segment only: each costs a transform each way per
// partition (per sample, about the same for any partition length), more
// than the products of the short partitions it replaces. A head of half of
// AccuratePartition or more takes all the taps: its partitions keep a muted
// band 100 dB below its neighbours all the same (101 dB in 256 at 48 kHz),
// and a segment beside it would cost half as much again (1.01 against 0.65
// ms of processor time a second at blocks of 256).
ConvolutionLayout LayoutFor(std::size_t head_partition, std::size_t tap_count);

}  // namespace dspsim
