/*
 * Turns the DSP's reply words and the slider positions into comparable levels in dB.
 * measureTransferFunction fills a reply, which measuredPoints splits into right and left levels by
 * way of wordDecibels; askedAt and targetAt give the levels to set beside them. Silence travels as
 * -infinity and a missing level as not-a-number.
 */
#include "response/frequency_response.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "dsp/report_text.h"

namespace response {

namespace {
constexpr double kNoLevel = std::numeric_limits<double>::quiet_NaN();
constexpr double kSilence = -std::numeric_limits<double>::infinity();
}  // namespace

TransferFunctionReply measureTransferFunction(DspDriver& dsp) {
  TransferFunctionReply reply;
  // The count stays that of the whole reply even when fewer words are fetched, because
  // measuredPoints derives from it where the left half starts.
  reply.valueCount = ValueCount(dsp.requestTransferFunction());
  reply.words = dsp.fetchTransferFunction(TxWordsToFetch(reply.valueCount));
  return reply;
}

double wordDecibels(uint32_t word) {
  const double value = std::bit_cast<float>(word);
  // Tested before the sign, so that a word of -infinity gives no level rather than silence.
  if (!std::isfinite(value)) return kNoLevel;
  if (value <= 0) return kSilence;
  const double db = 20 * std::log10(value);
  return db <= kSilentDb ? kSilence : db;
}

double askedDecibels(int position) {
  return position >= band::kMutePosition ? kSilence : -static_cast<double>(position);
}

std::vector<MeasuredPoint> measuredPoints(const TransferFunctionReply& reply, double samplingRate) {
  const int32_t pairs = PairCount(reply.valueCount);
  const auto fetched = static_cast<int64_t>(reply.words.size());
  std::vector<MeasuredPoint> points;
  if (pairs <= 0 || fetched == 0) return points;
  const double spacing = samplingRate / 2 / pairs;
  for (int32_t i = 1; i <= pairs && i <= fetched; ++i) {
    // With 64 values but 40 words fetched, the left half starts at word 33: points 1 to 8 get both
    // levels, 9 to 32 only the right one.
    const int64_t left = i + static_cast<int64_t>(pairs);
    points.push_back({i * spacing, left <= fetched ? wordDecibels(reply.words[left - 1]) : kNoLevel,
                      wordDecibels(reply.words[i - 1])});
  }
  return points;
}

int bandAt(double hz, double samplingRate) {
  const double spacing = band::bandSpacing(samplingRate);
  // Negated so that not-a-number also ends in band 1. With a spacing of 750 Hz, 750 gives band 1
  // and 751 band 2.
  if (!(spacing > 0) || !(hz > spacing)) return 1;
  return std::min(static_cast<int>(std::ceil(hz / spacing)), band::kBandsPerChannel);
}

double askedAt(const FrequencyResponse& response, band::Channel channel, double hz) {
  const int band = bandAt(hz, response.samplingRate);
  return askedDecibels(response.asked[band::wordIndex(channel, band)]);
}

double targetAt(const FrequencyResponse& response, band::Channel channel, double hz) {
  if (!response.target) return kNoLevel;
  return (channel == band::Channel::Left ? response.target->left : response.target->right).at(hz);
}

}  // namespace response
