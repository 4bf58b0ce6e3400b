#include "app/audio_anc.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

#include "app/band_slider.h"
#include "app/channel_panel.h"
#include "app/client_area.h"
#include "app/response/response_window.h"
#include "app/shell_text.h"
#include "app/window_parts.h"
#include "equalizer/band_labels.h"
#include "equalizer/channel_colours.h"
#include "settings/graphic_eq_commands.h"
#include "settings/settings_commands.h"

using band::Channel;
using band::kBandsPerChannel;

TAudioANC::TAudioANC(Platform& platform, DspLibrary& library)
    : platform_(platform),
      dsp_(library, platform),
      equalizer_(dsp_, platform),
      commands_(dsp_, platform) {
  setWindowTitle(QStringLiteral("Coravel Equalizer 2.00"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/32.png")));
  // The designed face is the system's plain sans serif at 13 pixels; Arial
  // (or its metric twin) keeps the captions inside their designed places.
  QFont windowFont(QStringLiteral("Arial"));
  windowFont.setPixelSize(13);
  setFont(windowFont);
  buildMenu();
  buildControls();
  gainLabelStrip_ =
      gainLabelStrip(leftChannel_->geometry(), rightChannel_->geometry(), kClientWidth);
  // The designed size is the smallest; only maximising enlarges the window,
  // and then the controls keep their places at the top left.
  designedSize_ = sizeHint();
  setMinimumSize(designedSize_);
  normalSizeKeeper_ = new QTimer(this);
  normalSizeKeeper_->setSingleShot(true);
  normalSizeKeeper_->setInterval(kNormalSizeSettleMs);
  connect(normalSizeKeeper_, &QTimer::timeout, this, [this] { keepDesignedNormalSize(); });
  equalizer_.addObserver(*this);
  guarded([this] { checkDspLibraryLoads(); });
}

// The response window is a child, which Qt would delete only after the
// members it refers to (the DSP, the equalizer that calls it as an
// observer) are gone: it goes first.
TAudioANC::~TAudioANC() { delete responseWindow_; }

void TAudioANC::buildMenu() {
  QMenu* settingsMenu = menuBar()->addMenu(QStringLiteral("&Settings"));
  samplingRateItem_ = settingsMenu->addAction(QStringLiteral("Stimulus Sampling Rate:"));
  settingsMenu->addSeparator();
  bind(settingsMenu->addAction(QStringLiteral("Load Settings")), &TAudioANC::loadSettings);
  bind(settingsMenu->addAction(QStringLiteral("Save Settings")), &TAudioANC::saveSettings);
  settingsMenu->addSeparator();
  // It was "Import GraphicEQ..." until it read parametric filters too; the
  // description keeps that name for those who look for it.
  QAction* importItem = settingsMenu->addAction(QStringLiteral("Import Curve..."));
  importItem->setStatusTip(QStringLiteral(
      "Import GraphicEQ: AutoEq's GraphicEQ.txt or ParametricEQ.txt, an Equalizer APO "
      "configuration or REW's filter settings"));
  bind(importItem, &TAudioANC::importGraphicEq);
  bind(settingsMenu->addAction(QStringLiteral("Export GraphicEQ...")), &TAudioANC::exportGraphicEq);
  settingsMenu->addSeparator();
  keepGainsItem_ = settingsMenu->addAction(QStringLiteral("&Keep the DSP's Gains at Start"));
  keepGainsItem_->setCheckable(true);
  keepGainsItem_->setChecked(platform_.keepsDspGainsAtStart());
  connect(keepGainsItem_, &QAction::toggled, this,
          [this](bool keep) { platform_.setKeepsDspGainsAtStart(keep); });
  settingsMenu->addSeparator();
  bind(settingsMenu->addAction(QStringLiteral("&Exit")), &TAudioANC::exitProgram);
  QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
  QAction* responseItem = viewMenu->addAction(QStringLiteral("Frequency &Response"));
  responseItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  bind(responseItem, &TAudioANC::showFrequencyResponse);
}

void TAudioANC::buildControls() {
  // The face fills the window however large it is made; the client area
  // stands at its top left in its designed size.
  auto* face = new QWidget(this);
  setCentralWidget(face);
  client_ = new ClientArea(face, [this](QPainter& painter, const QRect& area) {
    guarded([&] { drawBandLabels(painter, area); });
  });
  client_->setGeometry(0, 0, kClientWidth, kClientHeight);
  face->setMinimumSize(kClientWidth, kClientHeight);

  QFont statusFont(QStringLiteral("Arial"));
  statusFont.setPixelSize(11);
  statusFont.setBold(true);
  // The designed caption; the start of the DSP clears it before the window
  // is first shown.
  statusLabel_ = makeLabel(client_, QStringLiteral("Label1"), {8, 0}, statusFont, Qt::red);
  QFont captionFont = font();
  captionFont.setBold(true);
  leftCaption_ = makeLabel(client_, QStringLiteral("dB Gain"), {20, 280}, captionFont, Qt::blue);
  rightCaption_ = makeLabel(client_, QStringLiteral("dB Gain"), {399, 280}, captionFont, Qt::red);
  showChannelColours();

  // The button panel, its controls in creation order: a later one lies in
  // front of an earlier one, so the aqua frame stays behind "All Equal".
  QFrame* buttonPanel = makePanel(client_, {8, 298, 776, 86});
  makeFramePanel(buttonPanel, {674, 28, 92, 24});
  dllVersionButton_ = makeButton(buttonPanel, QStringLiteral("DLL Version"), {12, 8, 106, 25});
  QCheckBox* leftEqualsRightBox =
      makeCheckBox(buttonPanel, QStringLiteral("Left=Right"), {679, 8, 85, 17});
  QPushButton* muteButton = makeButton(buttonPanel, QStringLiteral("Mute"), {402, 39, 120, 25});
  QPushButton* zeroDbAllButton =
      makeButton(buttonPanel, QStringLiteral("0 dB All"), {528, 39, 120, 25});
  QPushButton* readEqualizerButton =
      makeButton(buttonPanel, QStringLiteral("Read Equalizer Values"), {150, 8, 245, 25});
  QPushButton* programButton =
      makeButton(buttonPanel, QStringLiteral("Program"), {276, 39, 120, 25});
  QPushButton* readTxButton =
      makeButton(buttonPanel, QStringLiteral("Read Tx Function"), {403, 8, 245, 25});
  QPushButton* preProgrammedButton =
      makeButton(buttonPanel, QStringLiteral("PreProgrammed"), {150, 39, 120, 25});
  QCheckBox* allEqualBox =
      makeCheckBox(buttonPanel, QStringLiteral("All Equal"), {679, 31, 80, 17});
  bind(dllVersionButton_, &TAudioANC::showDllVersion);
  bind(readEqualizerButton, &TAudioANC::readEqualizerValues);
  bind(programButton, &TAudioANC::program);
  bind(muteButton, &TAudioANC::mute);
  bind(zeroDbAllButton, &TAudioANC::zeroDbAll);
  bind(readTxButton, &TAudioANC::readTxFunction);
  bind(preProgrammedButton, &TAudioANC::preProgrammed);
  connect(leftEqualsRightBox, &QCheckBox::toggled, this,
          [this](bool on) { equalizer_.setLeftEqualsRight(on); });
  connect(allEqualBox, &QCheckBox::toggled, this, [this](bool on) { equalizer_.setAllEqual(on); });

  leftChannel_ = new ChannelPanel(client_, Channel::Left, 8, kStimulusSamplingRate);
  rightChannel_ = new ChannelPanel(client_, Channel::Right, 399, kStimulusSamplingRate);
  for (ChannelPanel* panel : {leftChannel_, rightChannel_}) {
    connect(panel, &ChannelPanel::moved, this, [this, panel](int band, int position) {
      guarded([&] { equalizer_.move(panel->channel(), band, position); });
    });
  }

  // Tab runs through the button panel, then the left and the right sliders.
  std::vector<QWidget*> chain = {dllVersionButton_, leftEqualsRightBox,  muteButton,
                                 zeroDbAllButton,   readEqualizerButton, programButton,
                                 readTxButton,      preProgrammedButton, allEqualBox};
  for (const ChannelPanel* panel : {leftChannel_, rightChannel_})
    for (int k : ChannelPanel::kTabOrder) chain.push_back(panel->slider(k));
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);

  // Closes whatever box or dialog is open while a close request waits.
  modalCloser_ = new QTimer(this);
  modalCloser_->setInterval(0);
  connect(modalCloser_, &QTimer::timeout, this, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
}

std::function<void()> TAudioANC::slotFor(void (TAudioANC::*handler)()) {
  return [this, handler] { guarded([this, handler] { (this->*handler)(); }); };
}

void TAudioANC::bind(QAction* action, void (TAudioANC::*handler)()) {
  connect(action, &QAction::triggered, this, slotFor(handler));
}

void TAudioANC::bind(QPushButton* button, void (TAudioANC::*handler)()) {
  connect(button, &QPushButton::clicked, this, slotFor(handler));
}

void TAudioANC::guarded(const std::function<void()>& handler) {
  ++handlerDepth_;
  try {
    handler();
  } catch (const std::exception& error) {
    platform_.messageBox(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    platform_.messageBox(QStringLiteral("Unknown error"));
  }
  if (--handlerDepth_ == 0 && closePending_) {
    closePending_ = false;
    modalCloser_->stop();
    close();
  }
}

void TAudioANC::requestClose() {
  if (handlerDepth_ == 0) {
    close();
    return;
  }
  closePending_ = true;
  modalCloser_->start();
}

void TAudioANC::checkDspLibraryLoads() {
  if (!platform_.loadDspLibrary())
    platform_.messageBox(QStringLiteral("Error Loading QRBInterface DLL Library"));
}

void TAudioANC::startDsp() {
  statusLabel_->setText(QString());
  samplingRate_ = kStimulusSamplingRate;
  dsp_.open(dataFilePath(platform_.currentDirectory(), QDir::separator()));
  ShowSamplingRate();
  // A board keeps the curve it plays across restarts; with the choice on,
  // the sliders show that curve and nothing is programmed.
  if (keepGainsItem_->isChecked())
    equalizer_.takeHeldPositions(band::nearestPositions(dsp_.readGains().words));
  else
    equalizer_.ProgramEqualizer();
}

void TAudioANC::ShowSamplingRate() {
  samplingRateItem_->setText(samplingRateCaption(samplingRate_));
}

void TAudioANC::drawBandLabels(QPainter& painter, const QRect& area) {
  const QColor face = palette().color(QPalette::Window);
  const auto placement = [this](const ChannelPanel* panel) {
    ChannelPlacement channel{panel->geometry(), {}, {}};
    for (int k = 1; k <= kBandsPerChannel; ++k) {
      channel.sliderLefts[k - 1] = panel->slider(k)->x();
      channel.positions[k - 1] = equalizer_.position(panel->channel(), k);
    }
    return channel;
  };
  paintBandLabels(painter,
                  bandLabels(samplingRate_, placement(leftChannel_), placement(rightChannel_),
                             channelColours(face)),
                  font(), face, area);
}

void TAudioANC::closeDsp() {
  if (closed_) return;
  closed_ = true;
  // Closed first, so that no measurement of it follows VX_Close.
  if (responseWindow_) responseWindow_->close();
  dsp_.close();
}

void TAudioANC::exitProgram() { close(); }

void TAudioANC::program() { equalizer_.ProgramEqualizer(); }
void TAudioANC::showDllVersion() { commands_.showDllVersion(); }
void TAudioANC::readEqualizerValues() { commands_.readEqualizerValues(); }
void TAudioANC::readTxFunction() { commands_.readTxFunction(); }
// The one-shot commands change what the DSP holds without a programming, so
// the response window is told here.
void TAudioANC::preProgrammed() {
  commands_.preProgrammed();
  dspChangedWithoutProgramming();
}
void TAudioANC::mute() {
  commands_.mute();
  dspChangedWithoutProgramming();
}
void TAudioANC::zeroDbAll() {
  commands_.zeroDbAll();
  dspChangedWithoutProgramming();
}
void TAudioANC::dspChangedWithoutProgramming() {
  if (responseWindow_) responseWindow_->dspChanged();
}
void TAudioANC::loadSettings() { LoadSettings(equalizer_, platform_); }
void TAudioANC::saveSettings() { SaveSettings(equalizer_, platform_); }
void TAudioANC::importGraphicEq() {
  ImportGraphicEq(equalizer_, platform_, [this](const GraphicEqImport& imported) {
    importedTarget_ =
        response::Target{imported.target.left, imported.target.right, fitSummary(imported)};
    if (responseWindow_) responseWindow_->setTarget(importedTarget_);
  });
}
void TAudioANC::exportGraphicEq() { ExportGraphicEq(equalizer_, platform_); }

void TAudioANC::showFrequencyResponse() {
  if (!responseWindow_) {
    ResponseWindow::Handlers handlers{[this](const std::function<void()>& run) { guarded(run); },
                                      [this] { return handlerDepth_ > 0; }};
    responseWindow_ =
        new ResponseWindow(this, equalizer_, dsp_, platform_, samplingRate_, std::move(handlers));
    equalizer_.addObserver(*responseWindow_);
    responseWindow_->setTarget(importedTarget_);
  }
  responseWindow_->open(sliderArea());
}

QRect TAudioANC::sliderArea() const {
  // The sliders with their labels: the frequencies rise from above the
  // panels nearly to the client area's top, the gain texts and the "dB Gain"
  // captions stand below them.
  const QRect panels = leftChannel_->geometry().united(rightChannel_->geometry());
  QRect area = panels.united(leftCaption_->geometry()).united(rightCaption_->geometry());
  area.setTop(0);
  area.setBottom(std::max(area.bottom(), gainLabelStrip_.bottom()));
  return QRect(client_->mapToGlobal(area.topLeft()), area.size());
}

void TAudioANC::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  guarded([this] { startDsp(); });
  if (const QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - frameGeometry().center() + pos());
  dllVersionButton_->setFocus();
}

void TAudioANC::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  normalSizeKeeper_->start();
}

void TAudioANC::showChannelColours() {
  const ChannelColours colours = channelColours(palette().color(QPalette::Window));
  for (auto [label, colour] :
       {std::pair{leftCaption_, colours.left}, std::pair{rightCaption_, colours.right},
        std::pair{statusLabel_, colours.right}}) {
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::WindowText, colour);
    label->setPalette(labelPalette);
  }
}

void TAudioANC::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) showChannelColours();
  if (event->type() == QEvent::WindowStateChange) normalSizeKeeper_->start();
}

void TAudioANC::keepDesignedNormalSize() {
  // A frame dragged larger goes back to the designed size. The window
  // manager tells a maximise in a state change that may come after the new
  // size, so the size is judged once both have settled.
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
  if (size() != designedSize_) resize(designedSize_);
}

void TAudioANC::closeEvent(QCloseEvent* event) {
  guarded([this] { closeDsp(); });
  event->accept();
}

ChannelPanel* TAudioANC::panelOf(Channel channel) const {
  return channel == Channel::Left ? leftChannel_ : rightChannel_;
}

BandSlider* TAudioANC::slider(Channel channel, int band) const {
  return panelOf(channel)->slider(band);
}

QWidget* TAudioANC::clientArea() const { return client_; }

QString TAudioANC::statusLine() const { return statusLabel_->text(); }

QString TAudioANC::samplingRateMenuCaption() const { return samplingRateItem_->text(); }

void TAudioANC::bandsMoved(const std::vector<int>& wordIndices) {
  for (int index : wordIndices)
    panelOf(band::channelOfWord(index))
        ->showPosition(band::bandOfWord(index), equalizer_.positions()[index]);
}

void TAudioANC::programmed(const QString& statusText) {
  statusLabel_->setText(statusText);
  statusLabel_->adjustSize();
  // Only the strip of the gain texts below the panels: repainting the whole
  // client area, or any row that the 32 sliders share, paints every slider
  // and took milliseconds. Sliders that moved, and the status line, have
  // asked for their own repaint, which is carried out together with this one.
  client_->repaint(gainLabelStrip_);
}
