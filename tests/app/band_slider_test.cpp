// The band sliders as an operator and a screen reader meet them: clicks into
// the track, the focus mark, the accessible slider in dB.
#include "app/band_slider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QImage>

#include "tests/app/window_fixture.h"

using band::Channel;

namespace {

// The focus mark: two pixels along every edge of the slider.
constexpr int kMarkWidth = 2;

// The pixels of `image` within `width` of its edge.
QList<QPoint> ring(const QImage& image, int width) {
  // A corner pixel meets two conditions but is added once, so the list has no duplicates. With
  // width 2, a 20 x 100 image gives 2000 - 16 * 96 = 464 points.
  QList<QPoint> points;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (x < width || y < width || x >= image.width() - width || y >= image.height() - width)
        points << QPoint(x, y);
  return points;
}

}  // namespace

// Each test builds its own WindowFixture, so slider values, focus and the call log start afresh
// for every data row.
class BandSliderTest : public QObject {
  Q_OBJECT

 private slots:
  // A slider at 0 has its thumb in the lower half of the track: row 30 lies
  // in the track above it, 30 rows from the bottom in the track below it.
  void aClickIntoTheTrackMovesOneStep_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("above");
    QTest::addColumn<int>("position");
    // Positions grow downwards: -1 is one step up from 0 and 1 is one step down. The middle button
    // has to give the same single step as the left one, not a jump to the place clicked.
    QTest::newRow("left, above the thumb") << int(Qt::LeftButton) << true << -1;
    QTest::newRow("left, below the thumb") << int(Qt::LeftButton) << false << 1;
    QTest::newRow("middle, above the thumb") << int(Qt::MiddleButton) << true << -1;
    QTest::newRow("middle, below the thumb") << int(Qt::MiddleButton) << false << 1;
  }
  void aClickIntoTheTrackMovesOneStep() {
    QFETCH(int, button);
    QFETCH(bool, above);
    QFETCH(int, position);
    WindowFixture fixture;
    QVERIFY(fixture.start());
    BandSlider* slider = fixture.window->slider(Channel::Left, 3);
    // Widget coordinates count from the top left corner, so 30 is above the thumb and height() -
    // 30 below it. Half the width keeps the click off the side edges.
    const QPoint point(slider->width() / 2, above ? 30 : slider->height() - 30);
    QTest::mouseClick(slider, Qt::MouseButton(button), {}, point);
    QCOMPARE(slider->value(), position);
    // The count runs over the whole log since the fixture was made, because nothing clears it
    // after start(). A click that moved the slider twice, or one that never reached the library,
    // would change it.
    QCOMPARE(fixture.programmings(), 2);
  }

  void theFocusedSliderShowsAMark_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("band");
    QTest::newRow("left band 1, on the aqua frame") << int(Channel::Left) << 1;
    QTest::newRow("left band 2") << int(Channel::Left) << 2;
    QTest::newRow("right band 13") << int(Channel::Right) << 13;
  }
  void theFocusedSliderShowsAMark() {
    QFETCH(int, channel);
    QFETCH(int, band);
    WindowFixture fixture;
    QVERIFY(fixture.start());
    BandSlider* slider = fixture.window->slider(Channel(channel), band);
    const QRect place = slider->geometry();
    const QColor mark = slider->palette().color(QPalette::Highlight);
    // The picture without focus has to be taken before setFocus(), as the later comparisons are
    // made against it.
    const QImage plain = slider->grab().toImage();
    slider->setFocus();
    QVERIFY(slider->hasFocus());
    const QImage focused = slider->grab().toImage();
    // Gaining the focus must neither move nor resize the slider; the pixel comparisons below also
    // need both pictures to have the same size.
    QCOMPARE(slider->geometry(), place);
    const int width = kMarkWidth;
    int marked = 0;
    int markedBefore = 0;
    const QList<QPoint> edge = ring(focused, width);
    for (const QPoint& p : edge) {
      // Each comparison yields a bool that adds 0 or 1, so both sums count the pixels in the
      // mark's colour at the same points, after and before the focus.
      marked += focused.pixelColor(p) == mark;
      markedBefore += plain.pixelColor(p) == mark;
    }
    // The two counts belong together: all edge pixels carry the colour with the focus and none
    // without it, so the colour cannot come from the ordinary painting.
    QCOMPARE(marked, edge.size());
    QCOMPARE(markedBefore, 0);
    // Inside the mark the slider looks as it did.
    const QRect inside = focused.rect().adjusted(width, width, -width, -width);
    // The rectangle is pulled in by 2 pixels on all four sides, which leaves exactly the pixels
    // that ring() did not return.
    QCOMPARE(focused.copy(inside), plain.copy(inside));
    // Moving the focus on takes the mark away.
    fixture.window->slider(Channel::Left, 4)->setFocus();
    // This compares the whole picture, edge included, so a leftover of the mark anywhere would
    // fail.
    QCOMPARE(slider->grab().toImage(), plain);
  }

  void aScreenReaderReadsTheGainInDb_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("valueText");
    // The accessible value is the position with its sign turned: the top, position -60, reads as
    // 60 dB. The lowest position, 21, keeps the number -21 but has the text "Mute".
    QTest::newRow("top") << -60 << 60 << "60";
    QTest::newRow("three steps below the top") << -57 << 57 << "57";
    QTest::newRow("middle") << 0 << 0 << "0";
    QTest::newRow("one step above Mute") << 20 << -20 << "-20";
    QTest::newRow("Mute") << 21 << -21 << "Mute";
  }
  void aScreenReaderReadsTheGainInDb() {
    QFETCH(int, position);
    QFETCH(int, value);
    QFETCH(QString, valueText);
    WindowFixture fixture;
    QVERIFY(fixture.start());
    BandSlider* slider = fixture.window->slider(Channel::Left, 1);
    slider->setValue(position);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(slider);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Slider);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Left band 1, 750 Hz"));
    QCOMPARE(face->text(QAccessible::Value), valueText);
    QAccessibleValueInterface* values = face->valueInterface();
    QVERIFY(values);
    QCOMPARE(values->currentValue().toInt(), value);
    // Turning the sign also swaps the ends of the range: the largest position, 21, becomes the
    // minimum -21, and the smallest, -60, becomes the maximum 60.
    QCOMPARE(values->minimumValue().toInt(), -21);
    QCOMPARE(values->maximumValue().toInt(), 60);
    QCOMPARE(values->minimumStepSize().toInt(), 1);
  }

  void aScreenReaderSetsTheGainInDb() {
    WindowFixture fixture;
    QVERIFY(fixture.start());
    BandSlider* slider = fixture.window->slider(Channel::Right, 7);
    QAccessibleValueInterface* values =
        QAccessible::queryAccessibleInterface(slider)->valueInterface();
    QVERIFY(values);
    values->setCurrentValue(12);
    // Writing goes through the same turn of sign as reading: 12 dB must arrive as position -12.
    // The change also has to reach the library, as a move by mouse does.
    QCOMPARE(slider->value(), -12);
    QCOMPARE(fixture.programmings(), 2);
  }
};

QTEST_MAIN(BandSliderTest)
#include "band_slider_test.moc"
