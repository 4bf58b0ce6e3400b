#include "equalizer/equalizer.h"

#include "equalizer/status_text.h"

using band::Channel;
using band::kBandsPerChannel;

namespace {

constexpr int kSettleMilliseconds = 20;
constexpr int32_t kProgramArgument = 4 * band::kBandCount;  // bytes of the 32 words

Channel other(Channel channel) { return channel == Channel::Left ? Channel::Right : Channel::Left; }

// Clears a flag however the scope is left.
class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

Equalizer::Equalizer(EqualizerView& view, DspLibrary& dsp, Platform& platform)
    : view_(view), dsp_(dsp), platform_(platform) {}

band::Positions Equalizer::positions() const {
  band::Positions result{};
  for (Channel channel : {Channel::Right, Channel::Left})
    for (int k = 1; k <= kBandsPerChannel; ++k)
      result[band::wordIndex(channel, k)] = view_.position(channel, k);
  return result;
}

void Equalizer::ProgramEqualizer() {
  gainWords_ = band::gainWords(positions());
  dsp_.VX_PutIntArray(reinterpret_cast<const int32_t*>(gainWords_.data()), band::kBandCount);
  platform_.sleep(kSettleMilliseconds);
  dsp_.VX_DSPFuncTx(100, kProgramArgument);
  platform_.sleep(kSettleMilliseconds);
  view_.setStatusText(statusText(platform_.localTime(), platform_.timeSeparator()));
  view_.paintNow();
}

void Equalizer::EL1Change() { sliderChanged(Channel::Left); }
void Equalizer::ER1Change() { sliderChanged(Channel::Right); }

void Equalizer::sliderChanged(Channel moved) {
  if (inSliderChange_) return;
  FlagGuard guard(inSliderChange_);
  if (view_.allEqual()) {
    for (int k = 1; k <= kBandsPerChannel; ++k)
      view_.setPosition(moved, k, view_.position(moved, 1));
  }
  if (view_.leftEqualsRight()) {
    for (int k = 1; k <= kBandsPerChannel; ++k)
      view_.setPosition(other(moved), k, view_.position(moved, k));
  }
  ProgramEqualizer();
}
