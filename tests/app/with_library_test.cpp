// The window driving our software DSP library through the linked binding:
// what the operator reads back is what the sliders programmed.
#include <QPushButton>
#include <QTest>
#include <optional>

#include "app/audio_anc.h"
#include "app/band_slider.h"
#include "dsp/linked_dsp_library.h"
#include "tests/app/window_fixture.h"

using band::Channel;

// Runs the window on the linked library instead of the recording one, while message boxes still
// land in the fake platform, where boxLine() reads them. `dsp` is declared before `fixture`, so it
// outlives the window that uses it.
class WithLibraryTest : public QObject {
  Q_OBJECT

 private:
  LinkedDspLibrary dsp;
  std::optional<WindowFixture> fixture;

  void click(const QString& caption) {
    // Stops at the first button with this caption. QFAIL marks the test as failed but returns from
    // this helper only.
    for (QPushButton* button : fixture->window->findChildren<QPushButton*>())
      if (button->text() == caption) return button->click();
    QFAIL(qPrintable("no button " + caption));
  }
  // Line `number` (from 1) of the last message box.
  QString boxLine(int number) const {
    // value() gives an empty string for a line past the end, so a short report fails in the
    // comparison. At least one box must have been shown before.
    return fixture->platform.boxes.back().text.split(QChar('\r')).value(number - 1);
  }

 private slots:
  void init() {
    fixture.emplace();
    QVERIFY(fixture->start(dsp));
  }
  void cleanup() { fixture.reset(); }

  void readBackShowsTheProgrammedGains() {
    // Position 1 is -1 dB, a factor of 10^(-1/20) = 0.89; position 21 is Mute, a factor of 0.
    fixture->window->slider(Channel::Right, 5)->setValue(1);
    fixture->window->slider(Channel::Left, 16)->setValue(21);
    click("Read Equalizer Values");
    QCOMPARE(boxLine(1), QStringLiteral("Number of Values: 32"));
    QCOMPARE(boxLine(4 + 5), QStringLiteral("-1.00dB = X 0.89"));
    QCOMPARE(boxLine(4 + 4), QStringLiteral("0.00dB = X 1.00"));
    QCOMPARE(boxLine(21 + 16), QStringLiteral("ErrordB = X 0.00"));
  }

  void commandsActOnTheDspButNotOnTheSliders() {
    fixture->window->slider(Channel::Left, 2)->setValue(-20);
    click("Mute");
    click("Read Equalizer Values");
    QCOMPARE(boxLine(21 + 2), QStringLiteral("ErrordB = X 0.00"));
    click("0 dB All");
    click("Read Equalizer Values");
    QCOMPARE(boxLine(21 + 2), QStringLiteral("0.00dB = X 1.00"));
    // "0 dB All" changed the library's gains only; the slider still holds -20, which "Program"
    // then sends as 20 dB, a factor of 10.
    QCOMPARE(fixture->window->slider(Channel::Left, 2)->value(), -20);
    click("Program");
    click("Read Equalizer Values");
    QCOMPARE(boxLine(21 + 2), QStringLiteral("20.00dB = X 10.00"));
  }

  void versionBoxShowsTheLibrarysText() {
    click("DLL Version");
    QVERIFY(fixture->platform.boxes.back().text.startsWith(QStringLiteral("RUDEVOVED")));
  }
};

QTEST_MAIN(WithLibraryTest)
#include "with_library_test.moc"
