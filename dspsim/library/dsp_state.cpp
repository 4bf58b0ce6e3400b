/*
 * Keeps the state of the in-process DSP and answers calls against it. Gains change in two steps:
 * put fills the staged block, and transmit with the program code copies it into the gains that
 * measurements use. Reading takes two steps as well: Receive builds the reply block and get copies
 * it out, giving zeros if nothing was prepared since initialize or close.
 */
#include "dspsim/library/dsp_state.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "dsp/rudevoved.h"
#include "dspsim/filter/band_gains.h"
#include "dspsim/filter/filter_designer.h"
#include "dspsim/library/installed_stimulus.h"
#include "dspsim/library/stimulus.h"

namespace dspsim {

void Dsp::initialize(std::string path) {
  session_open_ = true;
  path_ = std::move(path);
  stimulus_ = PrepareStimulus(ReadStimulusFile(ChooseStimulusFile(path_, InstalledStimulusPath())));
  // The meter holds its own copy of the stimulus, so one kept from an earlier session would go on
  // measuring with the old samples.
  meter_.reset();
  gains_ = FilledGains(kUnityWord);
  staged_ = FilledGains(kUnityWord);
  reply_.clear();
}

void Dsp::close() {
  session_open_ = false;
  path_.clear();
  reply_.clear();
  stimulus_ = PrepareStimulus({});
  meter_.reset();
}

void Dsp::put(const int32_t* words, int32_t count) {
  if (words == nullptr || count <= 0) return;
  const int32_t taken = std::min(count, kGainWordCount);
  for (int32_t i = 0; i < taken; ++i) staged_[i] = static_cast<uint32_t>(words[i]);
}

void Dsp::transmit(int32_t code, int32_t argument) {
  switch (code) {
    case VX_FUNC_PRESET:
      gains_ = PresetGains();
      break;
    case VX_FUNC_PROGRAM:
      program(argument);
      break;
    case VX_FUNC_MUTE:
      gains_ = FilledGains(kMuteWord);
      break;
    case VX_FUNC_UNITY:
      gains_ = FilledGains(kUnityWord);
      break;
    default:
      // Read requests (200, 201) are answered by Receive; unknown codes are
      // ignored, as the board ignores them.
      break;
  }
}

void Dsp::program(int32_t byte_count) {
  // Rounds down to whole words and stays inside both blocks: 10 bytes program 2 words, a negative
  // count none, 400 bytes all 32. Gains past the count keep their values.
  const int32_t taken = std::clamp(byte_count / 4, 0, kGainWordCount);
  std::copy_n(staged_.begin(), taken, gains_.begin());
}

int32_t Dsp::Receive(int32_t code) {
  // Clearing first makes an unknown code answer 0 bytes instead of the previous reply.
  reply_.clear();
  if (code == VX_FUNC_READ_GAINS) reply_.assign(gains_.begin(), gains_.end());
  if (code == VX_FUNC_READ_TRANSFER) reply_ = MeasureTransfer();
  return static_cast<int32_t>(reply_.size() * sizeof(uint32_t));
}

std::vector<uint32_t> Dsp::MeasureTransfer() {
  if (!meter_) meter_ = std::make_unique<TransferMeter>(stimulus_, kTapCount);
  std::vector<uint32_t> words;
  words.reserve(2 * kTransferPointCount);
  for (const Channel channel : {Channel::kRight, Channel::kLeft}) {
    const auto taps = filters_.taps(channel, ChannelGains(gains_, channel));
    for (const double magnitude : meter_->measure(taps)) {
      // The word carries the float's bit pattern, not a rounded integer: 1.0 becomes 0x3F800000.
      words.push_back(std::bit_cast<uint32_t>(static_cast<float>(magnitude)));
    }
  }
  return words;
}

void Dsp::get(int32_t* words, int32_t count) const {
  if (words == nullptr || count <= 0) return;
  // The caller owns `count` words; they are written in place, nothing is
  // allocated, whatever the count.
  const std::size_t wanted = static_cast<std::size_t>(count);
  const std::size_t copied = std::min(wanted, reply_.size());
  for (std::size_t i = 0; i < copied; ++i) words[i] = static_cast<int32_t>(reply_[i]);
  std::fill(words + copied, words + wanted, 0);
}

}  // namespace dspsim
