#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/response/sound_path_source.h"
#include "dsp/dsp_driver.h"
#include "equalizer/equalizer.h"
#include "platform/platform.h"
#include "response/frequency_response.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QTimer;
class ResponsePlot;

// The "Frequency Response" window: what the DSP measures beside what the
// sliders ask, as a plot and as a table, with exports to image and CSV
// files. It measures when it opens and once more when the operator has
// stopped moving: 300 ms after the last programming, and never while the
// main window runs a handler (a report, a settings load, a box or a dialog
// is open), so no measurement comes between the calls of another command.
// Below the plot it says where the sound goes (`soundPath`, asked as the
// window opens and telling every change of its own): the board's path, or
// that the in-process DSP plays nothing.
class ResponseWindow final : public QWidget, public EqualizerObserver {
  Q_OBJECT

 public:
  // How the window's own work fits into the main window's handlers.
  struct Handlers {
    // Runs a command the way the main window runs its handlers.
    std::function<void(const std::function<void()>&)> run;
    // True while one of them runs.
    std::function<bool()> busy;
  };

  static constexpr int kQuietMilliseconds = 300;

  ResponseWindow(QWidget* parent, const Equalizer& equalizer, DspDriver& dsp, Platform& platform,
                 double samplingRate, Handlers handlers,
                 std::unique_ptr<SoundPathSource> soundPath = boardSoundPath());

  // Shows the window and measures; a window already open is only raised.
  // The first time it opens where the operator left it in an earlier run,
  // or else beside the main window, within its screen, clear of the main
  // window's `sliders` (in screen coordinates) wherever it can be.
  void open(const QRect& sliders);
  // Asks the DSP for its transfer function now and shows it.
  void measure();
  // "Save Image...": PNG, or SVG for a name ending in .svg.
  void saveImage();
  // "Save Data...": the table as CSV.
  void saveData();

  const response::FrequencyResponse& frequencyResponse() const { return response_; }
  // The curve an import brought, drawn as "Target"; none clears it.
  void setTarget(std::optional<response::Target> target);
  // The choice of the linear or the logarithmic frequency axis.
  QCheckBox* logarithmicAxis() const { return logarithmicBox_; }
  // The DSP holds other gains than it did ("Mute", "0 dB All",
  // "PreProgrammed", a programming): measure again after the quiet time.
  void dspChanged();
  // A measurement waits for the operator to stop moving.
  bool measurementDue() const;
  ResponsePlot* plot() const { return plot_; }
  QTableWidget* table() const { return table_; }
  QTabWidget* tabs() const { return tabs_; }
  QString readout() const;
  QLabel* readoutLabel() const { return readout_; }
  // Where the sound goes, in words.
  QLabel* soundPathLabel() const { return soundPathLabel_; }

 protected:
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // EqualizerObserver
  void bandsMoved(const std::vector<int>&) override {}
  void programmed(const QString& statusText) override;

  // Where the window opens first: where the operator left it in an earlier
  // run, or else beside the main window, clear of its sliders.
  void place(const QRect& sliders);
  void showIdleReadout();
  void quietTimeout();
  void showResponse();
  void keepHeadingsWhole();
  void showReadout(double hz);
  void writeFile(const QString& path, const QByteArray& bytes, const QString& what);

  const Equalizer& equalizer_;
  DspDriver& dsp_;
  Platform& platform_;
  Handlers handlers_;
  std::unique_ptr<SoundPathSource> soundPath_;
  response::FrequencyResponse response_;
  bool placed_ = false;

  QTimer* quietTimer_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  ResponsePlot* plot_ = nullptr;
  QLabel* tableNote_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* readout_ = nullptr;
  QLabel* soundPathLabel_ = nullptr;
  QCheckBox* logarithmicBox_ = nullptr;
  QPushButton* saveImageButton_ = nullptr;
  QPushButton* saveDataButton_ = nullptr;
};
