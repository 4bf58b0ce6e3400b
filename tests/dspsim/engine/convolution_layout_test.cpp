/*
 * Checks, from tables of expected values, how a convolution is split into partitions: first the
 * head partition for a block size and filter length, then the whole layout built on a head.
 */
#include "dspsim/engine/convolution_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace dspsim {
namespace {

TEST(HeadPartitionFor, FollowsTheBlockWithinTheFiltersBounds) {
  struct Case {
    std::size_t frames, taps, partition;
  };
  // The block rounds up to a power of two, so 100 frames give 128. The floor is 64 unless the
  // filter fits in less (20 taps give 32), and 1761 taps cap the head at 2048.
  for (const auto& c : std::vector<Case>{{1, 1761, 64},
                                         {16, 1761, 64},
                                         {64, 1761, 64},
                                         {100, 1761, 128},
                                         {128, 1761, 128},
                                         {256, 1761, 256},
                                         {480, 1761, 512},
                                         {1024, 1761, 1024},
                                         {2048, 1761, 2048},
                                         {8192, 1761, 2048},
                                         {8192, 7000, 4096},
                                         {64, 40, 64},
                                         {16, 20, 32}}) {
    EXPECT_EQ(HeadPartitionFor(c.frames, c.taps), c.partition) << c.frames << " " << c.taps;
  }
}

TEST(LayoutFor, LongPartitionsFromAQuarterOfTheFilterOn) {
  using S = ConvolutionSegment;
  struct Case {
    std::size_t head, taps;
    ConvolutionLayout layout;
  };
  // A quarter of 1761 taps is about 440, which rounds up to partitions of 512. The head then
  // covers 512 taps and three more partitions reach 2048, past the filter's end. Without a
  // segment, the head covers every tap.
  for (const auto& c : std::vector<Case>{
           // 48 kHz: the filter's middle (tap 880) in a partition of 512.
           {128, 1761, {128, 512, {S{512, 512, 3}}}},
           {64, 1761, {64, 512, {S{512, 512, 3}}}},
           // Half the accurate partition is deep enough on its own.
           {256, 1761, {256, 1761, {}}},
           {512, 1761, {512, 1761, {}}},
           {2048, 1761, {2048, 1761, {}}},
           // 96 kHz and 24 kHz: the same time spans.
           {128, 3521, {128, 1024, {S{1024, 1024, 3}}}},
           {64, 881, {64, 256, {S{256, 256, 3}}}},
           {128, 881, {128, 881, {}}},
           // Short filters: the head is already accurate.
           {128, 200, {128, 200, {}}},
           {256, 600, {256, 600, {}}},
           {64, 600, {64, 256, {S{256, 256, 2}}}},
       }) {
    EXPECT_EQ(LayoutFor(c.head, c.taps), c.layout) << c.head << " " << c.taps;
  }
}

}  // namespace
}  // namespace dspsim
