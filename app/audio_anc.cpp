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
#include <QScreen>
#include <QTimer>
#include <exception>

#include "app/band_slider.h"
#include "app/client_area.h"
#include "app/shell_text.h"
#include "equalizer/band_labels.h"
#include "settings/settings_commands.h"

using band::Channel;
using band::kBandsPerChannel;

namespace {

constexpr int kStartupWaitMilliseconds = 100;
const QColor kAqua{0, 255, 255};

QFrame* makePanel(QWidget* parent, const QRect& geometry) {
  auto* panel = new QFrame(parent);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  panel->setGeometry(geometry);
  return panel;
}

// A panel painted in its own colour; it lies behind a control and frames it.
QFrame* makeFramePanel(QWidget* parent, const QRect& geometry) {
  QFrame* panel = makePanel(parent, geometry);
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, kAqua);
  panel->setPalette(palette);
  return panel;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QPoint& place, const QFont& font,
                  const QColor& colour) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->move(place);
  label->adjustSize();
  return label;
}

QPushButton* makeButton(QWidget* parent, const QString& text, const QRect& geometry) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(geometry);
  button->setAutoDefault(false);
  return button;
}

QCheckBox* makeCheckBox(QWidget* parent, const QString& text, const QRect& geometry) {
  auto* box = new QCheckBox(text, parent);
  box->setGeometry(geometry);
  return box;
}

// Sliders are created, and reached by Tab, in this band order.
constexpr std::array<int, kBandsPerChannel> kSliderCreationOrder = {1, 2,  3,  4,  5,  6,  7,  8,
                                                                    9, 10, 11, 12, 16, 15, 14, 13};

}  // namespace

TAudioANC::TAudioANC(Platform& platform, DspLibrary& dsp)
    : platform_(platform), dsp_(dsp), equalizer_(*this, dsp, platform), commands_(dsp, platform) {
  setWindowTitle(QStringLiteral("Coravel Equalizer 2.00"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/32.png")));
  // The designed face is the system's plain sans serif at 13 pixels; Arial
  // (or its metric twin) keeps the captions inside their designed places.
  QFont windowFont(QStringLiteral("Arial"));
  windowFont.setPixelSize(13);
  setFont(windowFont);
  buildMenu();
  buildControls();
  setTabOrder();
  gainLabelStrip_ = gainLabelStrip(Panel4->geometry(), Panel2->geometry(), kClientWidth, font());
  // A fixed frame: the client area keeps its designed size.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  guarded([this] { FormCreate(); });
}

TAudioANC::~TAudioANC() = default;

void TAudioANC::buildMenu() {
  System1 = menuBar()->addMenu(QStringLiteral("&Settings"));
  StimulusSamplingRate1 = System1->addAction(QStringLiteral("Stimulus Sampling Rate:"));
  N6 = System1->addSeparator();
  LoadSettings1 = System1->addAction(QStringLiteral("Load Settings"));
  SaveSettings1 = System1->addAction(QStringLiteral("Save Settings"));
  N1 = System1->addSeparator();
  Exit1 = System1->addAction(QStringLiteral("&Exit"));
  bind(LoadSettings1, &TAudioANC::LoadSettings1Click);
  bind(SaveSettings1, &TAudioANC::SaveSettings1Click);
  bind(Exit1, &TAudioANC::Exit1Click);
}

void TAudioANC::buildControls() {
  client_ =
      new ClientArea(this, [this](QPainter& painter) { guarded([&] { FormPaint(painter); }); });
  client_->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client_);

  QFont statusFont(QStringLiteral("Arial"));
  statusFont.setPixelSize(11);
  statusFont.setBold(true);
  Label1 = makeLabel(client_, QStringLiteral("Label1"), {8, 0}, statusFont, Qt::red);
  QFont captionFont = font();
  captionFont.setBold(true);
  Label2 = makeLabel(client_, QStringLiteral("dB Gain"), {20, 280}, captionFont, Qt::blue);
  Label3 = makeLabel(client_, QStringLiteral("dB Gain"), {399, 280}, captionFont, Qt::red);

  panel1 = makePanel(client_, {8, 298, 776, 86});
  Panel6 = makeFramePanel(panel1, {674, 28, 92, 24});
  Button12 = makeButton(panel1, QStringLiteral("DLL Version"), {12, 8, 106, 25});
  CheckBox1 = makeCheckBox(panel1, QStringLiteral("Left=Right"), {679, 8, 85, 17});
  Button3 = makeButton(panel1, QStringLiteral("Mute"), {402, 39, 120, 25});
  Button4 = makeButton(panel1, QStringLiteral("0 dB All"), {528, 39, 120, 25});
  Button1 = makeButton(panel1, QStringLiteral("Read Equalizer Values"), {150, 8, 245, 25});
  Button2 = makeButton(panel1, QStringLiteral("Program"), {276, 39, 120, 25});
  Button5 = makeButton(panel1, QStringLiteral("Read Tx Function"), {403, 8, 245, 25});
  Button7 = makeButton(panel1, QStringLiteral("PreProgrammed"), {150, 39, 120, 25});
  CheckBox2 = makeCheckBox(panel1, QStringLiteral("All Equal"), {679, 31, 80, 17});
  bind(Button12, &TAudioANC::Button12Click);
  bind(Button1, &TAudioANC::Button1Click);
  bind(Button2, &TAudioANC::Button2Click);
  bind(Button3, &TAudioANC::Button3Click);
  bind(Button4, &TAudioANC::Button4Click);
  bind(Button5, &TAudioANC::Button5Click);
  bind(Button7, &TAudioANC::Button7Click);

  buildChannelPanel(Panel4, Panel3, EL, 8, Channel::Left);
  buildChannelPanel(Panel2, Panel5, ER, 399, Channel::Right);

  // Closes whatever box or dialog is open while a close request waits.
  modalCloser_ = new QTimer(this);
  modalCloser_->setInterval(0);
  connect(modalCloser_, &QTimer::timeout, this, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });

  Timer1 = new QTimer(this);  // runs nothing; stopped when the window closes
  Timer1->setInterval(1000);
  Timer1->start();
}

void TAudioANC::buildChannelPanel(QFrame*& panel, QFrame*& frame,
                                  std::array<BandSlider*, 16>& sliders, int left, Channel channel) {
  panel = makePanel(client_, {left, 65, 385, 185});
  frame = makeFramePanel(panel, {8, 4, 24, 177});
  const QString channelName =
      channel == Channel::Left ? QStringLiteral("Left") : QStringLiteral("Right");
  for (int k : kSliderCreationOrder) {
    auto* slider = new BandSlider(panel);
    slider->setGeometry(12 + 23 * (k - 1), 8, 17, 169);
    slider->setAccessibleName(QStringLiteral("%1 band %2, %3 Hz")
                                  .arg(channelName)
                                  .arg(k)
                                  .arg(band::bandSpacing(kStimulusSamplingRate) * k));
    void (Equalizer::*handler)() =
        channel == Channel::Left ? &Equalizer::EL1Change : &Equalizer::ER1Change;
    connect(slider, &QScrollBar::valueChanged, this,
            [this, handler] { guarded([this, handler] { (equalizer_.*handler)(); }); });
    sliders[k - 1] = slider;
  }
}

void TAudioANC::setTabOrder() {
  std::vector<QWidget*> chain = {Button12, CheckBox1, Button3, Button4,  Button1,
                                 Button2,  Button5,   Button7, CheckBox2};
  for (const auto* sliders : {&EL, &ER})
    for (int k : kSliderCreationOrder) chain.push_back((*sliders)[k - 1]);
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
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

void TAudioANC::FormCreate() {
  DspLibraryHandle_ = false;
  DspLibraryHandle_ = platform_.loadDspLibrary();
  if (!DspLibraryHandle_)
    platform_.messageBox(QStringLiteral("Error Loading QRBInterface DLL Library"));
}

void TAudioANC::FormShow() {
  Label1->setText(QString());
  SamplingRate_ = kStimulusSamplingRate;
  StartDirectory_ = platform_.currentDirectory();
  const QByteArray path =
      lengthPrefixedPath(dataFilePath(StartDirectory_, QDir::separator()),
                         [this](const QString& text) { return platform_.toLocal8Bit(text); });
  dsp_.VX_Initialize(reinterpret_cast<const uint8_t*>(path.constData()));
  ShowSamplingRate();
  platform_.sleep(kStartupWaitMilliseconds);
  equalizer_.ProgramEqualizer();
}

void TAudioANC::ShowSamplingRate() {
  StimulusSamplingRate1->setText(samplingRateCaption(SamplingRate_));
}

void TAudioANC::FormPaint(QPainter& painter) {
  const auto placement = [](const QFrame* panel, const std::array<BandSlider*, 16>& sliders) {
    ChannelPlacement channel{panel->geometry(), {}, {}};
    for (int k = 0; k < kBandsPerChannel; ++k) {
      channel.sliderLefts[k] = sliders[k]->x();
      channel.positions[k] = sliders[k]->value();
    }
    return channel;
  };
  paintBandLabels(painter, bandLabels(SamplingRate_, placement(Panel4, EL), placement(Panel2, ER)),
                  font(), palette().color(QPalette::Window));
}

void TAudioANC::FormClose() {
  if (closed_) return;
  closed_ = true;
  Timer1->stop();
  Timer1->setInterval(0);
  dsp_.VX_Close();
}

void TAudioANC::Exit1Click() { close(); }

void TAudioANC::Button2Click() { equalizer_.ProgramEqualizer(); }
void TAudioANC::Button12Click() { commands_.ShowDllVersion(); }
void TAudioANC::Button1Click() { commands_.ReadEqualizerValues(); }
void TAudioANC::Button5Click() { commands_.ReadTxFunction(); }
void TAudioANC::Button7Click() { commands_.PreProgrammed(); }
void TAudioANC::Button3Click() { commands_.Mute(); }
void TAudioANC::Button4Click() { commands_.ZeroDbAll(); }
void TAudioANC::LoadSettings1Click() { LoadSettings(*this, platform_); }
void TAudioANC::SaveSettings1Click() { SaveSettings(*this, platform_); }

void TAudioANC::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  guarded([this] { FormShow(); });
  if (const QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - frameGeometry().center() + pos());
  Button12->setFocus();
}

void TAudioANC::closeEvent(QCloseEvent* event) {
  guarded([this] { FormClose(); });
  event->accept();
}

BandSlider* TAudioANC::slider(Channel channel, int band) const {
  return (channel == Channel::Left ? EL : ER)[band - 1];
}

QWidget* TAudioANC::clientArea() const { return client_; }

QString TAudioANC::statusLine() const { return Label1->text(); }

QString TAudioANC::samplingRateMenuCaption() const { return StimulusSamplingRate1->text(); }

int TAudioANC::position(Channel channel, int band) const { return slider(channel, band)->value(); }

void TAudioANC::setPosition(Channel channel, int band, int position) {
  slider(channel, band)->setValue(position);
}

bool TAudioANC::allEqual() const { return CheckBox2->isChecked(); }

bool TAudioANC::leftEqualsRight() const { return CheckBox1->isChecked(); }

void TAudioANC::setStatusText(const QString& text) {
  Label1->setText(text);
  Label1->adjustSize();
}

void TAudioANC::paintNow() {
  // Only the strip of the gain texts: repainting the whole client area, all
  // 32 sliders and the buttons with it, took several milliseconds. Controls
  // that moved have asked for their own repaint, which is carried out
  // together with this one.
  client_->repaint(gainLabelStrip_);
}
