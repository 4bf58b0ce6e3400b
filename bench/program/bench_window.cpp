/*
 * Puts a real TAudioANC window on the zero-wait platform and counts, through an event filter, the
 * paint events that reach its client area. Construction shows the window and runs the waiting
 * events, so what showing it queued is handled before the caller's first action.
 */
#include "bench/program/bench_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <stdexcept>

class BenchWindow::PaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False passes the event on, so counting does not stop the client area from painting.
    return false;
  }
};

BenchWindow::BenchWindow(DspLibrary& dsp)
    : window_(std::make_unique<TAudioANC>(platform_, dsp)),
      paintCounter_(std::make_unique<PaintCounter>()) {
  window_->clientArea()->installEventFilter(paintCounter_.get());
  window_->show();
  settle();
}

BenchWindow::~BenchWindow() {
  window_->clientArea()->removeEventFilter(paintCounter_.get());
  window_->close();
  // The window goes while platform_, which it was given, still exists; settle() then runs what
  // closing left queued.
  window_.reset();
  settle();
}

int BenchWindow::clientPaints() const { return paintCounter_->paints; }

void BenchWindow::setChecked(const QString& caption, bool checked) {
  for (QCheckBox* box : window_->findChildren<QCheckBox*>()) {
    if (box->text() == caption) {
      box->setChecked(checked);
      return;
    }
  }
  throw std::logic_error("no check box " + caption.toStdString());
}

void BenchWindow::settle() { QCoreApplication::processEvents(); }
