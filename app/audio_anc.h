#pragma once

#include <QMainWindow>
#include <array>
#include <functional>

#include "dsp/commands.h"
#include "dsp/dsp_library.h"
#include "equalizer/equalizer.h"
#include "platform/platform.h"

class BandSlider;
class ClientArea;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QTimer;

// The program's one window: two channels of sixteen band sliders, the button
// panel, the status line and the Settings menu. The controls keep the names
// that the operator's documentation and the settings order refer to.
class TAudioANC final : public QMainWindow, private EqualizerView {
 public:
  static constexpr int kClientWidth = 792;
  static constexpr int kClientHeight = 392;
  static constexpr double kStimulusSamplingRate = 24000;

  TAudioANC(Platform& platform, DspLibrary& dsp);
  ~TAudioANC() override;

  // Handlers, named after the control and the event.
  void FormCreate();
  void FormShow();
  void FormPaint(QPainter& painter);
  void FormClose();
  // Writes the sampling-rate caption into the Settings menu.
  void ShowSamplingRate();
  void Exit1Click();
  void Button2Click();   // "Program"
  void Button12Click();  // "DLL Version"
  void Button1Click();   // "Read Equalizer Values"
  void Button5Click();   // "Read Tx Function"
  void Button7Click();   // "PreProgrammed"
  void Button3Click();   // "Mute"
  void Button4Click();   // "0 dB All"
  void LoadSettings1Click();
  void SaveSettings1Click();

  // Closes the window as "Exit" does. While a handler runs (a message box or
  // a dialog is open), every box it shows is closed at once and the window
  // closes when the handler has ended, so the library is still closed last.
  void requestClose();

  BandSlider* slider(band::Channel channel, int band) const;
  QWidget* clientArea() const;
  const Equalizer& equalizer() const { return equalizer_; }
  double SamplingRate() const { return SamplingRate_; }
  QString statusLine() const;
  QString samplingRateMenuCaption() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // EqualizerView
  int position(band::Channel channel, int band) const override;
  void setPosition(band::Channel channel, int band, int position) override;
  bool allEqual() const override;
  bool leftEqualsRight() const override;
  void setStatusText(const QString& text) override;
  void paintNow() override;

  void buildControls();
  void buildMenu();
  void buildChannelPanel(QFrame*& panel, QFrame*& frame, std::array<BandSlider*, 16>& sliders,
                         int left, band::Channel channel);
  void setTabOrder();
  // A slot that runs `handler` through `guarded`.
  std::function<void()> slotFor(void (TAudioANC::*handler)());
  void bind(QAction* action, void (TAudioANC::*handler)());
  void bind(QPushButton* button, void (TAudioANC::*handler)());
  // The one place where an error escaping a handler is caught: it is shown
  // and the program runs on.
  void guarded(const std::function<void()>& handler);

  Platform& platform_;
  DspLibrary& dsp_;
  Equalizer equalizer_;
  DspCommands commands_;

  double SamplingRate_ = 0;
  QString StartDirectory_;
  bool DspLibraryHandle_ = false;
  bool shown_ = false;
  bool closed_ = false;
  int handlerDepth_ = 0;
  bool closePending_ = false;
  QTimer* modalCloser_ = nullptr;
  // Where the gain texts are painted; fixed once the controls are placed.
  QRect gainLabelStrip_;

  ClientArea* client_ = nullptr;
  QFrame* panel1 = nullptr;
  QMenu* System1 = nullptr;
  QAction* StimulusSamplingRate1 = nullptr;
  QAction* N6 = nullptr;
  QAction* LoadSettings1 = nullptr;
  QAction* SaveSettings1 = nullptr;
  QAction* N1 = nullptr;
  QAction* Exit1 = nullptr;
  QTimer* Timer1 = nullptr;
  QPushButton* Button12 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button7 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QFrame* Panel2 = nullptr;
  QFrame* Panel3 = nullptr;
  QFrame* Panel4 = nullptr;
  QFrame* Panel5 = nullptr;
  QFrame* Panel6 = nullptr;
  std::array<BandSlider*, 16> EL{};
  std::array<BandSlider*, 16> ER{};
};
