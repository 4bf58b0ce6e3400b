#pragma once

#include <QString>

#include "dsp/dsp_library.h"
#include "equalizer/band_model.h"
#include "platform/platform.h"

// What the equalizer needs of the window: the 32 band sliders, the two
// coupling check boxes, the status line and an immediate repaint.
class EqualizerView {
 public:
  virtual ~EqualizerView() = default;
  virtual int position(band::Channel channel, int band) const = 0;
  // Through the slider's own setter: clamps to the slider range and, when the
  // value changes, notifies the channel's change handler before returning.
  virtual void setPosition(band::Channel channel, int band, int position) = 0;
  virtual bool allEqual() const = 0;
  virtual bool leftEqualsRight() const = 0;
  virtual void setStatusText(const QString& text) = 0;
  // Runs the window's paint handler now, so the band labels are current.
  virtual void paintNow() = 0;
};

// Programs the DSP from the sliders and couples the sliders to each other.
class Equalizer {
 public:
  Equalizer(EqualizerView& view, DspLibrary& dsp, Platform& platform);

  // Sends all 32 gains, then the programming command, with the two 20 ms
  // waits the DSP needs; then the status line and the band labels.
  void ProgramEqualizer();

  // Change handlers of the left (EL1..EL16) and right (ER1..ER16) sliders.
  void EL1Change();
  void ER1Change();

  const band::GainVector& GainWords() const { return gainWords_; }
  bool InSliderChange() const { return inSliderChange_; }

 private:
  void sliderChanged(band::Channel moved);
  band::Positions positions() const;

  EqualizerView& view_;
  DspLibrary& dsp_;
  Platform& platform_;
  band::GainVector gainWords_{};
  // Set while a change handler runs, so that the moves the coupling makes
  // do not program again.
  bool inSliderChange_ = false;
};
