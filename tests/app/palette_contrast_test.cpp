// The channels' texts and the sliders' thumbs as painted, under the light
// palette and under a dark one: the texts keep the designed blue and red on
// the light face and stand out by at least 4.5:1 on the dark one; every
// thumb stands out from its track by at least 3:1 on both.
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionSlider>
#include <cstdlib>

#include "app/band_slider.h"
#include "equalizer/channel_colours.h"
#include "tests/app/window_fixture.h"

namespace {

QPalette darkPalette() {
  QPalette palette;
  const QColor face(53, 53, 53);
  palette.setColor(QPalette::Window, face);
  palette.setColor(QPalette::WindowText, Qt::white);
  palette.setColor(QPalette::Base, QColor(35, 35, 35));
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::Button, face);
  palette.setColor(QPalette::ButtonText, Qt::white);
  palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
  palette.setColor(QPalette::HighlightedText, Qt::black);
  return palette;
}

// The painted colour in `area` of `image` that stands out most from `face`.
QColor strongestColour(const QImage& image, const QRect& area, const QColor& face) {
  QColor strongest = face;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor colour = image.pixelColor(x, y);
      if (contrastRatio(colour, face) > contrastRatio(strongest, face)) strongest = colour;
    }
  return strongest;
}

bool isBlue(const QColor& c) { return c.blue() > c.red() + 60 && c.blue() > c.green() + 60; }
bool isRed(const QColor& c) { return c.red() > c.blue() + 60 && c.red() > c.green() + 60; }

struct Text {
  const char* name;
  QRect area;  // in client coordinates
  bool left;
};

}  // namespace

class PaletteContrastTest : public QObject {
  Q_OBJECT

 private:
  QPalette lightPalette_;

  // Every channel text of the window: the frequency and gain texts of band 1
  // and 16 (turned, rising from their origins), the captions and the status
  // line.
  static std::vector<Text> channelTexts(const TAudioANC& window) {
    std::vector<Text> texts;
    for (bool left : {true, false}) {
      for (int k : {1, 16}) {
        const BandSlider* slider =
            window.slider(left ? band::Channel::Left : band::Channel::Right, k);
        const QRect panel = slider->parentWidget()->geometry();
        const int x = panel.left() + slider->x() + 2;
        texts.push_back({"frequency", QRect(x - 1, panel.top() - 5 - 30, 14, 32), left});
        const int foot = panel.top() + panel.height() + 25;
        const int belowPanel = panel.top() + panel.height() + 1;
        texts.push_back({"gain", QRect(x - 1, belowPanel, 14, foot + 2 - belowPanel), left});
      }
    }
    for (const QLabel* label : window.clientArea()->findChildren<QLabel*>()) {
      if (label->text() == QStringLiteral("dB Gain"))
        texts.push_back({"dB Gain", label->geometry(), label->x() < 200});
      else if (label->text().startsWith(QStringLiteral("DSP Programmed...")))
        texts.push_back({"status line", label->geometry(), false});
    }
    return texts;
  }

  // Band 1 and 16 of both channels at Mute: the longest gain text.
  static void muteOuterBands(const TAudioANC& window) {
    for (auto channel : {band::Channel::Left, band::Channel::Right})
      for (int k : {1, 16})
        window.slider(channel, k)->triggerAction(QAbstractSlider::SliderToMaximum);
  }

  static void checkThumbs(const TAudioANC& window, const QString& paletteName) {
    for (auto channel : {band::Channel::Left, band::Channel::Right}) {
      for (int k = 1; k <= band::kBandsPerChannel; ++k) {
        BandSlider* slider = window.slider(channel, k);
        const QImage image = slider->grab().toImage();
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Vertical;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.singleStep = slider->singleStep();
        option.pageStep = slider->pageStep();
        const QRect thumb = slider->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                            QStyle::SC_ScrollBarSlider, slider);
        const QRect groove = slider->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                             QStyle::SC_ScrollBarGroove, slider);
        const QColor thumbColour = image.pixelColor(thumb.center());
        // The track below the thumb, halfway to the groove's end.
        const QColor trackColour =
            image.pixelColor(groove.center().x(), (thumb.bottom() + groove.bottom()) / 2);
        const double contrast = contrastRatio(thumbColour, trackColour);
        QVERIFY2(contrast >= 3.0,
                 qPrintable(QStringLiteral("%1: band %2 thumb %3 on track %4, %5:1")
                                .arg(paletteName)
                                .arg(k)
                                .arg(thumbColour.name(), trackColour.name())
                                .arg(contrast, 0, 'f', 2)));
      }
    }
  }

 private slots:
  void initTestCase() { lightPalette_ = QApplication::palette(); }
  void cleanup() { QApplication::setPalette(lightPalette_); }

  void lightFaceKeepsTheDesignedBlueAndRed() {
    WindowFixture fixture;
    QVERIFY(fixture.start());
    QVERIFY(!isDarkFace(fixture.window->palette().color(QPalette::Window)));
    muteOuterBands(*fixture.window);
    const QImage image = fixture.window->clientArea()->grab().toImage();
    const QColor face = fixture.window->palette().color(QPalette::Window);
    for (const Text& text : channelTexts(*fixture.window)) {
      if (QByteArray(text.name) == "status line") continue;  // red, bold, on every face
      // The strongest pixel of a glyph is the pen's colour, give or take
      // the soft edges of the small turned texts.
      const QColor painted = strongestColour(image, text.area, face);
      const QColor designed = text.left ? kLeftChannelColour : kRightChannelColour;
      const int distance = std::abs(painted.red() - designed.red()) +
                           std::abs(painted.green() - designed.green()) +
                           std::abs(painted.blue() - designed.blue());
      QVERIFY2(
          distance <= 30,
          qPrintable(
              QStringLiteral("%1: %2, not %3").arg(text.name, painted.name(), designed.name())));
    }
    checkThumbs(*fixture.window, QStringLiteral("light"));
  }

  void darkFaceTextsStandOutByFourAndAHalf() {
    QApplication::setPalette(darkPalette());
    WindowFixture fixture;
    QVERIFY(fixture.start());
    const QColor face = fixture.window->palette().color(QPalette::Window);
    QCOMPARE(face, QColor(53, 53, 53));
    muteOuterBands(*fixture.window);
    const QImage image = fixture.window->clientArea()->grab().toImage();
    const std::vector<Text> texts = channelTexts(*fixture.window);
    QCOMPARE(texts.size(), size_t{11});
    for (const Text& text : texts) {
      const QColor painted = strongestColour(image, text.area, face);
      const double contrast = contrastRatio(painted, face);
      const QString what =
          QStringLiteral("%1 %2: %3 on %4, %5:1")
              .arg(text.left ? "left" : "right", text.name, painted.name(), face.name())
              .arg(contrast, 0, 'f', 2);
      QVERIFY2(contrast >= kTextContrast, qPrintable(what));
      QVERIFY2(text.left ? isBlue(painted) : isRed(painted), qPrintable(what));
    }
    checkThumbs(*fixture.window, QStringLiteral("dark"));
  }

  // A palette changed while the window is open is followed at once.
  void paletteChangedWhileOpenIsFollowed() {
    WindowFixture fixture;
    QVERIFY(fixture.start());
    QApplication::setPalette(darkPalette());
    const QColor face(53, 53, 53);
    const QImage image = fixture.window->clientArea()->grab().toImage();
    for (const Text& text : channelTexts(*fixture.window))
      QVERIFY2(contrastRatio(strongestColour(image, text.area, face), face) >= kTextContrast,
               text.name);
  }
};

QTEST_MAIN(PaletteContrastTest)
#include "palette_contrast_test.moc"
