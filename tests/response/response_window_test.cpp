// The "Frequency Response" window on the offscreen platform, over a
// recording DSP library: when it measures, what it draws and what it saves.
#include "app/response/response_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#ifdef ZV_HAVE_SVG
#include <QSvgRenderer>
#endif
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <bit>
#include <functional>
#include <optional>

#include "app/audio_anc.h"
#include "app/band_slider.h"
#include "app/qt_platform.h"
#include "app/response/response_plot.h"
#include "app/response/window_placement.h"
#include "equalizer/channel_colours.h"
#include "platform/remembered_choices.h"
#include "response/response_painter.h"
#include "response/response_text.h"
#include "tests/app/window_fixture.h"
#include "tests/support/offscreen_screen.h"

using band::Channel;

namespace {

uint32_t wordOf(float v) { return std::bit_cast<uint32_t>(v); }

// Takes blue as the left channel's ink and red as the right's. The channel's own component must be
// strong and both others weak, so white, grey and black count for neither: (30, 60, 220) is left
// ink, while white fails because its weaker components are 255.
bool isInk(const QColor& c, Channel channel) {
  const bool blue = channel == Channel::Left;
  const int strong = blue ? c.blue() : c.red();
  const int weak = std::max(c.green(), blue ? c.red() : c.blue());
  return strong > 180 && weak < 120;
}

// Whether the channel's colour is within 3 pixels of `at`.
bool inkNear(const QImage& image, QPointF at, Channel channel) {
  // The square of 7 x 7 pixels allows for rounding and for smoothed line edges.
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      const QPoint p(qRound(at.x()) + dx, qRound(at.y()) + dy);
      // The bounds are tested first because a point at the edge of a picture has neighbours
      // outside it.
      if (image.rect().contains(p) && isInk(image.pixelColor(p), channel)) return true;
    }
  return false;
}

// Each pixel adds 0 or 1. The count has a meaning only against another picture of the same size,
// or against zero.
int inkCount(const QImage& image, Channel channel) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += isInk(image.pixelColor(x, y), channel);
  return count;
}

}  // namespace

class ResponseWindowTest : public QObject {
  Q_OBJECT

 private:
  // Made anew by init() for each test and destroyed by cleanup(), so no window or log passes from
  // one test to the next.
  std::optional<WindowFixture> fixture;
  // One folder serves all the tests, as QTest runs them on a single object. Two tests write a
  // curve.txt; opening it with WriteOnly empties what the earlier one left.
  QTemporaryDir folder;

  ResponseWindow* openWithCtrlR() {
    QTest::keyClick(fixture->window.get(), Qt::Key_R, Qt::ControlModifier);
    return fixture->window->frequencyResponseWindow();
  }
  int measurements() const { return fixture->log.count("VX_DSPFuncRx 201"); }
  QPushButton* button(QWidget* parent, const QString& caption) {
    for (QPushButton* b : parent->findChildren<QPushButton*>())
      if (b->text() == caption) return b;
    return nullptr;
  }
  // The operator's pointer over the plot at `hz` and `db`.
  void pointAt(ResponseWindow& response, double hz, double db) {
    ResponsePlot* plot = response.plot();
    const response::PlotMapping mapping =
        response::plotMapping(response.frequencyResponse(), plot->rect(), plot->font());
    const QPointF at(mapping.x(hz), mapping.y(db));
    QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
  }
  // Imports a curve with a bass lift on the left and a rise on the right,
  // so that the target's columns and fit figures are shown.
  void importCurve() {
    const QString curve = folder.filePath("curve.txt");
    QFile file(curve);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Channel: L\nGraphicEQ: 20 6; 40 0\nChannel: R\nGraphicEQ: 1000 0; 4000 12\n");
    file.close();
    fixture->platform.openPaths = {curve};
    fixture->window->importGraphicEq();
  }
  // The image painted for the response window's current measurement checks
  // out: the right channel (+12 dB) in red and the left (0 dB) in blue where
  // the mapping puts them, at a band centre and at the last point.
  void checkColours(const QImage& image, const response::FrequencyResponse& r, const QFont& font) {
    const response::PlotMapping mapping =
        response::plotMapping(r, QRectF(QPointF(0, 0), image.size()), font);
    for (double hz : {1875.0, 6375.0, 12000.0}) {
      QVERIFY2(inkNear(image, {mapping.x(hz), mapping.y(12.0412)}, Channel::Right),
               qPrintable(QString::number(hz)));
      QVERIFY2(inkNear(image, {mapping.x(hz), mapping.y(0)}, Channel::Left),
               qPrintable(QString::number(hz)));
      QVERIFY(!inkNear(image, {mapping.x(hz), mapping.y(6)}, Channel::Right));
    }
  }

 private slots:
  void init() {
    rememberedChoices().clear();
    fixture.emplace();
    // The right channel measures 4.0 (+12.04 dB) everywhere, the left 1.0.
    fixture->dsp.replySizes[201] = 256;
    fixture->dsp.replyWords.assign(64, wordOf(1.0f));
    std::fill(fixture->dsp.replyWords.begin(), fixture->dsp.replyWords.begin() + 32, wordOf(4.0f));
  }
  void cleanup() { fixture.reset(); }

  void viewMenuBesideSettingsOpensTheWindowWithCtrlR() {
    QVERIFY(fixture->start());
    QStringList menus;
    for (QAction* menu : fixture->window->menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus, (QStringList{"&Settings", "&View"}));
    const QList<QAction*> items = fixture->window->menuBar()->actions()[1]->menu()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0]->text(), QStringLiteral("Frequency &Response"));
    QCOMPARE(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    // Drops the calls made at the start of the program, so that the list below holds those of the
    // opening alone.
    fixture->log.clear();
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(response != nullptr);
    QVERIFY(response->isVisible());
    QVERIFY(!response->isModal());
    QCOMPARE(response->windowTitle(), QStringLiteral("Frequency Response"));
    // Opening measures at once, with the calls and waits of "Read Tx
    // Function" and without its boxes.
    QCOMPARE(fixture->log.calls(),
             (std::vector<std::string>{"VX_DSPFuncTx 201 0", "Sleep 100", "VX_DSPFuncRx 201",
                                       "VX_GetIntArray 64"}));
    QVERIFY(fixture->platform.boxes.empty());
    // The 64 words make 32 points, each with a level for both channels.
    QCOMPARE(response->frequencyResponse().measured.size(), 32u);
    // Asked again while open, it measures nothing more.
    fixture->window->activateWindow();
    // The response window may have taken the activation when it opened, and the shortcut needs the
    // main window to have it.
    QVERIFY(QTest::qWaitForWindowActive(fixture->window.get()));
    QCOMPARE(openWithCtrlR(), response);
    QCOMPARE(measurements(), 1);
    // Resizable, unlike the main window.
    response->resize(900, 600);
    QCOMPARE(response->size(), QSize(900, 600));
  }

  void measuresOnceWhenTheOperatorStopsMoving() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    fixture->window->activateWindow();
    BandSlider* slider = fixture->window->slider(Channel::Right, 3);
    slider->setFocus();
    const int programmedBefore = fixture->programmings();
    for (int i = 0; i < 10; ++i) {
      QTest::keyClick(slider, Qt::Key_Up);
      // The wait has to stay shorter than kQuietMilliseconds, or the window would measure between
      // two key presses and the count would not stay at 1.
      QTest::qWait(60);  // the event loop runs, the quiet time has not passed
      QCOMPARE(measurements(), 1);
      QVERIFY(response->measurementDue());
    }
    // Each step of the slider is programmed at once; only the measurement waits.
    QCOMPARE(fixture->programmings(), programmedBefore + 10);
    QTRY_COMPARE_WITH_TIMEOUT(measurements(), 2, 3000);
    // Waiting twice the quiet time shows that no second measurement follows the first.
    QTest::qWait(2 * ResponseWindow::kQuietMilliseconds);
    QCOMPARE(measurements(), 2);
    QVERIFY(!response->measurementDue());
    const auto calls = fixture->log.calls();
    // The fetch of the words is the last call, so the measurement came after the last programming
    // and shows its result.
    QCOMPARE(calls.back(), std::string("VX_GetIntArray 64"));
    // The asked steps follow the sliders: right band 3 now asks +10 dB.
    const auto& asked = response->frequencyResponse().asked;
    // Ten presses of Up took the position from 0 to -10: up lowers the position and raises the
    // gain.
    QCOMPARE(asked[band::wordIndex(Channel::Right, 3)], -10);
  }

  // Every command that changes what the DSP holds is followed by one
  // measurement after the quiet time, so the plot and "Save Data..." never
  // show a curve the DSP no longer has.
  void measuresAgainAfterEveryCommandThatChangesTheDsp() {
    const QString settingsFile = folder.filePath("lifted.HAL");
    QFile file(settingsFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One line for each of the 16 bands of both channels, 32 in all.
    file.write(QByteArray("6\r\n").repeated(32));
    file.close();
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    // The button is looked up when the command runs, not when the table of commands is built.
    const auto clickButton = [this](const QString& caption) {
      return [this, caption] { button(fixture->window.get(), caption)->click(); };
    };
    const struct {
      QString command;
      std::function<void()> run;
    } commands[] = {
        {"Program", clickButton("Program")},
        {"Mute", clickButton("Mute")},
        {"0 dB All", clickButton("0 dB All")},
        {"PreProgrammed", clickButton("PreProgrammed")},
        {"Load Settings",
         [this, &settingsFile] {
           fixture->platform.openPaths = {settingsFile};
           fixture->window->loadSettings();
         }},
    };
    // The commands run one after another on the same windows, so the count is taken anew before
    // each. A command must leave its measurement finished before the next starts, or the next
    // would find it still due.
    for (const auto& command : commands) {
      const int before = measurements();
      command.run();
      QVERIFY2(response->measurementDue(), qPrintable(command.command));
      // The command itself measures nothing; it only makes a measurement due.
      QCOMPARE(measurements(), before);
      QTRY_COMPARE_WITH_TIMEOUT(measurements(), before + 1, 3000);
      // A command may program many bands, yet they lead to one measurement. The further wait would
      // show a second.
      QTest::qWait(2 * ResponseWindow::kQuietMilliseconds);
      QCOMPARE(measurements(), before + 1);
    }
  }

  void opensBesideTheMainWindowAndRemembersWhereItWasPut() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    // The frame's size and place are settled only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(response));
    const QRect screen = fixture->window->screen()->availableGeometry();
    QVERIFY2(!response->frameGeometry().intersects(fixture->window->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(response->x())
                            .arg(response->y())
                            .arg(response->width())
                            .arg(response->height())));
    QVERIFY(screen.contains(response->frameGeometry()));

    // On the screen of 1920 x 1080 this lies wholly inside, its lower edge at 920, so there is no
    // need to move it when it is restored.
    const QRect put(150, 500, 640, 420);
    response->setGeometry(put);
    QCOMPARE(response->geometry(), put);
    QVERIFY(fixture->window->close());  // the program ends
    // A second start within one test finds what the first stored, since init() clears the settings
    // only between tests. The window is then asked for again, because the earlier pointer belongs
    // to the first run.
    QVERIFY(fixture->start());
    response = openWithCtrlR();
    QVERIFY(QTest::qWaitForWindowExposed(response));
    QCOMPARE(response->geometry(), put);
  }

  // The equalizer window is 792 x 412 with its menu; its sliders, with
  // their labels, take 776 x 296 of it from 8 px right and 20 px below its
  // top left corner.
  void placesWhereItCoversLeastOfTheEqualizer_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("main");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("right, whole") << QRect(0, 0, 2560, 1440) << QPoint(884, 514) << QSize(400, 380)
                                  << QRect(1684, 514, 800, 560);
    QTest::newRow("right, narrowed to the room") << QRect(0, 0, 1920, 1080) << QPoint(564, 334)
                                                 << QSize(400, 380) << QRect(1364, 334, 556, 560);
    QTest::newRow("left of a main window at the right edge")
        << QRect(0, 0, 1920, 1080) << QPoint(1100, 400) << QSize(400, 380)
        << QRect(292, 400, 800, 560);
    QTest::newRow("below when the sides are full")
        << QRect(0, 0, 900, 1200) << QPoint(54, 20) << QSize(400, 380) << QRect(54, 440, 800, 560);
    QTest::newRow("narrower beside than the start size, clear of it")
        << QRect(0, 0, 1600, 900) << QPoint(404, 244) << QSize(380, 380)
        << QRect(1204, 244, 396, 560);
    QTest::newRow("below, lowered to the room, larger than narrowed beside")
        << QRect(0, 0, 1600, 1100) << QPoint(404, 344) << QSize(400, 330)
        << QRect(404, 764, 800, 336);
    QTest::newRow("over the equalizer's buttons, clear of its sliders")
        << QRect(0, 0, 1600, 900) << QPoint(404, 244) << QSize(480, 330)
        << QRect(1120, 570, 480, 330);
    QTest::newRow("nowhere clear of the sliders: over as little of them as can be")
        << QRect(0, 0, 1024, 768) << QPoint(116, 178) << QSize(400, 380)
        << QRect(624, 388, 400, 380);
  }
  void placesWhereItCoversLeastOfTheEqualizer() {
    QFETCH(QRect, screen);
    QFETCH(QPoint, main);
    QFETCH(QSize, minimum);
    QFETCH(QRect, placed);
    const QRect mainFrame(main, QSize(792, 412));
    const QRect sliders(main + QPoint(8, 20), QSize(776, 296));
    QCOMPARE(placeBeside(screen, mainFrame, sliders, QSize(800, 560), minimum), placed);
  }

  void aMutedLevelReadsMute() {
    // Left point 5 (1875 Hz) measures 1e-9, -180 dB: what a muted band leaves.
    fixture->dsp.replyWords[32 + 4] = wordOf(1e-9f);
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(QTest::qWaitForWindowExposed(response));
    QCOMPARE(response->table()->item(4, 1)->text(), QStringLiteral("Mute"));
    pointAt(*response, 1875, 0);
    QCOMPARE(response->readout(), QStringLiteral("1875 Hz\nLeft: measured Mute, asked 0 dB\n"
                                                 "Right: measured 12.04 dB, asked 0 dB"));
  }

  void equalChannelsBothStayVisible() {
    // Replaces the reply of init(), so both channels measure 0 dB and their lines coincide.
    fixture->dsp.replyWords.assign(64, wordOf(1.0f));
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(QTest::qWaitForWindowExposed(response));
    // The screen has a pixel ratio of 1, so the picture is as large as the plot and a mapping over
    // its size gives the widget's own pixels.
    const QImage shown = response->plot()->grab().toImage();
    const response::PlotMapping mapping =
        response::plotMapping(response->frequencyResponse(), QRectF(QPointF(0, 0), shown.size()),
                              response->plot()->font());
    // Between the markers, where only the two lines lie on each other.
    for (double hz : {2062.5, 6562.5, 9187.5}) {
      // 2062.5 Hz is half way between the points at 1875 and 2250 Hz; the other two frequencies
      // are half way between points as well. Both colours must be found there, so neither line may
      // hide the other.
      const QPointF at(mapping.x(hz), mapping.y(0));
      QVERIFY2(inkNear(shown, at, Channel::Left), qPrintable(QString::number(hz)));
      QVERIFY2(inkNear(shown, at, Channel::Right), qPrintable(QString::number(hz)));
    }
  }

  void theLevelAxisBreaksBeforeMute() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(QTest::qWaitForWindowExposed(response));
    const QImage shown = response->plot()->grab().toImage();
    const response::PlotMapping mapping =
        response::plotMapping(response->frequencyResponse(), QRectF(QPointF(0, 0), shown.size()),
                              response->plot()->font());
    // The level axis runs down the left edge of the plot's area.
    const int x = qRound(mapping.area().left());
    // Looks one pixel to each side, since the thin axis line may fall on either side of the
    // rounded column.
    const auto dark = [&](double y) {
      for (int dx = -1; dx <= 1; ++dx)
        if (qGray(shown.pixel(x + dx, qRound(y))) < 160) return true;
      return false;
    };
    const double lowest = mapping.y(mapping.axis().lowest);
    QVERIFY(dark((lowest + mapping.area().top()) / 2));  // the axis runs to scale
    QVERIFY(!dark(mapping.breakAt()));                   // and is cut before "Mute"
    // Pixels count downwards, so the break lies below the lowest tick and above the floor, more
    // than 4 pixels from both.
    QVERIFY(mapping.breakAt() > lowest + 4 && mapping.breakAt() < mapping.area().bottom() - 4);
  }

  void thePointerHintShowsOnThePlotTabOnly() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    const QString hint = QStringLiteral("Point at the plot to read the levels there.");
    QCOMPARE(response->readout(), hint);
    // Tab 0 is the plot and tab 1 the table, where there is nothing to point at.
    response->tabs()->setCurrentIndex(1);
    QCOMPARE(response->readout(), QString());
    response->tabs()->setCurrentIndex(0);
    QCOMPARE(response->readout(), hint);
  }

  void settingsMenuImportsAndExportsGraphicEq() {
    QVERIFY(fixture->start());
    QMenu* settings = fixture->window->menuBar()->actions()[0]->menu();
    QStringList items;
    for (QAction* item : settings->actions()) items << item->text();
    // After the settings files, set apart by separators; "&Exit" stays last.
    const qsizetype save = items.indexOf("Save Settings");
    QCOMPARE(items.mid(save, 5),
             (QStringList{"Save Settings", "", "Import Curve...", "Export GraphicEQ...", ""}));
    QCOMPARE(items.back(), QStringLiteral("&Exit"));
    QAction* importItem = settings->actions()[save + 2];
    // The name it had before it read parametric curves is still found.
    QVERIFY(importItem->statusTip().startsWith("Import GraphicEQ: "));
    QAction* exportItem = settings->actions()[save + 3];
    const QString curve = folder.filePath("curve.txt");
    QFile file(curve);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("GraphicEQ: 20 -7; 750 -7; 751 2; 20000 2\n");
    file.close();
    fixture->platform.openPaths = {curve};
    const int before = fixture->programmings();
    importItem->trigger();
    QCOMPARE(fixture->programmings(), before + 32);
    QCOMPARE(fixture->window->slider(Channel::Right, 1)->value(), 7);
    QCOMPARE(fixture->window->slider(Channel::Left, 2)->value(), -2);
    QCOMPARE(fixture->platform.boxes.size(), 1u);  // the fit

    const QString saved = folder.filePath("saved.txt");
    fixture->platform.savePaths = {saved};
    exportItem->trigger();
    QFile written(saved);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(
        written.readAll().contains("Preamp: -2 dB\r\nChannel: L\r\nGraphicEQ: 1 -7; 750 -7; "
                                   "751 2; 1500 2; "));
  }

  void logarithmicAxisIsRememberedAndDrawsWhereItBelongs() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(QTest::qWaitForWindowExposed(response));
    QVERIFY(!response->logarithmicAxis()->isChecked());
    response->logarithmicAxis()->click();
    // The click changes the scale of the response held by the window, from which the mapping below
    // is made.
    QCOMPARE(response->frequencyResponse().scale, response::FrequencyScale::Logarithmic);
    const QImage shown = response->plot()->grab().toImage();
    const response::PlotMapping mapping =
        response::plotMapping(response->frequencyResponse(), QRectF(QPointF(0, 0), shown.size()),
                              response->plot()->font());
    QCOMPARE(mapping.scale(), response::FrequencyScale::Logarithmic);
    // 375 Hz is the first measured point. On this axis, which starts at 20 Hz, it lies much
    // further to the right than on the linear one.
    for (double hz : {375.0, 1875.0, 12000.0}) {
      QVERIFY2(inkNear(shown, {mapping.x(hz), mapping.y(12.0412)}, Channel::Right),
               qPrintable(QString::number(hz)));
      QVERIFY2(inkNear(shown, {mapping.x(hz), mapping.y(0)}, Channel::Left),
               qPrintable(QString::number(hz)));
    }
    QVERIFY(fixture->window->close());
    // Started again in the same test, so the choice can only come from the stored settings.
    QVERIFY(fixture->start());
    response = openWithCtrlR();
    QVERIFY(response->logarithmicAxis()->isChecked());
    QCOMPARE(response->frequencyResponse().scale, response::FrequencyScale::Logarithmic);
  }

  // The response window's choices and the real platform's keep-gains choice
  // land in the one file the user is told of.
  void everyChoiceIsKeptInTheProgramsOneFile() {
#ifdef _WIN32
    QSKIP("the choices are kept in the registry there");
#endif
    QtPlatform(QStringLiteral("Zirovivizur"), QString()).setKeepsDspGainsAtStart(true);
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(QTest::qWaitForWindowExposed(response));
    response->logarithmicAxis()->click();
    response->close();
    const QString path = rememberedChoices().fileName();
    QVERIFY2(path.endsWith(QStringLiteral("/Coravel/ZiroviVizur.conf")), qPrintable(path));
    const QSettings file(path, QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("start/keepDspGains")).toBool(), true);
    QCOMPARE(file.value(QStringLiteral("ResponseWindow/logarithmic")).toBool(), true);
    QVERIFY(file.contains(QStringLiteral("ResponseWindow/geometry")));
  }

  void anImportedCurveIsShownAsTarget() {
    QVERIFY(fixture->start());
    // Imported before the window opens: it shows the target when it does.
    importCurve();
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(response->frequencyResponse().target.has_value());
    QTableWidget* table = response->table();
    QCOMPARE(table->columnCount(), 7);
    QCOMPARE(table->horizontalHeaderItem(5)->text(), QStringLiteral("Left\ntarget dB"));
    QCOMPARE(table->horizontalHeaderItem(6)->text(), QStringLiteral("Right\ntarget dB"));
    QCOMPARE(table->item(4, 6)->text(), QStringLiteral("5.44"));  // 1875 Hz
    QCOMPARE(table->item(0, 5)->text(), QStringLiteral("0.00"));  // 375 Hz
    // The fit figures stay in the read-out, on both tabs.
    const QString fit = response->frequencyResponse().target->fit;
    QVERIFY2(fit.startsWith("Target fit 20 to 12000 Hz: left RMS 1.1 dB, largest 6.0 dB at 20 Hz; "
                            "right RMS "),
             qPrintable(fit));
    QVERIFY2(response->readout().endsWith(fit), qPrintable(response->readout()));
    response->tabs()->setCurrentIndex(1);
    QCOMPARE(response->readout(), fit);
    QVERIFY(response->plot()->accessibleDescription().contains("Right target: 0.00 to 12.00 dB."));

    const QString csv = folder.filePath("target.csv");
    fixture->platform.savePaths = {csv};
    button(response, QStringLiteral("Save Data..."))->click();
    QFile saved(csv);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    QVERIFY(lines[0].endsWith(",Left target dB,Right target dB\r"));
    QVERIFY2(lines[5].endsWith(",0.00,5.44\r"), lines[5].constData());

    // The curve is drawn: the picture gains ink of both colours with it.
    response::FrequencyResponse without = response->frequencyResponse();
    without.target.reset();
    const auto painted = [this, response](const response::FrequencyResponse& r) {
      QImage image(800, 500, QImage::Format_RGB32);
      QPainter painter(&image);
      response::paintResponse(painter, r, image.rect(), response->plot()->font());
      return image;
    };
    const QImage withCurve = painted(response->frequencyResponse());
    const QImage withoutCurve = painted(without);
    QVERIFY(inkCount(withCurve, Channel::Left) > inkCount(withoutCurve, Channel::Left) + 100);
    // The right curve's thin dashes add too little ink to count on: it is
    // looked for where it lies apart from the other right lines, at 1875 Hz
    // (5.44 dB, the bands asking 5 dB there).
    const auto onTarget = [response](const response::FrequencyResponse& r, const QImage& image) {
      const response::PlotMapping mapping =
          response::plotMapping(r, QRectF(QPointF(0, 0), image.size()), response->plot()->font());
      return QPointF(mapping.x(1875), mapping.y(5.44));
    };
    QVERIFY(inkNear(withCurve, onTarget(response->frequencyResponse(), withCurve), Channel::Right));
    QVERIFY(!inkNear(withoutCurve, onTarget(without, withoutCurve), Channel::Right));
  }

  // With the target's seven columns, at the window's start size (800 x 560)
  // and at its least, every heading has the width and the height it needs.
  void tableHeadingsStayWhole() {
    QVERIFY(fixture->start());
    importCurve();
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(QTest::qWaitForWindowExposed(response));
    response->tabs()->setCurrentIndex(1);
    QHeaderView* header = response->table()->horizontalHeader();
    QCOMPARE(header->count(), 7);
    for (const QSize& size : {QSize(800, 560), response->minimumSizeHint()}) {
      response->resize(size);
      QCoreApplication::processEvents();
      for (int c = 0; c < header->count(); ++c)
        QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                 qPrintable(QStringLiteral("%1 wide: \"%2\" has %3 px of the %4 it needs")
                                .arg(response->width())
                                .arg(response->table()->horizontalHeaderItem(c)->text())
                                .arg(header->sectionSize(c))
                                .arg(header->sectionSizeHint(c))));
      QVERIFY(header->height() >= header->sizeHint().height());
    }
  }

  // The check box and the two buttons keep their captions whole and clear of
  // each other and of the read-out: on one line at the start size, the
  // buttons below the check box at the window's least width.
  void theControlsBelowThePlotStayWhole() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(QTest::qWaitForWindowExposed(response));
    const QList<QWidget*> controls = {response->logarithmicAxis(),
                                      button(response, "Save Image..."),
                                      button(response, "Save Data...")};
    QVERIFY(!controls.contains(nullptr));
    for (const QSize& size : {QSize(800, 560), response->minimumSizeHint()}) {
      response->resize(size);
      QCoreApplication::processEvents();
      const bool oneLine = size.width() == 800;
      for (QWidget* control : controls) {
        const QString where = QStringLiteral("%1 wide, %2")
                                  .arg(response->width())
                                  .arg(control->property("text").toString());
        QVERIFY2(control->width() >= control->sizeHint().width(), qPrintable(where));
        QVERIFY2(control->height() >= control->sizeHint().height(), qPrintable(where));
        QVERIFY2(response->rect().contains(control->geometry()), qPrintable(where));
        QVERIFY2(!control->geometry().intersects(response->readoutLabel()->geometry()),
                 qPrintable(where));
        for (QWidget* other : controls)
          if (other != control)
            QVERIFY2(!control->geometry().intersects(other->geometry()), qPrintable(where));
      }
      const QRect box = controls[0]->geometry();
      QCOMPARE(box.center().y() == controls[1]->geometry().center().y(), oneLine);
      QCOMPARE(box.bottom() < controls[1]->geometry().top(), !oneLine);
    }
  }

  // Whatever the pointer reads, with the target's figures too, the read-out
  // shows whole in the room it has, so the plot above it never moves: at the
  // window's start size (800 x 560) and at its least.
  void theReadoutNeverMovesThePlot() {
    QVERIFY(fixture->start());
    importCurve();
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(QTest::qWaitForWindowExposed(response));
    ResponsePlot* plot = response->plot();
    QLabel* readout = response->readoutLabel();
    for (const QSize& size : {QSize(800, 560), response->minimumSizeHint()}) {
      response->resize(size);
      QCoreApplication::processEvents();
      const QRect plotAt = plot->geometry();
      std::vector<double> pointed{-1};  // first the hint, before any pointing
      for (const response::MeasuredPoint& point : response->frequencyResponse().measured)
        pointed.push_back(point.hz);
      for (double hz : pointed) {
        if (hz > 0) pointAt(*response, hz, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QString where =
            QStringLiteral("%1 wide, \"%2\"").arg(response->width()).arg(readout->text());
        QVERIFY2(readout->heightForWidth(readout->width()) <= readout->height(), qPrintable(where));
        QVERIFY2(plot->geometry() == plotAt, qPrintable(where));
      }
    }
  }

  // The saved picture holds every mark whole: the marker at 12000 Hz on the
  // right edge of the plot, and one on the "Mute" line along its bottom,
  // whose frequency label begins below it.
  void theSavedPictureHoldsEveryMarkWhole() {
    // Left point 30 (11250 Hz, a labelled frequency) is silent.
    fixture->dsp.replyWords[32 + 29] = 0;
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    const QString png = folder.filePath("marks.png");
    fixture->platform.savePaths = {png};
    button(response, QStringLiteral("Save Image..."))->click();
    QImage image;
    QVERIFY(image.load(png, "PNG"));
    const response::PlotMapping mapping =
        response::plotMapping(response->frequencyResponse(), QRectF(QPointF(0, 0), image.size()),
                              response->plot()->font());
    const auto leftInkAt = [&](double x, double y) {
      return isInk(image.pixelColor(qRound(x), qRound(y)), Channel::Left);
    };
    // The left marker's outline reaches 7 px from its centre.
    const double bottom = mapping.area().bottom();
    QVERIFY(leftInkAt(mapping.x(12000) + 6, mapping.y(0)));
    QVERIFY(leftInkAt(mapping.x(11250), bottom + 6));
    const auto textInk = [](const QColor& c) { return c.lightness() < 128 && c.saturation() < 40; };
    // Below the frame's line, the marker and a row of ground above the label.
    for (int y = qRound(bottom) + 2; y <= qRound(bottom) + 8; ++y)
      for (int dx = -5; dx <= 5; ++dx)
        QVERIFY2(
            !textInk(image.pixelColor(qRound(mapping.x(11250)) + dx, y)),
            qPrintable(QStringLiteral("label ink %1 px below the frame").arg(y - qRound(bottom))));
  }

  void waitsWhileAReportBoxIsOpen() {
    QVERIFY(fixture->start());
    openWithCtrlR();
    // Makes a measurement due just before the report starts.
    fixture->window->slider(Channel::Left, 1)->setValue(-3);
    QVERIFY(fixture->window->frequencyResponseWindow()->measurementDue());
    // The operator reads each box for longer than the quiet time.
    fixture->platform.whileBoxIsOpen = [](const QString&) {
      QTest::qWait(2 * ResponseWindow::kQuietMilliseconds);
    };
    fixture->log.clear();
    button(fixture->window.get(), QStringLiteral("Read Tx Function"))->click();
    QCOMPARE(fixture->log.calls(),
             (std::vector<std::string>{"VX_DSPFuncTx 201 0", "Sleep 100", "VX_DSPFuncRx 201",
                                       "MessageBox", "VX_GetIntArray 64", "MessageBox"}));
    // Once the report has ended, the measurement that waited is made.
    QTRY_COMPARE_WITH_TIMEOUT(measurements(), 2, 3000);
    // Six entries of the report, both boxes included, and four of the measurement.
    QCOMPARE(fixture->log.calls().size(), 10u);
  }

  void aReplyOfSizeZeroShowsThatThereIsNoTransferFunction() {
    // Without a size for 201 the library replies with size zero.
    fixture->dsp.replySizes.clear();
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(response->frequencyResponse().measured.empty());
    QCOMPARE(response->plot()->accessibleDescription(),
             QStringLiteral("The DSP gave no transfer function."));
    QCOMPARE(response->table()->rowCount(), 0);
    // With no points there is nothing to save, so both buttons are off.
    QVERIFY(!button(response, QStringLiteral("Save Image..."))->isEnabled());
    QVERIFY(!button(response, QStringLiteral("Save Data..."))->isEnabled());
    const QImage shown = response->plot()->grab().toImage();
    // The asked gains are left out too, although they are known: no curve at all is drawn.
    QCOMPARE(inkCount(shown, Channel::Left), 0);
    QCOMPARE(inkCount(shown, Channel::Right), 0);
    bool noteShown = false;
    for (QLabel* label : response->findChildren<QLabel*>())
      noteShown |= label->text() == QStringLiteral("The DSP gave no transfer function");
    QVERIFY(noteShown);
  }

  void plotShowsBothChannelsInTheirColours() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(QTest::qWaitForWindowExposed(response));
    const QImage shown = response->plot()->grab().toImage();
    checkColours(shown, response->frequencyResponse(), response->plot()->font());
  }

  // Under a dark colour scheme the plot is dark too, and both channels'
  // curves stand out from its ground as much as text must.
  void plotFollowsADarkColourScheme() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(QTest::qWaitForWindowExposed(response));
    const QColor ground(35, 35, 35);
    QPalette dark = response->plot()->palette();
    // The plot takes its ground from the palette's Base, so the corner pixel below must have this
    // very colour.
    dark.setColor(QPalette::Base, ground);
    dark.setColor(QPalette::Text, Qt::white);
    response->plot()->setPalette(dark);
    const QImage shown = response->plot()->grab().toImage();
    QCOMPARE(shown.pixelColor(1, 1), ground);
    const response::PlotMapping mapping =
        response::plotMapping(response->frequencyResponse(), QRectF(QPointF(0, 0), shown.size()),
                              response->plot()->font());
    // Tells the channels by their strongest component and not by isInk(), whose limit on the weak
    // components would refuse the lighter shades that a dark ground calls for. It starts at 1, the
    // lowest contrast there is, so a missing curve fails. The points asked for must lie at least 3
    // pixels inside the picture, as the bounds are not tested.
    const auto bestContrastNear = [&](QPointF at, Channel channel) {
      double best = 1;
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
          const QColor c = shown.pixelColor(qRound(at.x()) + dx, qRound(at.y()) + dy);
          const bool ofChannel = channel == Channel::Left
                                     ? c.blue() > c.red() && c.blue() > c.green()
                                     : c.red() > c.green() && c.red() > c.blue();
          if (ofChannel) best = std::max(best, contrastRatio(c, ground));
        }
      return best;
    };
    for (double hz : {1875.0, 6375.0}) {
      const double left = bestContrastNear({mapping.x(hz), mapping.y(0)}, Channel::Left);
      const double right = bestContrastNear({mapping.x(hz), mapping.y(12.0412)}, Channel::Right);
      QVERIFY2(left >= kTextContrast, qPrintable(QString("left %1:1 at %2 Hz").arg(left).arg(hz)));
      QVERIFY2(right >= kTextContrast,
               qPrintable(QString("right %1:1 at %2 Hz").arg(right).arg(hz)));
    }
  }

  void savesThePlotAsPngAndSvg() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    const QString png = folder.filePath("plot.png");
    const QString svg = folder.filePath("plot.SVG");
    fixture->platform.savePaths = {png, svg};
    button(response, QStringLiteral("Save Image..."))->click();
    button(response, QStringLiteral("Save Image..."))->click();
    QVERIFY(fixture->platform.boxes.empty());
#ifdef ZV_HAVE_SVG
    QCOMPARE(fixture->platform.dialogSetups.at(0).filter, QStringLiteral("*.png *.svg"));
#else
    // Without Qt's SVG module a name ending in .svg still gets a PNG.
    QCOMPARE(fixture->platform.dialogSetups.at(0).filter, QStringLiteral("*.png"));
    QVERIFY(QImage(svg, "PNG").width() >= 640);
#endif

    QImage image;
    QVERIFY(image.load(png, "PNG"));
    QVERIFY(image.width() >= 640 && image.height() >= 400);
    checkColours(image, response->frequencyResponse(), response->plot()->font());

#ifdef ZV_HAVE_SVG
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBoxF(), QRectF(QPointF(0, 0), image.size()));
    QImage drawn(image.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    checkColours(drawn, response->frequencyResponse(), response->plot()->font());
#endif
  }

  void savesTheTableAsCsvAndReportsAFailedWrite() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    const QString csv = folder.filePath("response.csv");
    fixture->platform.savePaths = {csv, folder.filePath("no folder/response.csv")};
    button(response, QStringLiteral("Save Data..."))->click();
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 34);  // header, 32 rows, nothing after the last CR LF
    QCOMPARE(lines[0], QByteArray("Hz,Left measured dB,Right measured dB,Left asked dB,"
                                  "Right asked dB\r"));
    QCOMPARE(lines[5], QByteArray("1875,0.00,12.04,0,0\r"));
    QCOMPARE(fixture->platform.dialogSetups.at(0).filter, QStringLiteral("*.csv"));

    button(response, QStringLiteral("Save Data..."))->click();
    QCOMPARE(fixture->platform.boxes.size(), 1u);
    QVERIFY2(fixture->platform.boxes[0].text.startsWith(
                 "The data was not saved to " +
                 QDir::toNativeSeparators(folder.filePath("no folder/response.csv")) + ":\r"),
             qPrintable(fixture->platform.boxes[0].text));
  }

  void tableAndDescriptionTellTheSameNumbers() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    QCOMPARE(response->tabs()->tabText(1), QStringLiteral("Table"));
    QTableWidget* table = response->table();
    QCOMPARE(table->rowCount(), 32);
    QCOMPARE(table->columnCount(), 5);
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Right\nmeasured dB"));
    QCOMPARE(table->item(4, 0)->text(), QStringLiteral("1875"));
    QCOMPARE(table->item(4, 1)->text(), QStringLiteral("0.00"));
    QCOMPARE(table->item(4, 2)->text(), QStringLiteral("12.04"));
    const QString description = response->plot()->accessibleDescription();
    QVERIFY2(description.contains("Right measured: 12.04 to 12.04 dB."), qPrintable(description));
    QVERIFY(!response->plot()->accessibleName().isEmpty());
  }

  void pointingReadsTheLevelsThere() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(QTest::qWaitForWindowExposed(response));
    pointAt(*response, 1900, 3);
    QCOMPARE(response->readout(), QStringLiteral("1875 Hz\nLeft: measured 0.00 dB, asked 0 dB\n"
                                                 "Right: measured 12.04 dB, asked 0 dB"));
  }

  // Closed, the window follows no slider; opened again it shows the gains
  // asked now, not those of its last opening.
  void aReopenedWindowShowsTheGainsAskedNow() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    // Closing hides the window without destroying it, as the same pointer comes back below.
    QVERIFY(response->close());
    fixture->window->slider(Channel::Right, 3)->setValue(-6);
    fixture->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fixture->window.get()));
    QCOMPARE(openWithCtrlR(), response);
    // The response keeps the slider's position, -6, while the table shows the gain it asks for, 6
    // dB.
    QCOMPARE(response->frequencyResponse().asked[band::wordIndex(Channel::Right, 3)], -6);
    QCOMPARE(response->table()->item(4, 0)->text(), QStringLiteral("1875"));
    QCOMPARE(response->table()->item(4, 4)->text(), QStringLiteral("6"));
  }

  // The frequency axis in numbers of its own: at 24000 Hz, 0 Hz at the
  // plot's left edge, 6000 Hz in the middle and 12000 Hz, the top of band 16,
  // at the right edge, where the last grid line is labelled "12000 Hz" and the
  // right channel's curve ends.
  void theFrequencyAxisEndsAtTheTopOfTheLastBand() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    QVERIFY(QTest::qWaitForWindowExposed(response));
    const QImage shown = response->plot()->grab().toImage();
    const response::PlotMapping mapping =
        response::plotMapping(response->frequencyResponse(), QRectF(QPointF(0, 0), shown.size()),
                              response->plot()->font());
    const QRectF area = mapping.area();
    QCOMPARE(mapping.maxHz(), 12000.0);
    QCOMPARE(mapping.x(0), area.left());
    QCOMPARE(mapping.x(6000), area.center().x());
    // The area is a QRectF, whose right() is its left plus its width, not one pixel less as with a
    // QRect.
    QCOMPARE(mapping.x(12000), area.right());
    // One tick at the top of each band, so none stands at 0 Hz.
    const std::vector<response::Tick> ticks = response::frequencyTicks(mapping, 24000);
    QCOMPARE(ticks.size(), 16u);
    QCOMPARE(ticks.back().text, QStringLiteral("12000 Hz"));
    QCOMPARE(ticks.back().at, area.right());
    QVERIFY(inkNear(shown, {area.right(), mapping.y(12.0412)}, Channel::Right));
  }

  void closesWithTheMainWindowBeforeTheLibrary() {
    QVERIFY(fixture->start());
    ResponseWindow* response = openWithCtrlR();
    fixture->window->slider(Channel::Left, 1)->setValue(-3);
    // The window is closed with a measurement still waiting, the case that matters here.
    QVERIFY(response->measurementDue());
    QVERIFY(fixture->window->close());
    QVERIFY(!response->isVisible());
    QTest::qWait(2 * ResponseWindow::kQuietMilliseconds);
    // Even after the quiet time has passed, VX_Close is the last call: the waiting measurement was
    // dropped and did not reach a closed library.
    QCOMPARE(fixture->log.calls().back(), std::string("VX_Close"));
  }
};

// A screen of 1920 x 1080 (the offscreen platform's own is 800 x 600, too
// small to set anything beside the main window), and the remembered choices
// in a folder of the test's own.
int main(int argc, char* argv[]) {
  QTemporaryDir home;
  // The screen's description beside the test, on the working folder's drive.
  const QTemporaryDir screens(QStringLiteral("screens-XXXXXX"));
  if (!useOffscreenScreen(screens, "wide", 1920, 1080)) return 1;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
  // On Windows the remembered choices live in the registry, which setPath
  // does not move: the test starts from none there too.
  QSettings(QStringLiteral("Coravel"), QStringLiteral("ZiroviVizur")).clear();
  QApplication application(argc, argv);
  ResponseWindowTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "response_window_test.moc"
