#pragma once

#include <QString>
#include <vector>

#include "dsp/dsp_driver.h"
#include "equalizer/band_model.h"
#include "platform/platform.h"

// Told what the equalizer changed, in the order it happens. Observers only
// show the state; they never move bands from inside a notification.
class EqualizerObserver {
 public:
  virtual ~EqualizerObserver() = default;
  // The bands one move changed, as gain-vector indices in the order they
  // first changed; a band that a coupling rule set back to where it was is
  // among them. The DSP has not been programmed with them yet.
  virtual void bandsMoved(const std::vector<int>& wordIndices) = 0;
  // The DSP holds the current gains; `statusText` is the status line's text
  // for this programming.
  virtual void programmed(const QString& statusText) = 0;
};

// The equalizer: the 32 band positions and the two coupling choices, and the
// one routine that programs the DSP with them. Operator input and settings
// files come in as moves; observers are told what changed.
class Equalizer {
 public:
  Equalizer(DspDriver& dsp, Platform& platform);

  void addObserver(EqualizerObserver& observer);

  int position(band::Channel channel, int band) const;
  const band::Positions& positions() const { return positions_; }

  // "All Equal": a move sets every band of its channel to that channel's
  // band 1. "Left=Right": a move copies its channel's sixteen positions to
  // the other channel. Changing either moves nothing by itself.
  bool allEqual() const { return allEqual_; }
  bool leftEqualsRight() const { return leftEqualsRight_; }
  void setAllEqual(bool on) { allEqual_ = on; }
  void setLeftEqualsRight(bool on) { leftEqualsRight_ = on; }

  // Band 1..16 of a channel moved to `position`, clamped to -60..21. Nothing
  // happens when that is where the band stands; otherwise the coupling rules
  // run ("All Equal" first), the observers hear of the moved bands and the DSP
  // is programmed exactly once.
  void move(band::Channel channel, int band, int position);
  // The 32 positions of a settings file, in gain-vector order: one move each,
  // in that order, every one running to its end before the next.
  void load(const band::Positions& positions);

  // The sliders take the 32 positions as they stand, without coupling and
  // without programming: the DSP already holds these gains. The observers
  // hear of the moved bands.
  void takeHeldPositions(const band::Positions& positions);

  // Sends all 32 gains and the programming command, then tells the observers
  // with the status line's text ("DSP Programmed..." and the time of day).
  void ProgramEqualizer();

  // The words of the latest programming; zeros before the first.
  const band::GainVector& GainWords() const { return gainWords_; }

 private:
  void set(band::Channel channel, int band, int position, std::vector<int>& changed);

  DspDriver& dsp_;
  Platform& platform_;
  std::vector<EqualizerObserver*> observers_;
  band::Positions positions_{};
  bool allEqual_ = false;
  bool leftEqualsRight_ = false;
  band::GainVector gainWords_{};
};
