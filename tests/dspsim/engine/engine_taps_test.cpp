#include "dspsim/engine/engine_taps.h"

#include <gtest/gtest.h>

#include "dspsim/filter/filter_designer.h"

namespace dspsim {
namespace {

TEST(CentreInsidePartitions, NeedsAnEighthOfEveryPartitionOnEitherSide) {
  struct Case {
    std::size_t centre;
    bool inside;
  };
  const Case cases[] = {
      {1022, false},                // 2 before the end of partitions of 16..1024
      {511, false},                 // 1 before the end of partitions of 16..512
      {878, true},                  // 878 = 0b1101101110: never three equal bits in a row
      {877, true},   {880, false},  // 880 % 16 == 0: the start of a partition of 16
      {894, false},                 // 894 % 32 == 30: 2 before the end of a partition of 32
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CentreInsidePartitions(c.centre, 16), c.inside) << c.centre;
  }
  // Only partitions from the smallest asked for count: 894 sits well inside
  // partitions of 256 and up.
  EXPECT_TRUE(CentreInsidePartitions(894, 256));
}

TEST(EngineTapCount, TheLongestFilterNoLongerThanTheLibrarysWhosePeakSitsInside) {
  for (double rate : {8000.0, 22050.0, 24000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0}) {
    const std::size_t taps = EngineTapCount(rate);
    EXPECT_EQ(taps % 2, 1u) << rate;
    EXPECT_LE(taps, FilterTapCount(rate)) << rate;
    EXPECT_TRUE(CentreInsidePartitions(taps / 2, kMinPartition)) << rate;
    for (std::size_t longer = taps / 2 + 1; longer <= FilterTapCount(rate) / 2; ++longer) {
      EXPECT_FALSE(CentreInsidePartitions(longer, kMinPartition)) << rate << " " << longer;
    }
  }
  // The delays the documentation gives: 18.3 ms at 48000 Hz, 20.0 ms at
  // 44100 Hz.
  EXPECT_EQ(EngineTapCount(48000), 1761u);
  EXPECT_EQ(EngineTapCount(44100), 1761u);
  EXPECT_EQ(EngineTapCount(24000), 897u);
}

}  // namespace
}  // namespace dspsim
