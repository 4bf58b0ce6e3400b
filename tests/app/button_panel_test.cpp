// The button panel as an operator meets it: Enter on a focused button, and
// the aqua frame around "All Equal".
#include <QCheckBox>
#include <QImage>
#include <QScrollBar>

#include "tests/app/window_fixture.h"

namespace {

// The limits leave room for slight differences in painting: red up to 39, green and blue from 216.
// Pure aqua (0, 255, 255) passes, white fails on red.
bool isAqua(const QColor& c) { return c.red() < 40 && c.green() > 215 && c.blue() > 215; }

// QRect::right() and bottom() name the last column and row inside the rectangle, hence the <= in
// both loops. The largest possible count is therefore width() * height(), which the frame test
// relies on. The region has to lie within the image.
int aquaPixels(const QImage& image, const QRect& region) {
  int count = 0;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x)
      if (isAqua(image.pixelColor(x, y))) ++count;
  return count;
}

}  // namespace

class ButtonPanelTest : public QObject {
  Q_OBJECT

 private slots:
  // `control` is looked up by WindowFixture::control(), so a row names a button by its caption and
  // a slider by its accessible name. `firstCall` needs to hold only the beginning of the expected
  // log entry.
  void enterClicksOnlyAFocusedButton_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("firstCall");  // empty: nothing reaches the library
    const int none = Qt::NoModifier;
    const int keypad = Qt::KeypadModifier;
    QTest::newRow("Return on DLL Version")
        << "DLL Version" << int(Qt::Key_Return) << none << "VX_DLLVer";
    QTest::newRow("keypad Enter on Read Tx Function")
        << "Read Tx Function" << int(Qt::Key_Enter) << keypad << "VX_DSPFuncTx 201 0";
    QTest::newRow("Return on Program")
        << "Program" << int(Qt::Key_Return) << none << "VX_PutIntArray";
    QTest::newRow("Space on Mute, as before")
        << "Mute" << int(Qt::Key_Space) << none << "VX_DSPFuncTx 101 0";
    // The same button and key with Ctrl held must do nothing, so the modifiers count as well as
    // the key.
    QTest::newRow("Ctrl+Return on Mute")
        << "Mute" << int(Qt::Key_Return) << int(Qt::ControlModifier) << "";
    QTest::newRow("Return on Left=Right") << "Left=Right" << int(Qt::Key_Return) << none << "";
    QTest::newRow("keypad Enter on All Equal") << "All Equal" << int(Qt::Key_Enter) << keypad << "";
    QTest::newRow("Return on a slider")
        << "Left band 5, 3750 Hz" << int(Qt::Key_Return) << none << "";
  }
  void enterClicksOnlyAFocusedButton() {
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, firstCall);
    WindowFixture fixture;
    QVERIFY(fixture.start());
    QWidget* widget = fixture.control(control);
    QVERIFY(widget);
    widget->setFocus();
    QCOMPARE(QApplication::focusWidget(), widget);
    // Starting the window can leave calls in the log. Clearing it just before the key press makes
    // the first entry one that the key caused.
    fixture.log.clear();
    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (firstCall.isEmpty()) {
      QCOMPARE(fixture.log.calls(), std::vector<std::string>{});
    } else {
      // front() needs at least one entry, so the empty log has to fail here first.
      QVERIFY(!fixture.log.entries.empty());
      QVERIFY2(QString::fromStdString(fixture.log.entries.front().call).startsWith(firstCall),
               fixture.log.entries.front().call.c_str());
    }
    // Neither check box ticks, no slider moves.
    for (QCheckBox* box : fixture.window->findChildren<QCheckBox*>()) QVERIFY(!box->isChecked());
    // The sliders are found as QScrollBar objects, and 0 is the value they have at the start. This
    // holds for every row, including the one that presses Return on a slider.
    for (QScrollBar* slider : fixture.window->findChildren<QScrollBar*>())
      QCOMPARE(slider->value(), 0);
  }

  // "All Equal" stands on the aqua panel, which shows only as a frame
  // around it. Places in the client area: the aqua panel spans 682..773 x
  // 326..349 (a one-pixel bevel at its edge), the check box 687..766 x
  // 329..345.
  void allEqualShowsAquaOnlyAsAFrame_data() {
    QTest::addColumn<QRect>("region");
    QTest::addColumn<bool>("aqua");
    // Both corner points belong to the rectangle: 687..766 by 329..345 is 80 x 17 = 1360 pixels,
    // none of which may be aqua.
    QTest::newRow("behind the check box") << QRect(QPoint(687, 329), QPoint(766, 345)) << false;
    QTest::newRow("frame, left") << QRect(QPoint(683, 328), QPoint(686, 347)) << true;
    QTest::newRow("frame, top") << QRect(QPoint(684, 327), QPoint(771, 328)) << true;
    // The region ends at 772 because column 773 is the bevel. It covers 6 x 20 = 120 pixels, all
    // of which must be aqua.
    QTest::newRow("frame, right") << QRect(QPoint(767, 328), QPoint(772, 347)) << true;
    QTest::newRow("frame, bottom") << QRect(QPoint(684, 346), QPoint(771, 348)) << true;
  }
  void allEqualShowsAquaOnlyAsAFrame() {
    QFETCH(QRect, region);
    QFETCH(bool, aqua);
    WindowFixture fixture;
    QVERIFY(fixture.start());
    // The client area is grabbed rather than the window, so that the image has the same origin as
    // the regions in the table.
    const QImage image = fixture.window->clientArea()->grab().toImage();
    const int found = aquaPixels(image, region);
    const int all = region.width() * region.height();
    // There is no middle ground: one pixel of the wrong kind fails the row, whether the region
    // should be all aqua or free of it.
    QCOMPARE(found, aqua ? all : 0);
  }
};

QTEST_MAIN(ButtonPanelTest)
#include "button_panel_test.moc"
