#pragma once

#include <QMainWindow>
#include <functional>
#include <optional>

#include "dsp/commands.h"
#include "dsp/dsp_driver.h"
#include "dsp/dsp_library.h"
#include "equalizer/equalizer.h"
#include "platform/platform.h"
#include "response/frequency_response.h"

class BandSlider;
class ChannelPanel;
class ClientArea;
class QAction;
class QLabel;
class QPainter;
class QPushButton;
class QTimer;
class ResponseWindow;

// The program's main window. It shows the equalizer model (docs/architecture.md
// follows a slider move through the code): two channel panels of sixteen band
// sliders, the button panel, the status line, the Settings menu and the View
// menu that opens the response window, with the band labels painted onto the
// client area. Operator input becomes a move of the model or a DSP command;
// what the model changes comes back through its observer and is only shown.
class TAudioANC final : public QMainWindow, private EqualizerObserver {
 public:
  static constexpr int kClientWidth = 792;
  static constexpr int kClientHeight = 392;
  static constexpr double kStimulusSamplingRate = 24000;

  TAudioANC(Platform& platform, DspLibrary& library);
  ~TAudioANC() override;

  // Lifecycle steps: the explicit library load when the window is created,
  // the start of the DSP before it is first shown (programmed flat, or, with
  // "Keep the DSP's Gains at Start", read back onto the sliders), the close
  // of the library.
  void checkDspLibraryLoads();
  void startDsp();
  void closeDsp();
  // The band labels within `area`, on every paint of the client area and
  // after every programming.
  void drawBandLabels(QPainter& painter, const QRect& area);
  // Writes the sampling-rate caption into the Settings menu.
  void ShowSamplingRate();

  // Commands of the buttons and the Settings menu.
  void program();
  void showDllVersion();
  void readEqualizerValues();
  void readTxFunction();
  void preProgrammed();
  void mute();
  void zeroDbAll();
  void loadSettings();
  void saveSettings();
  void importGraphicEq();
  void exportGraphicEq();
  void exitProgram();
  // "Frequency Response" in the View menu: opens the response window.
  void showFrequencyResponse();

  // Closes the window as "Exit" does. While a handler runs (a message box or
  // a dialog is open), every box it shows is closed at once and the window
  // closes when the handler has ended, so the library is still closed last.
  void requestClose();

  BandSlider* slider(band::Channel channel, int band) const;
  QWidget* clientArea() const;
  const Equalizer& equalizer() const { return equalizer_; }
  double SamplingRate() const { return samplingRate_; }
  QString statusLine() const;
  QString samplingRateMenuCaption() const;
  QAction* keepGainsAtStartItem() const { return keepGainsItem_; }
  // Null until the View menu first opens it.
  ResponseWindow* frequencyResponseWindow() const { return responseWindow_; }
  // Where the sliders and their labels are on the screen: what the response
  // window keeps clear of when it opens.
  QRect sliderArea() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // EqualizerObserver
  void bandsMoved(const std::vector<int>& wordIndices) override;
  void programmed(const QString& statusText) override;

  void dspChangedWithoutProgramming();
  // How long a size or state change must have stood before the window, not
  // maximised, is taken back to its designed size.
  static constexpr int kNormalSizeSettleMs = 200;
  void keepDesignedNormalSize();
  // The channels' blue and red, readable on the window's face (light or
  // dark), on the "dB Gain" captions and the status line.
  void showChannelColours();

  void buildMenu();
  void buildControls();
  ChannelPanel* panelOf(band::Channel channel) const;
  // A slot that runs `handler` through `guarded`.
  std::function<void()> slotFor(void (TAudioANC::*handler)());
  void bind(QAction* action, void (TAudioANC::*handler)());
  void bind(QPushButton* button, void (TAudioANC::*handler)());
  // The one place where an error escaping a handler is caught: it is shown
  // and the program runs on.
  void guarded(const std::function<void()>& handler);

  Platform& platform_;
  DspDriver dsp_;
  Equalizer equalizer_;
  DspCommands commands_;

  double samplingRate_ = 0;
  bool shown_ = false;
  bool closed_ = false;
  int handlerDepth_ = 0;
  bool closePending_ = false;
  QTimer* modalCloser_ = nullptr;
  QTimer* normalSizeKeeper_ = nullptr;
  QSize designedSize_;
  // Where the gain texts are painted; fixed once the controls are placed.
  QRect gainLabelStrip_;

  ClientArea* client_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QLabel* leftCaption_ = nullptr;
  QLabel* rightCaption_ = nullptr;
  QAction* samplingRateItem_ = nullptr;
  QAction* keepGainsItem_ = nullptr;
  QPushButton* dllVersionButton_ = nullptr;
  ChannelPanel* leftChannel_ = nullptr;
  ChannelPanel* rightChannel_ = nullptr;
  ResponseWindow* responseWindow_ = nullptr;
  // The curve of the latest "Import Curve...", for the response window.
  std::optional<response::Target> importedTarget_;
};
