// The response window over our software DSP through the linked binding: the
// curve it saves is what the library measures for the slider gains.
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "app/audio_anc.h"
#include "app/band_slider.h"
#include "app/response/response_window.h"
#include "dsp/linked_dsp_library.h"
#include "tests/app/window_fixture.h"

using band::Channel;

class ResponseWithLibraryTest : public QObject {
  Q_OBJECT

 private:
  LinkedDspLibrary dsp;
  std::optional<WindowFixture> fixture;
  QTemporaryDir folder;

  // The CSV rows by frequency: Hz -> the four level fields.
  QMap<QString, QStringList> savedRows() {
    const QString path = folder.filePath("response.csv");
    fixture->platform.savePaths = {path};
    for (QPushButton* button :
         fixture->window->frequencyResponseWindow()->findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("Save Data...")) button->click();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QMap<QString, QStringList> rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    for (const QString& line : lines.mid(1)) {
      QStringList fields = line.split(QChar(','));
      if (fields.size() == 5) rows.insert(fields.takeFirst(), fields);
    }
    return rows;
  }

 private slots:
  void init() {
    fixture.emplace();
    // Where the library finds the stimulus it measures with.
    fixture->platform.directory = QStringLiteral(ZV_DATA_DIR);
    QVERIFY(fixture->start(dsp));
  }
  void cleanup() { fixture.reset(); }

  void savedCurveShowsTheRaisedBandOnItsChannelOnly() {
    fixture->window->slider(Channel::Right, 3)->setValue(-12);
    fixture->window->showFrequencyResponse();
    const QMap<QString, QStringList> rows = savedRows();
    QCOMPARE(rows.size(), 32);
    const QStringList at1875 = rows.value(QStringLiteral("1875"));
    QCOMPARE(at1875.size(), 4);
    QVERIFY2(qAbs(at1875[1].toDouble() - 12) < 0.1, qPrintable(at1875.join(',')));
    QVERIFY2(qAbs(at1875[0].toDouble()) < 0.1, qPrintable(at1875.join(',')));
    QCOMPARE(at1875[2], QStringLiteral("0"));
    QCOMPARE(at1875[3], QStringLiteral("12"));
    // Every other band centre of both channels stays at 0 dB.
    for (int k = 1; k <= 16; ++k) {
      const QStringList row = rows.value(QString::number(750 * k - 375));
      if (k == 3) continue;
      QVERIFY2(qAbs(row.value(0).toDouble()) < 0.1 && qAbs(row.value(1).toDouble()) < 0.1,
               qPrintable(QString::number(k) + ": " + row.join(',')));
    }
  }

  void mutedBandSitsOnTheFloorAsAnEmptyField() {
    fixture->window->slider(Channel::Left, 5)->setValue(21);
    fixture->window->showFrequencyResponse();
    const QStringList at3375 = savedRows().value(QStringLiteral("3375"));
    QCOMPARE(at3375.size(), 4);
    // Measured far below the lowest gain a slider asks, asked as Mute.
    QVERIFY2(at3375[0].isEmpty() || at3375[0].toDouble() < -60, qPrintable(at3375.join(',')));
    QCOMPARE(at3375[2], QString());
  }
};

QTEST_MAIN(ResponseWithLibraryTest)
#include "response_with_library_test.moc"
