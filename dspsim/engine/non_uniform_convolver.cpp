/*
 * Splits a filter between a head that answers each block at once and longer segments whose outputs
 * are ready a partition ahead, and sums the two. process cuts its input at multiples of the
 * shortest segment partition. For each piece the head writes the output, the segments' waiting
 * outputs are added, and the segments that reached their boundary compute the next ones from the
 * shared input ring.
 */
#include "dspsim/engine/non_uniform_convolver.h"

#include <algorithm>

#include "dspsim/engine/vector_clones.h"

namespace dspsim {

namespace {

ZV_VECTOR_CLONES
void AddTo(double* __restrict output, const float* __restrict part, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) output[i] += part[i];
}

std::vector<ConvolverSegment> MakeSegments(std::span<const double> taps,
                                           const ConvolutionLayout& layout,
                                           SharedTransforms& transforms) {
  std::vector<ConvolverSegment> segments;
  segments.reserve(layout.segments.size());
  for (const ConvolutionSegment& s : layout.segments) {
    // Taps may end before the layout does: of 1000 taps, a segment at 768 with 2 partitions of 256
    // gets 232, and one at 1024 gets an empty span at the end.
    const std::size_t first = std::min(s.offset, taps.size());
    const std::size_t count = std::min(s.count * s.partition, taps.size() - first);
    segments.emplace_back(taps.subspan(first, count), s.partition, s.offset, s.count,
                          transforms.of(2 * s.partition));
  }
  return segments;
}

std::size_t SegmentHistory(const std::vector<ConvolverSegment>& segments) {
  std::size_t needed = 0;
  for (const ConvolverSegment& s : segments) needed = std::max(needed, s.historyNeeded());
  return needed;
}

}  // namespace

std::shared_ptr<FloatRealFft> SharedTransforms::of(std::size_t size) {
  for (const auto& fft : transforms_) {
    if (fft->size() == size) return fft;
  }
  transforms_.push_back(std::make_shared<FloatRealFft>(size));
  return transforms_.back();
}

NonUniformConvolver::NonUniformConvolver(std::span<const double> taps,
                                         const ConvolutionLayout& layout,
                                         SharedTransforms& transforms)
    : head_(taps.first(std::min(std::max<std::size_t>(layout.head_taps, 1), taps.size())),
            layout.head_partition, transforms.of(2 * layout.head_partition)),
      segments_(MakeSegments(taps, layout, transforms)),
      input_(SegmentHistory(segments_)),
      past_(SegmentHistory(segments_)) {
  // Stays 0 without segments; process returns before it would divide by it.
  step_ = segments_.empty() ? 0 : segments_.front().partition();
  for (const ConvolverSegment& s : segments_) step_ = std::min(step_, s.partition());
}

std::size_t NonUniformConvolver::historyNeeded() const {
  return std::max(head_.historyNeeded(), past_.size());
}

void NonUniformConvolver::prime(const HistoryRing& history) noexcept {
  head_.prime(history);
  if (segments_.empty()) return;
  // past_ has the exact length the segments read, while the ring may have rounded its own up to a
  // power of two.
  history.copyPast(past_.size(), past_.size(), past_.data());
  input_.append(past_.data(), past_.size());
  position_ = 0;
  for (ConvolverSegment& segment : segments_) segment.prime(input_);
}

void NonUniformConvolver::process(const float* input, double* output, std::size_t count) noexcept {
  if (segments_.empty()) {
    head_.process(input, output, count);
    return;
  }
  while (count > 0) {
    // Up to the next boundary of the shortest segment, which is the next of
    // any segment.
    const std::size_t step = std::min(count, step_ - position_ % step_);
    // The head overwrites the output, so it runs before anything is added. With step_ 256 and
    // position_ 200, 500 samples go in pieces of 56, 256 and 188.
    head_.process(input, output, step);
    input_.append(input, step);
    for (const ConvolverSegment& segment : segments_) {
      AddTo(output, segment.outputs() + position_ % segment.partition(), step);
    }
    position_ += step;
    // Runs after the input is appended and the old outputs are added, as compute needs the
    // finished partition and renews the outputs. With partitions of 256 and 1024, position 1280 is
    // a boundary of the first alone.
    for (ConvolverSegment& segment : segments_) {
      if (position_ % segment.partition() == 0) segment.compute(input_);
    }
    input += step;
    output += step;
    count -= step;
  }
}

}  // namespace dspsim
