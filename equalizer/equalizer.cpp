/*
 * Holds the band positions and turns each effective move into one DSP programming. A move changes
 * its band, applies the coupling rules, reports the collected indices to the observers and then
 * programs the DSP. Positions the DSP already holds take a shorter path that ends with the
 * observers.
 */
#include "equalizer/equalizer.h"

#include <algorithm>

#include "equalizer/status_text.h"

using band::Channel;
using band::kBandsPerChannel;

Equalizer::Equalizer(DspDriver& dsp, Platform& platform) : dsp_(dsp), platform_(platform) {
  positions_.fill(band::kStartPosition);
}

// Only the pointer is kept and nothing removes it, so an observer must outlive every later
// notification.
void Equalizer::addObserver(EqualizerObserver& observer) { observers_.push_back(&observer); }

int Equalizer::position(Channel channel, int band) const {
  return positions_[band::wordIndex(channel, band)];
}

void Equalizer::set(Channel channel, int band, int position, std::vector<int>& changed) {
  const int index = band::wordIndex(channel, band);
  const int clamped = std::clamp(position, band::kTopPosition, band::kMutePosition);
  // Compared after clamping, so position 30 on a muted band is no move.
  if (positions_[index] == clamped) return;
  positions_[index] = clamped;
  if (std::find(changed.begin(), changed.end(), index) == changed.end()) changed.push_back(index);
}

void Equalizer::move(Channel channel, int band, int position) {
  std::vector<int> changed;
  set(channel, band, position, changed);
  if (changed.empty()) return;
  // Levelling comes before copying so that the other channel receives the levelled values: with
  // both rules on, moving left band 1 to -6 puts all 32 bands at -6.
  if (allEqual_) {
    for (int k = 1; k <= kBandsPerChannel; ++k)
      set(channel, k, this->position(channel, 1), changed);
  }
  if (leftEqualsRight_) {
    const Channel other = band::otherChannel(channel);
    for (int k = 1; k <= kBandsPerChannel; ++k) set(other, k, this->position(channel, k), changed);
  }
  for (EqualizerObserver* observer : observers_) observer->bandsMoved(changed);
  ProgramEqualizer();
}

void Equalizer::load(const band::Positions& positions) {
  // With "All Equal" on, a value for bands 2 to 16 is undone by its own move, which resets it to
  // band 1's position.
  for (int n = 0; n < band::kBandCount; ++n)
    move(band::channelOfWord(n), band::bandOfWord(n), positions[n]);
}

void Equalizer::takeHeldPositions(const band::Positions& positions) {
  std::vector<int> changed;
  for (int n = 0; n < band::kBandCount; ++n)
    set(band::channelOfWord(n), band::bandOfWord(n), positions[n], changed);
  if (!changed.empty())
    for (EqualizerObserver* observer : observers_) observer->bandsMoved(changed);
}

void Equalizer::ProgramEqualizer() {
  gainWords_ = band::gainWords(positions_);
  dsp_.program(gainWords_);
  const QString status = statusText(platform_.localTime(), platform_.timeSeparator());
  for (EqualizerObserver* observer : observers_) observer->programmed(status);
}
