#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "dspsim/engine/convolution_layout.h"
#include "dspsim/engine/convolver_segment.h"
#include "dspsim/engine/float_fft.h"
#include "dspsim/engine/history_ring.h"
#include "dspsim/engine/partitioned_convolver.h"

namespace dspsim {

// Transforms by size, made once and shared by the convolvers that run on one
// thread (the two channels of a filter), so that each size's tables and
// buffers are in the cache once.
class SharedTransforms {
 public:
  std::shared_ptr<FloatRealFft> of(std::size_t size);

 private:
  std::vector<std::shared_ptr<FloatRealFft>> transforms_;
};

// One channel's FIR filter, cut as a ConvolutionLayout says: the head (the
// first taps, in short partitions) follows every block as it comes, so
// blocks of any size add no delay; each later segment computes its next P
// outputs in one go every P samples, from input already in hand, and they
// are added over the P samples that follow. The sum is the filter's whole
// output, sample for sample.
//
// Why not one partition size for the whole filter: in single precision the
// spectra of short partitions of a filter's large taps hold large parts
// that cancel only in their sum, and their rounding lands on the quietest
// bands (with partitions of 128, a muted band 83 dB below its -20 dB
// neighbours with a +60 dB band two bands away, which the design puts 112
// dB below). In longer partitions those taps keep the quiet bands quiet;
// the head's short partitions hold only small taps (and in minimum phase
// the filter's start, whose muted bands are designed far less deep).
//
// Made on a thread that may allocate; prime and process never allocate,
// lock or wait.
class NonUniformConvolver {
 public:
  // `taps`: at least one. `transforms`: where the transforms come from.
  NonUniformConvolver(std::span<const double> taps, const ConvolutionLayout& layout,
                      SharedTransforms& transforms);

  std::size_t headPartition() const { return head_.partition(); }
  // Input samples prime reads.
  std::size_t historyNeeded() const;

  // Starts from the past in `history` instead of silence, with its newest
  // sample just before the next process call's first. history.capacity()
  // must be at least historyNeeded().
  void prime(const HistoryRing& history) noexcept;

  // Filters `count` samples (any number), the output in double precision.
  void process(const float* input, double* output, std::size_t count) noexcept;

 private:
  PartitionedConvolver head_;
  std::vector<ConvolverSegment> segments_;
  // The segments' input: the latest samples, as far back as they read.
  HistoryRing input_;
  // Samples since the start: each segment computes when it is a multiple
  // of the segment's partition.
  std::size_t position_ = 0;
  // The shortest segment partition: every segment's boundary is one of its.
  std::size_t step_ = 0;
  // For prime: the segments' past copied from the engine's history.
  std::vector<float> past_;
};

}  // namespace dspsim
