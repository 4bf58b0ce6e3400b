/*
 * Drives the equalizer's main window against a scripted platform and DSP, checking both what the
 * operator sees and which DSP calls leave the program, in what order. A fresh WindowFixture per
 * test holds the window, the fake DSP's replies and the call log. A typical test starts the
 * window, clears the log if start-up calls would get in the way, acts through a real control, then
 * compares the log, the sliders or the painted pixels. Replies and failure switches that concern
 * start-up must be set before start().
 */
#include "app/audio_anc.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <optional>

#include "app/band_slider.h"
#include "tests/app/window_fixture.h"

using band::Channel;

namespace {

// The log line of a programming with all bands at 0 dB: 3F800000 is the bit pattern of the float
// 1.0. The prefix has 17 characters and each word adds 9, so word n, counted from 0, begins at
// character 18 + 9 * n.
const std::string kUnityWords = [] {
  std::string text = "VX_PutIntArray 32";
  for (int n = 0; n < 32; ++n) text += " 3F800000";
  return text;
}();

// Name of a control as an operator tells it: its caption, or for a slider
// its accessible name.
QString nameOf(const QWidget* widget) {
  // Check boxes are QAbstractButtons too, so their captions come from here as well. A null widget,
  // as when nothing has the focus, fails the cast and reads "(none)" below.
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  return widget ? widget->accessibleName() : QStringLiteral("(none)");
}

// Blue ink when `blue`, else red. The other two components must both stay low, which rules out
// white and light grey, where the strong component is high as well. The gap between 180 and 120
// leaves out pale antialiased edges.
bool isInk(const QColor& c, bool blue) {
  const int strong = blue ? c.blue() : c.red();
  const int weak = std::max(c.green(), blue ? c.red() : c.blue());
  return strong > 180 && weak < 120;
}

// How far above `bottom` the ink of a turned text, whose cell starts at
// column x, reaches within rows top..bottom; 0 when there is none.
int inkHeight(const QImage& image, int x, int top, int bottom, bool blue) {
  // Rows are scanned downwards, so the first hit is the highest ink. With bottom 275, ink first
  // met in row 251 gives 275 - 251 + 1 = 25. The 14 columns stay inside the 23 px spacing of the
  // bands, so a neighbour's label is not measured.
  for (int y = top; y <= bottom; ++y)
    for (int column = x; column < x + 14; ++column)
      if (isInk(image.pixelColor(column, y), blue)) return bottom - y + 1;
  return 0;
}

// Collects the regions a widget is asked to paint, as the paint events come.
class PaintRecorder : public QObject {
 public:
  // Grows by union and is never emptied. Paints still pending when the filter is installed would
  // count too, so process them first.
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Returning false passes the event on, so the watched widget still paints as usual.
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

}  // namespace

// Each private slot is a test run by Qt Test; a slot ending in _data supplies the rows for the one
// named without it. The helpers above the slots are not run as tests.
class AudioAncTest : public QObject {
  Q_OBJECT

 private:
  // Optional so that it can be built and destroyed around each test; it holds a value only between
  // init() and cleanup().
  std::optional<WindowFixture> fixture;

  // Searches backwards for the newest gain vector sent. Empty when none is in the log, so check
  // programmings() before cutting a word out of the result.
  std::string lastProgrammedWords() const {
    const auto calls = fixture->log.calls();
    const auto found = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& call) {
      return call.rfind("VX_PutIntArray", 0) == 0;
    });
    return found == calls.rend() ? std::string() : *found;
  }
  // Finds a control by its exact caption, at any depth in the window. Gives nullptr when there is
  // none, and the callers use the result unchecked, so a renamed caption crashes the test instead
  // of failing it.
  template <typename T>
  T* control(const QString& caption) {
    for (T* widget : fixture->window->findChildren<T*>())
      if (widget->text() == caption) return widget;
    return nullptr;
  }

 private slots:
  // Runs before each test, and before each data row, so no slider position, reply or log entry
  // carries over.
  void init() { fixture.emplace(); }
  void cleanup() { fixture.reset(); }

  void startsUpInitialisingWaitingThenProgramming() {
    QVERIFY(fixture->start());
    // Each entry pairs the clock at the time of the call with the call. Sleeping moves the clock:
    // the gains go out at 100 after the 100 wait, the function call at 120 after a further 20. Its
    // 128 is 32 words of 4 bytes.
    const std::vector<CallLog::Entry> expected = {
        {0, "LoadLibrary"}, {0, "VX_Initialize"},          {0, "Sleep 100"}, {100, kUnityWords},
        {100, "Sleep 20"},  {120, "VX_DSPFuncTx 100 128"}, {120, "Sleep 20"}};
    QVERIFY(fixture->log.entries == expected);
    // The working folder and the file's name joined as the system joins them.
    const QByteArray path = QByteArray("/home/operator/equalizer") + QDir::separator().toLatin1() +
                            "Sample100_Wavelet.OUT";
    // The DSP gets the path with its length in front as one byte. Here that is 24 characters of
    // folder, 1 separator and 21 of file name, so the byte 46 and then 46 characters.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(fixture->dsp.initializedPath.data()),
                        static_cast<int>(fixture->dsp.initializedPath.size())),
             char(path.size()) + path);
    QCOMPARE(fixture->window->statusLine(), QStringLiteral("DSP Programmed...14:05:09"));
    QCOMPARE(fixture->window->samplingRateMenuCaption(),
             QStringLiteral("Sampling Rate:    24000 Hz"));
    QCOMPARE(fixture->window->SamplingRate(), 24000.0);
    QCOMPARE(fixture->window->windowTitle(), QStringLiteral("Coravel Equalizer 2.00"));
    QCOMPARE(fixture->window->clientArea()->size(), QSize(792, 392));
    QVERIFY(fixture->platform.boxes.empty());
  }

  // With the choice on, the start reads the DSP's gains back: the sliders,
  // and what a screen reader reads of them, stand where those gains put
  // them, and with nothing programmed the status line stays empty.
  void keepingTheDspsGainsShowsThemAtStart() {
    // The bands the DSP holds away from 0 dB: where in the gain vector
    // (right bands first), the word, and the slider position and text.
    struct Band {
      int index;
      Channel channel;
      int band;
      uint32_t word;
      int position;
      QString read;
    };
    // A position is the negated gain in dB. 0x3F8F9E4D is about 1.122, which is +1 dB, hence
    // position -1 read as "1"; 0x447A0000 is 1000, which is +60 dB and position -60. A factor of 0
    // has no value in dB and stands at 21, "Mute". Index 16 is left band 1, since the 16 right
    // bands come first.
    const Band curve[] = {
        {0, Channel::Right, 1, 0x3F8F9E4D, -1, "1"},
        {15, Channel::Right, 16, 0x3F642905, 1, "-1"},
        {16, Channel::Left, 1, 0x447A0000, -60, "60"},
        {17, Channel::Left, 2, 0x00000000, 21, "Mute"},
        {31, Channel::Left, 16, 0x3F6A0000, 1, "-1"},  // -0.78 dB, between two steps
    };
    fixture->platform.keepGainsAtStart = true;
    // The reply to function 200 is 128 bytes, 32 words of 4. Sizes and words must be in place
    // before start(), which does the reading.
    fixture->dsp.replySizes[200] = 128;
    fixture->dsp.replyWords.assign(32, 0x3F800000);
    for (const Band& b : curve) fixture->dsp.replyWords[b.index] = b.word;
    QVERIFY(fixture->start());
    QCOMPARE(fixture->programmings(), 0);
    QCOMPARE(fixture->window->statusLine(), QString());
    for (Channel channel : {Channel::Left, Channel::Right}) {
      for (int k = 1; k <= 16; ++k) {
        // Bands not in `curve` were answered with 1.0 and must stand at 0. `held` is then the end
        // of the array, so it is read only when `flat` is false.
        const auto held = std::find_if(std::begin(curve), std::end(curve), [&](const Band& b) {
          return b.channel == channel && b.band == k;
        });
        const bool flat = held == std::end(curve);
        BandSlider* slider = fixture->window->slider(channel, k);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(slider);
        QVERIFY(face);
        const QString read = face->text(QAccessible::Value);
        const QString where = face->text(QAccessible::Name) +
                              QStringLiteral(" at %1, read as %2").arg(slider->value()).arg(read);
        QVERIFY2(slider->value() == (flat ? 0 : held->position), qPrintable(where));
        QVERIFY2(read == (flat ? QStringLiteral("0") : held->read), qPrintable(where));
      }
    }
  }

  void reportsAFailedLibraryLoadAndStartsAnyway() {
    fixture->platform.dspLibraryLoads = false;
    QVERIFY(fixture->start());
    const auto calls = fixture->log.calls();
    // The seven calls of a normal start plus the message box, which comes right after the load
    // attempt and moves the later calls up by one.
    QCOMPARE(calls.size(), 8u);
    QCOMPARE(calls[1], std::string("MessageBox"));
    QCOMPARE(calls[2], std::string("VX_Initialize"));
    QCOMPARE(calls[6], std::string("VX_DSPFuncTx 100 128"));
    QCOMPARE(fixture->platform.boxes.at(0).text,
             QStringLiteral("Error Loading QRBInterface DLL Library"));
  }

  void closesTheLibraryOnceAndLast() {
    QVERIFY(fixture->start());
    fixture->log.clear();
    QVERIFY(fixture->window->close());
    // The second close must add nothing to the log, so the library is released once however often
    // the window is closed.
    fixture->window->close();
    QCOMPARE(fixture->log.calls(), std::vector<std::string>{"VX_Close"});
  }

  void closeRequestedDuringABoxWaitsForTheHandler() {
    QVERIFY(fixture->start());
    // Function 201 answers with 16 bytes, the four words set next, which the handler then fetches
    // as "VX_GetIntArray 4".
    fixture->dsp.replySizes[201] = 16;
    fixture->dsp.replyWords = {0x3F800000, 0x3F000000, 0, 0x40000000};
    // The box being shown is already counted in `boxes`, so size 1 means the first one. Asking to
    // close only there lets the expected calls prove that the handler goes on through its second
    // box before VX_Close.
    fixture->platform.whileBoxIsOpen = [this](const QString&) {
      if (fixture->platform.boxes.size() == 1) fixture->window->requestClose();
    };
    fixture->log.clear();
    control<QPushButton>("Read Tx Function")->click();
    const std::vector<std::string> expected = {
        "VX_DSPFuncTx 201 0", "Sleep 100",  "VX_DSPFuncRx 201", "MessageBox",
        "VX_GetIntArray 4",   "MessageBox", "VX_Close"};
    QCOMPARE(fixture->log.calls(), expected);
    QVERIFY(!fixture->window->isVisible());
  }

  void closeRequestedWhileIdleClosesAtOnce() {
    QVERIFY(fixture->start());
    fixture->log.clear();
    fixture->window->requestClose();
    QCOMPARE(fixture->log.calls(), std::vector<std::string>{"VX_Close"});
  }

  void tabRunsThroughButtonsThenBothChannels() {
    QVERIFY(fixture->start());
    // Key focus needs an active window; without the wait, focusWidget() could still be null.
    QApplication::setActiveWindow(fixture->window.get());
    QVERIFY(QTest::qWaitForWindowActive(fixture->window.get()));
    QStringList expected = {
        "DLL Version", "Left=Right",       "Mute",          "0 dB All", "Read Equalizer Values",
        "Program",     "Read Tx Function", "PreProgrammed", "All Equal"};
    // In both channels the order jumps from band 12 to 16 and then runs back to 13. The names
    // carry the centre frequency, 750 Hz times the band number, so band 16 is "12000 Hz".
    for (const char* channel : {"Left", "Right"})
      for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 15, 14, 13})
        expected << QStringLiteral("%1 band %2, %3 Hz").arg(channel).arg(k).arg(750 * k);
    // One Tab more than there are controls must wrap round to the first: 9 buttons and 32 sliders
    // make 41 presses.
    expected << "DLL Version";
    QStringList visited = {nameOf(QApplication::focusWidget())};
    for (int i = 1; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << nameOf(QApplication::focusWidget());
    }
    QCOMPARE(visited, expected);
  }

  // Each row begins with the slider at 0. Positions grow downwards, so Down gives 1, which is -1
  // dB, and Up gives -1, which is +1 dB.
  void keysMoveTheFocusedSlider_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("word5");
    QTest::newRow("End mutes") << int(Qt::Key_End) << 21 << "00000000";
    QTest::newRow("Home tops") << int(Qt::Key_Home) << -60 << "447A0000";
    QTest::newRow("Down lowers") << int(Qt::Key_Down) << 1 << "3F642905";
    QTest::newRow("Up raises") << int(Qt::Key_Up) << -1 << "3F8F9E4D";
    QTest::newRow("PageDown by one") << int(Qt::Key_PageDown) << 1 << "3F642905";
    QTest::newRow("PageUp by one") << int(Qt::Key_PageUp) << -1 << "3F8F9E4D";
  }
  void keysMoveTheFocusedSlider() {
    QFETCH(int, key);
    QFETCH(int, position);
    QFETCH(QString, word5);
    QVERIFY(fixture->start());
    BandSlider* slider = fixture->window->slider(Channel::Left, 5);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key(key));
    QCOMPARE(slider->value(), position);
    // One programming at start and one for the key. This also guarantees a vector for the substr
    // below, which would throw on an empty string.
    QCOMPARE(fixture->programmings(), 2);
    // Left band 5 is word 21 of the gain vector.
    const std::string words = lastProgrammedWords();
    QCOMPARE(QString::fromStdString(words.substr(18 + 20 * 9, 8)), word5);
  }

  void programButtonSendsTheSameWordsAgain() {
    QVERIFY(fixture->start());
    fixture->window->slider(Channel::Right, 2)->setValue(7);
    const std::string words = lastProgrammedWords();
    control<QPushButton>("Program")->click();
    // Start, slider move and button make three; the button sends even though no gain has changed.
    QCOMPARE(fixture->programmings(), 3);
    QCOMPARE(lastProgrammedWords(), words);
    QCOMPARE(fixture->window->slider(Channel::Right, 2)->value(), 7);
  }

  void buttonsRunTheirCommands_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("firstCall");
    QTest::newRow("DLL Version") << "DLL Version"
                                 << "VX_DLLVer";
    QTest::newRow("Read Equalizer Values") << "Read Equalizer Values"
                                           << "VX_DSPFuncTx 200 0";
    QTest::newRow("Read Tx Function") << "Read Tx Function"
                                      << "VX_DSPFuncTx 201 0";
    QTest::newRow("PreProgrammed") << "PreProgrammed"
                                   << "VX_DSPFuncTx 90 0";
    QTest::newRow("Mute") << "Mute"
                          << "VX_DSPFuncTx 101 0";
    QTest::newRow("0 dB All") << "0 dB All"
                              << "VX_DSPFuncTx 102 0";
  }
  void buttonsRunTheirCommands() {
    QFETCH(QString, caption);
    QFETCH(QString, firstCall);
    QVERIFY(fixture->start());
    const QString status = fixture->window->statusLine();
    // programmings() counts from the log, so clearing it leaves out the start-up programming and
    // the 0 below speaks for the button alone.
    fixture->log.clear();
    control<QPushButton>(caption)->click();
    QVERIFY(!fixture->log.entries.empty());
    QCOMPARE(QString::fromStdString(fixture->log.entries.front().call), firstCall);
    QCOMPARE(fixture->programmings(), 0);
    QCOMPARE(fixture->window->statusLine(), status);
  }

  void checkBoxesCoupleTheSliders() {
    QVERIFY(fixture->start());
    control<QCheckBox>("All Equal")->click();
    control<QCheckBox>("Left=Right")->click();
    QCOMPARE(fixture->programmings(), 1);  // ticking alone changes nothing
    fixture->window->slider(Channel::Left, 1)->setValue(4);
    for (Channel channel : {Channel::Left, Channel::Right})
      for (int k = 1; k <= 16; ++k) QCOMPARE(fixture->window->slider(channel, k)->value(), 4);
    // All 32 sliders moved, yet the gains went out only once more: coupled moves must not program
    // one by one.
    QCOMPARE(fixture->programmings(), 2);
  }

  void anErrorInAHandlerIsShownAndTheProgramRunsOn() {
    QVERIFY(fixture->start());
    fixture->dsp.failPrograms = true;
    fixture->window->slider(Channel::Right, 1)->setValue(3);
    QCOMPARE(fixture->platform.boxes.size(), 1u);
    QCOMPARE(fixture->platform.boxes[0].text, QStringLiteral("DSP not answering"));
    fixture->dsp.failPrograms = false;
    fixture->window->slider(Channel::Right, 1)->setValue(4);
    // The failed attempt is logged as well: one at start, one that failed, one that worked after
    // the error.
    QCOMPARE(fixture->programmings(), 3);
  }

  void paintsBandLabelsInChannelColours() {
    QVERIFY(fixture->start());
    fixture->window->slider(Channel::Right, 5)->setValue(21);
    const QImage image = fixture->window->clientArea()->grab().toImage();
    // Band labels stand 2 px right of each slider; sliders start at 20 + 23 (k - 1)
    // (left) and 411 + 23 (k - 1) (right).
    for (int k = 1; k <= 16; ++k) {
      // Band 1 gives 22 and band 16 gives 22 + 23 * 15 = 367, well short of the right channel's
      // first label at 413.
      const int left = 22 + 23 * (k - 1);
      const int right = 413 + 23 * (k - 1);
      QVERIFY2(inkHeight(image, left, 5, 60, true) > 0, qPrintable(QString::number(k)));
      QVERIFY2(inkHeight(image, left, 251, 275, true) > 0, qPrintable(QString::number(k)));
      QVERIFY2(inkHeight(image, right, 5, 60, false) > 0, qPrintable(QString::number(k)));
      QVERIFY2(inkHeight(image, right, 251, 275, false) > 0, qPrintable(QString::number(k)));
      QCOMPARE(inkHeight(image, left, 16, 60, false), 0);  // below the red status line
      QCOMPARE(inkHeight(image, right, 5, 60, true), 0);
    }
    // "Mute" under right band 5 rises well above a single "0".
    const int muted = inkHeight(image, 413 + 23 * 4, 251, 275, false);
    const int zero = inkHeight(image, 413 + 23 * 3, 251, 275, false);
    QVERIFY2(muted > zero + 8, qPrintable(QStringLiteral("%1 vs %2").arg(muted).arg(zero)));
    // "12000 Hz" over band 16 rises above "11250" over band 15.
    const int band16 = inkHeight(image, 413 + 23 * 15, 0, 60, false);
    const int band15 = inkHeight(image, 413 + 23 * 14, 0, 60, false);
    QVERIFY2(band16 > band15 + 10, qPrintable(QStringLiteral("%1 vs %2").arg(band16).arg(band15)));
  }

  void programmingRepaintsTheGainTextAtOnce() {
    QVERIFY(fixture->start());
    // Lets the paints left over from start-up happen before the recorder listens, so that it sees
    // only those caused by setValue.
    QCoreApplication::processEvents();
    PaintRecorder paints;
    fixture->window->clientArea()->installEventFilter(&paints);
    fixture->window->slider(Channel::Left, 1)->setValue(21);
    // Painted before setValue returned, with no event processing: the
    // programming itself painted, over the part of left band 1's gain text
    // that shows below its panel.
    QVERIFY(paints.painted.contains(QRect(22, 250, 12, 26)));
    // Right band 16's label starts at 413 + 23 * 15 = 758, the column checked next.
    fixture->window->slider(Channel::Right, 16)->setValue(-60);
    QVERIFY(paints.painted.contains(QRect(758, 250, 12, 26)));
  }
};

// Provides main() with a QApplication, which the widgets need. The moc output is included after it
// because a Q_OBJECT class defined in a source file has its meta-object code compiled there.
QTEST_MAIN(AudioAncTest)
#include "audio_anc_test.moc"
