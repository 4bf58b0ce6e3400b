#pragma once

#include <cstddef>

namespace dspsim {

// The smallest partition the engine's convolution uses. Smaller ones would
// make one-sample blocks cheaper, but cut the filter's large taps into so
// many pieces that single-precision rounding reaches a band 80 dB below its
// neighbours; blocks that small are rare.
inline constexpr std::size_t kMinPartition = 128;

// How many taps the engine's filter has at `sample_rate`: odd, and at most
// the library's count at that rate (FilterTapCount), so never longer, nor
// its delay, than what the library measures. The largest one whose centre
// tap (the peak of the linear-phase filter, and where a minimum-phase
// filter's prototype peaks) lies at least 1/8 of a partition from the start
// and the end of its partition, for every partition size from
// kMinPartition up to the filter's length.
//
// Why: cut at its peak, a filter leaves two partitions whose spectra each
// hold large parts that cancel only in their sum; in single precision their
// rounding would then land on the quietest bands.
std::size_t EngineTapCount(double sample_rate);

// Whether `centre` lies at least 1/8 of a partition from either end of its
// partition, for every power-of-two partition from `min_partition` up to
// 2 * centre + 1 taps.
bool CentreInsidePartitions(std::size_t centre, std::size_t min_partition);

}  // namespace dspsim
