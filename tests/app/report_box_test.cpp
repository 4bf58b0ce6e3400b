// The box the read-back reports appear in, as the running program shows it:
// fixed-pitch tables, every line on one line of the box.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <array>
#include <cstring>

#include "app/qt_platform.h"
#include "dsp/report_text.h"

namespace {

uint32_t wordOf(float value) {
  uint32_t word = 0;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

// A Tx report whose dB figures need three digits before the point, as a
// muted band's do, on both sides of its lines.
QString deepTxReport() {
  std::array<uint32_t, 64> words{};
  // Every third word, from index 0, is 0.5 and the others are 8.77e-11. As 20 * log10 these are
  // about -6 dB and -201 dB. A step of three falls on even and odd indexes alike.
  for (size_t i = 0; i < words.size(); ++i) words[i] = wordOf(i % 3 ? 8.77e-11f : 0.5f);
  return TxReportText(static_cast<int32_t>(words.size()), words);
}

QString equalizerReport() {
  std::array<uint32_t, 32> words{};
  words.fill(wordOf(1.0f));
  // A gain of 0 has no logarithm, so this band takes the report's special text for a muted band;
  // the other 31 words are the factor 1.
  words[16] = 0;
  return EqualizerReportText(128, words);
}

// Each line begins with its own number from 0, so a line lost or out of order shows in the
// comparison. join() puts \r between the lines only, with none after the last.
QString repeated(const QString& line, int lines) {
  QStringList all;
  for (int i = 0; i < lines; ++i) all << QStringLiteral("%1 ").arg(i) + line;
  return all.join(QLatin1Char('\r'));
}

// What an open box shows, taken while it is open.
struct Shown {
  QString title;
  QStringList lines;
  QList<int> visualLines;  // per line of the text
  QSize frame;
  bool scrollsAcross = false;
  bool scrollsDown = false;
};

// messageBox() blocks until the box is closed, so the reading is queued first and runs inside the
// box's event loop. It fills `shown` through the reference while this function waits. If no box is
// found, `shown` stays empty and the title check fails.
Shown showAndRead(const QString& text) {
  Shown shown;
  QTimer::singleShot(0, [&shown] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !QTest::qWaitForWindowExposed(box)) return;
    // Lets pending resize and layout events run, so that the sizes and scroll ranges read below
    // are final.
    QCoreApplication::processEvents();
    shown.title = box->windowTitle();
    shown.frame = box->frameGeometry().size();
    if (auto* view = box->findChild<QTextEdit*>()) {
      QTextDocument* document = view->document();
      for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        document->documentLayout()->blockBoundingRect(block);  // lays the block out
        shown.lines << block.text();
        // The number of rows the block takes on screen; more than 1 means that the line was
        // wrapped.
        shown.visualLines << block.layout()->lineCount();
      }
      // A scroll bar's maximum stays 0 while the content fits the view, so a value above 0 means
      // there is something to scroll to.
      shown.scrollsAcross = view->horizontalScrollBar()->maximum() > 0;
      shown.scrollsDown = view->verticalScrollBar()->maximum() > 0;
    }
    // Only after everything is read: closing ends the event loop and lets messageBox() return.
    box->close();
  });
  QtPlatform platform(QStringLiteral("Zirovivizur"), QString());
  platform.messageBox(text, Platform::TextPitch::Fixed);
  return shown;
}

}  // namespace

class ReportBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void showsEveryLineWholeAndGrowsToTheScreen_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("scrollsAcross");
    QTest::addColumn<bool>("scrollsDown");
    QTest::newRow("equalizer report, a muted band") << equalizerReport() << false << false;
    QTest::newRow("Tx report, three-digit dB") << deepTxReport() << false << false;
    // Each line is 302 characters, the number and a space before 300 x. It must scroll sideways
    // rather than wrap, and three lines need no scrolling down.
    QTest::newRow("lines wider than the screen")
        << repeated(QString(300, QLatin1Char('x')), 3) << true << false;
    QTest::newRow("more lines than the screen holds")
        << repeated(QStringLiteral("-201.09dB = X   0.0000"), 200) << false << true;
  }
  void showsEveryLineWholeAndGrowsToTheScreen() {
    QFETCH(QString, text);
    QFETCH(bool, scrollsAcross);
    QFETCH(bool, scrollsDown);
    const Shown shown = showAndRead(text);
    QCOMPARE(shown.title, QStringLiteral("Zirovivizur"));
    QCOMPARE(shown.lines, text.split(QLatin1Char('\r')));
    // One entry of 1 per line, so the comparison fails if a single line is wrapped.
    QCOMPARE(shown.visualLines, QList<int>(shown.lines.size(), 1));
    QCOMPARE(shown.scrollsAcross, scrollsAcross);
    QCOMPARE(shown.scrollsDown, scrollsDown);
    // The available area leaves out what the desktop reserves, and frameGeometry() includes the
    // title bar and borders, so the whole box has to fit.
    const QSize screen = QApplication::primaryScreen()->availableGeometry().size();
    QVERIFY2(
        shown.frame.width() <= screen.width() && shown.frame.height() <= screen.height(),
        qPrintable(QStringLiteral("%1 x %2").arg(shown.frame.width()).arg(shown.frame.height())));
  }
};

QTEST_MAIN(ReportBoxTest)
#include "report_box_test.moc"
