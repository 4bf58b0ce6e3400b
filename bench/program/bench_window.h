#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "app/audio_anc.h"
#include "bench/program/bench_platform.h"

// The program's window, built and shown on the offscreen platform with the
// waits taken out, for the benchmarks of what an operator's action costs.
class BenchWindow {
 public:
  explicit BenchWindow(DspLibrary& dsp);
  ~BenchWindow();
  BenchWindow(const BenchWindow&) = delete;
  BenchWindow& operator=(const BenchWindow&) = delete;

  TAudioANC& window() { return *window_; }
  ZeroWaitPlatform& platform() { return platform_; }
  // Paint events the client area has received, so a benchmark can tell
  // that its repaints really painted.
  int clientPaints() const;
  // Ticks or clears the check box with this caption.
  void setChecked(const QString& caption, bool checked);
  // Runs the events that are waiting, as the event loop would between
  // two operator actions.
  static void settle();

 private:
  class PaintCounter;
  ZeroWaitPlatform platform_;
  std::unique_ptr<TAudioANC> window_;
  std::unique_ptr<PaintCounter> paintCounter_;
};
