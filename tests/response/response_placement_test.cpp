// Where the "Frequency Response" window first opens on a screen of 1600 x
// 900, with the equalizer centred: too little room on either side of it for
// the window's start size, and too little below or above.
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/audio_anc.h"
#include "app/band_slider.h"
#include "app/response/response_window.h"
#include "tests/app/window_fixture.h"
#include "tests/support/offscreen_screen.h"

class ResponsePlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void opensClearOfTheSliders() {
    WindowFixture fixture;
    QVERIFY(fixture.start());
    QTest::keyClick(fixture.window.get(), Qt::Key_R, Qt::ControlModifier);
    ResponseWindow* response = fixture.window->frequencyResponseWindow();
    QVERIFY(response != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(response));
    const QRect screen = fixture.window->screen()->availableGeometry();
    QCOMPARE(screen.size(), QSize(1600, 900));
    const QRect main = fixture.window->frameGeometry();
    QCOMPARE(main.center(), screen.center());
    const QRect placed = response->frameGeometry();
    const QString where = QStringLiteral("%1,%2 %3x%4")
                              .arg(placed.x())
                              .arg(placed.y())
                              .arg(placed.width())
                              .arg(placed.height());
    QVERIFY2(screen.contains(placed), qPrintable(where));
    QVERIFY(response->width() >= response->minimumSizeHint().width());
    QVERIFY(response->height() >= response->minimumSizeHint().height());
    QVERIFY2(!placed.intersects(fixture.window->sliderArea()), qPrintable(where));
    for (band::Channel channel : {band::Channel::Left, band::Channel::Right})
      for (int k = 1; k <= band::kBandsPerChannel; ++k) {
        const BandSlider* slider = fixture.window->slider(channel, k);
        const QRect onScreen(slider->mapToGlobal(QPoint(0, 0)), slider->size());
        QVERIFY2(!placed.intersects(onScreen), qPrintable(where));
      }
  }
};

// The remembered choices in a folder of the test's own, so that no window
// opens where an earlier run left it.
int main(int argc, char* argv[]) {
  QTemporaryDir home;
  // The screen's description beside the test, on the working folder's drive.
  const QTemporaryDir screens(QStringLiteral("screens-XXXXXX"));
  if (!useOffscreenScreen(screens, "laptop", 1600, 900)) return 1;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
  // On Windows the remembered choices live in the registry, which setPath
  // does not move: the test starts from none there too.
  QSettings(QStringLiteral("Coravel"), QStringLiteral("ZiroviVizur")).clear();
  QApplication application(argc, argv);
  ResponsePlacementTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "response_placement_test.moc"
