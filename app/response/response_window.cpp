#include "app/response/response_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/response/response_plot.h"
#include "app/response/window_placement.h"
#include "app/response/wrapping_row.h"
#include "platform/remembered_choices.h"
#include "response/response_export.h"
#include "response/response_painter.h"
#include "response/response_text.h"
#include "response/sound_path.h"
#include "settings/settings_file.h"

namespace {

const QString kPointHint = QStringLiteral("Point at the plot to read the levels there.");
// The pointer's read-out: the frequency, then each channel on a line of its
// own; the hint and the target's fit figures take as many at the window's
// least width.
constexpr int kReadoutLines = 3;
// The exported picture is what the window shows, but never smaller than this.
constexpr QSize kSmallestImage(640, 400);
constexpr QSize kStartSize(800, 560);

const QString kGeometryKey = QStringLiteral("ResponseWindow/geometry");
const QString kLogarithmicKey = QStringLiteral("ResponseWindow/logarithmic");

// The width the pointer's read-out needs for each channel on one line, at
// levels of two digits (a measurement, its asked gain and the target's):
// the window is never narrower than that, whatever its controls allow.
int readoutLineWidth(const QFontMetrics& metrics) {
  response::ResponseRow widest;
  widest.hz = 22222;
  widest.leftMeasuredDb = widest.rightMeasuredDb = -88.88;
  widest.leftAskedDb = widest.rightAskedDb = -88;
  widest.hasTarget = true;
  widest.leftTargetDb = widest.rightTargetDb = -88.88;
  int width = 0;
  for (const QString& line : response::pointerReadout({widest}, widest.hz).split(QChar('\n')))
    width = std::max(width, metrics.horizontalAdvance(line));
  return width;
}

Platform::FileDialogSetup imageDialogSetup() {
  return {response::imageFileFilter(), QStringLiteral("png"), QStringLiteral("response.png")};
}

Platform::FileDialogSetup dataDialogSetup() {
  return {QStringLiteral("*.csv"), QStringLiteral("csv"), QStringLiteral("response.csv")};
}

}  // namespace

ResponseWindow::ResponseWindow(QWidget* parent, const Equalizer& equalizer, DspDriver& dsp,
                               Platform& platform, double samplingRate, Handlers handlers,
                               std::unique_ptr<SoundPathSource> soundPath)
    : QWidget(parent, Qt::Window),
      equalizer_(equalizer),
      dsp_(dsp),
      platform_(platform),
      handlers_(std::move(handlers)),
      soundPath_(std::move(soundPath)) {
  setWindowTitle(QStringLiteral("Frequency Response"));
  if (parent) setFont(parent->font());
  response_.samplingRate = samplingRate;
  response_.asked = equalizer_.positions();

  quietTimer_ = new QTimer(this);
  quietTimer_->setSingleShot(true);
  quietTimer_->setInterval(kQuietMilliseconds);
  connect(quietTimer_, &QTimer::timeout, this, [this] { quietTimeout(); });

  plot_ = new ResponsePlot(this);
  connect(plot_, &ResponsePlot::pointed, this, [this](double hz) { showReadout(hz); });
  connect(plot_, &ResponsePlot::pointerLeft, this, [this] { showIdleReadout(); });

  auto* tablePage = new QWidget(this);
  tableNote_ = new QLabel(response::kNoTransferFunctionText, tablePage);
  table_ = new QTableWidget(0, static_cast<int>(response::columnCaptions().size()), tablePage);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->setAccessibleName(QStringLiteral("Frequency response table"));
  auto* tableLayout = new QVBoxLayout(tablePage);
  tableLayout->addWidget(tableNote_);
  tableLayout->addWidget(table_);

  tabs_ = new QTabWidget(this);
  tabs_->addTab(plot_, QStringLiteral("Plot"));
  tabs_->addTab(tablePage, QStringLiteral("Table"));
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { showIdleReadout(); });

  // Until the source has told: what the program has without a board.
  soundPathLabel_ = new QLabel(response::soundPathText({}), this);
  soundPathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  soundPathLabel_->setWordWrap(true);
  soundPathLabel_->setAccessibleName(QStringLiteral("Where the sound goes"));
  soundPath_->listen([this](const response::SoundPath& path) {
    soundPathLabel_->setText(response::soundPathText(path));
  });

  readout_ = new QLabel(kPointHint, this);
  readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  readout_->setWordWrap(true);
  readout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Room for the longest read-out, whatever the pointer is over: the plot
  // above it keeps its size while the pointer moves.
  readout_->setFixedHeight(kReadoutLines * readout_->fontMetrics().lineSpacing() +
                           readout_->contentsMargins().top() +
                           readout_->contentsMargins().bottom());
  readout_->setMinimumWidth(readoutLineWidth(readout_->fontMetrics()) +
                            readout_->contentsMargins().left() +
                            readout_->contentsMargins().right());
  logarithmicBox_ = new QCheckBox(QStringLiteral("Logarithmic frequency axis"), this);
  logarithmicBox_->setChecked(rememberedChoices().value(kLogarithmicKey, false).toBool());
  response_.scale = logarithmicBox_->isChecked() ? response::FrequencyScale::Logarithmic
                                                 : response::FrequencyScale::Linear;
  connect(logarithmicBox_, &QCheckBox::toggled, this, [this](bool on) {
    rememberedChoices().setValue(kLogarithmicKey, on);
    response_.scale = on ? response::FrequencyScale::Logarithmic : response::FrequencyScale::Linear;
    showResponse();
  });
  saveImageButton_ = new QPushButton(QStringLiteral("Save Image..."), this);
  saveDataButton_ = new QPushButton(QStringLiteral("Save Data..."), this);
  connect(saveImageButton_, &QPushButton::clicked, this,
          [this] { handlers_.run([this] { saveImage(); }); });
  connect(saveDataButton_, &QPushButton::clicked, this,
          [this] { handlers_.run([this] { saveData(); }); });

  // Where the window is narrower than the three side by side, the buttons
  // go below the check box rather than cut a caption.
  auto* buttons = new WrappingRow;
  buttons->addWidget(logarithmicBox_);
  buttons->addWidget(saveImageButton_);
  buttons->addWidget(saveDataButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_, 1);
  layout->addWidget(soundPathLabel_);
  layout->addWidget(readout_);
  layout->addLayout(buttons);
  resize(kStartSize);
  showResponse();
}

void ResponseWindow::open(const QRect& sliders) {
  const bool wasOpen = isVisible();
  if (!placed_) {
    placed_ = true;
    place(sliders);
  }
  show();
  raise();
  activateWindow();
  if (!wasOpen) {
    soundPath_->refresh();
    measure();
  }
}

void ResponseWindow::place(const QRect& sliders) {
  // Where the operator left it last time, if that is still on a screen
  // (restoreGeometry moves it back onto one otherwise).
  const QByteArray remembered = rememberedChoices().value(kGeometryKey).toByteArray();
  if (!remembered.isEmpty() && restoreGeometry(remembered)) return;
  QWidget* main = parentWidget();
  const QScreen* screen = main ? main->screen() : this->screen();
  if (!main || !screen) return;
  // The frame is not there before the first show: the main window's tells
  // how thick it will be.
  const QMargins frame(main->geometry().left() - main->frameGeometry().left(),
                       main->geometry().top() - main->frameGeometry().top(),
                       main->frameGeometry().right() - main->geometry().right(),
                       main->frameGeometry().bottom() - main->geometry().bottom());
  const QRect placed = placeBeside(screen->availableGeometry(), main->frameGeometry(), sliders,
                                   kStartSize.grownBy(frame), minimumSizeHint().grownBy(frame));
  move(placed.topLeft());
  resize(placed.size().shrunkBy(frame));
}

// Replaces the measured points and the asked positions together, so both show the same moment. The
// timer is stopped because this measurement already covers the change it was waiting for.
void ResponseWindow::measure() {
  quietTimer_->stop();
  response_.measured =
      response::measuredPoints(response::measureTransferFunction(dsp_), response_.samplingRate);
  response_.asked = equalizer_.positions();
  showResponse();
}

// True from a change to the DSP until its measurement starts or the window is hidden.
bool ResponseWindow::measurementDue() const { return quietTimer_->isActive(); }

QString ResponseWindow::readout() const { return readout_->text(); }

void ResponseWindow::programmed(const QString&) {
  // Closed, the window costs a slider move nothing.
  if (!isVisible()) return;
  // The asked positions show at once; the measured points follow after the quiet time.
  response_.asked = equalizer_.positions();
  showResponse();
  dspChanged();
}

void ResponseWindow::dspChanged() {
  // start() on a running timer begins the interval anew, so changes that come faster than the
  // interval put the measurement off until they stop.
  if (isVisible()) quietTimer_->start();
}

void ResponseWindow::quietTimeout() {
  // Keys the operator pressed while the program was held up may still wait
  // in the queue: they go first, and a move among them starts the quiet time
  // again. A close among them ends the window's measuring.
  QCoreApplication::processEvents();
  if (!isVisible() || quietTimer_->isActive()) return;
  // A handler of the main window is running its own sequence of library
  // calls or waits for a box or dialog: measuring now would cut into it.
  if (handlers_.busy()) {
    // The timer fires once only, so without this new start the measurement would be lost. It tries
    // again after another full interval.
    quietTimer_->start();
    return;
  }
  handlers_.run([this] { measure(); });
}

void ResponseWindow::showResponse() {
  plot_->setResponse(response_);
  plot_->setAccessibleDescription(response::plotDescription(response_));
  const std::vector<response::ResponseRow> rows = response::responseRows(response_);
  const QStringList headings = response::tableHeadings(response_.target.has_value());
  table_->setColumnCount(static_cast<int>(headings.size()));
  table_->setHorizontalHeaderLabels(headings);
  keepHeadingsWhole();
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const QStringList cells = response::tableCells(rows[r]);
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(r, c, item);
    }
  }
  const bool measured = !rows.empty();
  tableNote_->setVisible(!measured);
  saveImageButton_->setEnabled(measured);
  saveDataButton_->setEnabled(measured);
  if (!measured) showIdleReadout();
}

void ResponseWindow::keepHeadingsWhole() {
  // The columns share the table's width, but none gets less than the widest
  // heading needs: a narrow window scrolls the table rather than cut one.
  QHeaderView* header = table_->horizontalHeader();
  header->setMinimumSectionSize(0);
  int widest = 0;
  for (int c = 0; c < header->count(); ++c) widest = std::max(widest, header->sectionSizeHint(c));
  header->setMinimumSectionSize(widest);
}

void ResponseWindow::showIdleReadout() {
  // The hint belongs to the plot: on the table there is nothing to point at.
  QStringList parts;
  if (tabs_->currentWidget() == plot_) parts << kPointHint;
  if (response_.target) parts << response_.target->fit;
  readout_->setText(parts.join(QChar('\n')));
}

void ResponseWindow::setTarget(std::optional<response::Target> target) {
  response_.target = std::move(target);
  showResponse();
  // showResponse() leaves the readout alone while there are rows, so the new fit, or its removal,
  // has to be shown here.
  showIdleReadout();
}

// The rows are worked out anew from `response_`, so the levels match what the plot and table show
// now.
void ResponseWindow::showReadout(double hz) {
  readout_->setText(response::pointerReadout(response::responseRows(response_), hz));
}

void ResponseWindow::saveImage() {
  const QString path = platform_.saveFileName(imageDialogSetup());
  if (path.isEmpty()) return;
  // Each side is raised to its minimum separately: a plot of 500 x 700 is saved as 640 x 700.
  const QByteArray bytes = response::imageBytes(response_, plot_->size().expandedTo(kSmallestImage),
                                                plot_->font(), response::imageFormatFor(path));
  writeFile(path, bytes, QStringLiteral("The image"));
}

void ResponseWindow::saveData() {
  const QString path = platform_.saveFileName(dataDialogSetup());
  if (path.isEmpty()) return;
  writeFile(path, response::responseCsv(response::responseRows(response_)),
            QStringLiteral("The data"));
}

// Empty bytes count as a failure, so an existing file is not replaced by an empty one.
void ResponseWindow::writeFile(const QString& path, const QByteArray& bytes, const QString& what) {
  // Written as the settings files are: whole or not at all, a failure told
  // with the file's name and the system's reason.
  const SettingsFileWrite written =
      bytes.isEmpty() ? SettingsFileWrite{false, QStringLiteral("Nothing to write")}
                      : writeSettingsFile(path, bytes);
  // All three texts go into one arg() call, which fills the places in a single pass: a folder
  // named "%3" stays as it is and does not receive the error text.
  if (!written.ok)
    platform_.messageBox(QStringLiteral("%1 was not saved to %2:\r%3")
                             .arg(what, QDir::toNativeSeparators(path), written.error));
}

// A measurement still due is dropped, since open() takes a new one when it shows the window again.
// The geometry is stored here for place() to restore in a later run.
void ResponseWindow::hideEvent(QHideEvent* event) {
  quietTimer_->stop();
  rememberedChoices().setValue(kGeometryKey, saveGeometry());
  QWidget::hideEvent(event);
}

// A plain QWidget does not close on Escape as a QDialog does. close() hides the window, so
// hideEvent() still stores its place.
void ResponseWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}
