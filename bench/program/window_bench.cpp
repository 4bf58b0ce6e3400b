// What one operator action costs the program beyond the waits that the DSP
// prescribes. The waits are zero-length here; everything else is the real
// window on the offscreen platform, the synchronous repaint of the client
// area with its 64 turned band labels included.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "app/band_slider.h"
#include "bench/program/bench_window.h"
#include "dsp/linked_dsp_library.h"
#include "settings/settings_file.h"
#include "settings/settings_text.h"

using band::Channel;

namespace {

// Runs one action per iteration; the events it leaves behind are run outside
// the timing, as the event loop would between two actions. Reports how many
// programmings and client-area paints each action made.
template <class Action>
void timeActions(benchmark::State& state, BenchWindow& bench, const int& programmings,
                 Action action) {
  const int programmingsBefore = programmings;
  const int paintsBefore = bench.clientPaints();
  for (auto _ : state) {
    action();
    state.PauseTiming();
    BenchWindow::settle();
    state.ResumeTiming();
  }
  const auto perAction = [&](int count) {
    return benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
  };
  state.counters["programmings"] = perAction(programmings - programmingsBefore);
  state.counters["paints"] = perAction(bench.clientPaints() - paintsBefore);
  if (bench.clientPaints() == paintsBefore) state.SkipWithError("the client area was not painted");
}

// "Program": 32 gain words, both library calls, the status line and the
// repaint, with a DSP that does nothing.
void BM_ProgramEqualizer(benchmark::State& state) {
  SilentDspLibrary dsp;
  BenchWindow bench(dsp);
  timeActions(state, bench, dsp.programmings, [&] { bench.window().program(); });
}
BENCHMARK(BM_ProgramEqualizer)->Unit(benchmark::kMicrosecond);

// The same with the shipped software DSP taking the words and the command.
void BM_ProgramEqualizerSoftwareDsp(benchmark::State& state) {
  LinkedDspLibrary dsp;
  BenchWindow bench(dsp);
  int programmings = 0;
  timeActions(state, bench, programmings, [&] {
    bench.window().program();
    ++programmings;
  });
}
BENCHMARK(BM_ProgramEqualizerSoftwareDsp)->Unit(benchmark::kMicrosecond);

// The paint handler alone: the 64 labels laid out and drawn onto a surface
// of the client area's size.
void BM_DrawBandLabels(benchmark::State& state) {
  SilentDspLibrary dsp;
  BenchWindow bench(dsp);
  QImage surface(bench.window().clientArea()->size(), QImage::Format_RGB32);
  surface.fill(Qt::white);
  QPainter painter(&surface);
  for (auto _ : state) bench.window().drawBandLabels(painter, surface.rect());
}
BENCHMARK(BM_DrawBandLabels)->Unit(benchmark::kMicrosecond);

// One notification of left band 1 with "All Equal" and "Left=Right" ticked:
// the other 31 sliders follow it, then one programming. Band 1 swings
// between two positions, so all 32 sliders move every time.
void BM_SliderCouplingBothTicked(benchmark::State& state) {
  SilentDspLibrary dsp;
  BenchWindow bench(dsp);
  bench.setChecked(QStringLiteral("All Equal"), true);
  bench.setChecked(QStringLiteral("Left=Right"), true);
  BandSlider* leftBand1 = bench.window().slider(Channel::Left, 1);
  int position = 5;
  timeActions(state, bench, dsp.programmings, [&] {
    position = -position;
    leftBand1->setValue(position);
  });
  if (bench.window().slider(Channel::Right, 16)->value() != position)
    state.SkipWithError("the coupling did not move right band 16");
}
BENCHMARK(BM_SliderCouplingBothTicked)->Unit(benchmark::kMicrosecond);

// "Load Settings" after its dialog: the file read, then 32 slider moves,
// each programming once. Two files alternate, so every slider moves.
void BM_LoadSettingsMovingAll32(benchmark::State& state) {
  QTemporaryDir folder;
  QString paths[2];
  for (int f = 0; f < 2; ++f) {
    SettingsGains gains{};
    for (int i = 0; i < kSettingsValueCount; ++i) gains[i] = f * 30 + i + 1;
    paths[f] = folder.filePath(QStringLiteral("LOAD%1.HAL").arg(f));
    if (!writeSettingsFile(paths[f], settingsFileText(gains)).ok) {
      state.SkipWithError("the settings files were not written");
      return;
    }
  }
  SilentDspLibrary dsp;
  BenchWindow bench(dsp);
  int next = 0;
  timeActions(state, bench, dsp.programmings, [&] {
    bench.platform().openPath = paths[next];
    next = 1 - next;
    bench.window().loadSettings();
  });
}
BENCHMARK(BM_LoadSettingsMovingAll32)->Unit(benchmark::kMillisecond);

}  // namespace
