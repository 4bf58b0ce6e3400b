// "Import Curve..." after its dialog, before the sliders move: the file's
// text read as curves and filters, their sum per channel, the 32 gains and
// the fit. All of
// it runs on the GUI thread with the window waiting, so it is measured on
// files up to the largest the import accepts (one byte short of 1 MiB).

#include <benchmark/benchmark.h>

#include <QByteArray>

#include "settings/graphic_eq.h"
#include "settings/graphic_eq_commands.h"
#include "settings/settings_file.h"

namespace {

constexpr qsizetype kLargestAccepted = kSettingsReadLimit - 1;

// A level between -2 and +2 dB that changes from point to point.
QByteArray levelAt(int i) { return QByteArray::number((i % 41 - 20) * 0.1, 'f', 1); }

// A frequency of its own for every point, rising, 20 Hz and up.
QByteArray frequencyAt(int i) { return QByteArray::number(20 + i * 0.01, 'f', 2); }

// Lines made by `line(i)` for i = 0, 1, ... as long as they fit in `bytes`.
template <typename Line>
QByteArray fileOfLines(qsizetype bytes, Line line) {
  QByteArray text;
  text.reserve(bytes);
  for (int i = 0;; ++i) {
    const QByteArray next = line(i);
    if (text.size() + next.size() > bytes) return text;
    text += next;
  }
}

// A curve per line, each at a frequency no line before it had: the sum of
// the curves gains a point with every line.
QByteArray pointPerLine(qsizetype bytes) {
  return fileOfLines(
      bytes, [](int i) { return "GraphicEQ: " + frequencyAt(i) + " " + levelAt(i) + "\n"; });
}

// One curve with all the points: what AutoEq writes, made as long as it goes.
QByteArray pointsOnOneLine(qsizetype bytes) {
  QByteArray text = "GraphicEQ: 20 0";
  for (int i = 1;; ++i) {
    const QByteArray next = "; " + frequencyAt(i) + " " + levelAt(i);
    if (text.size() + next.size() + 1 > bytes) return text + "\n";
    text += next;
  }
}

// A preamp between every two curves, each raising everything read so far.
QByteArray preampPerLine(qsizetype bytes) {
  return fileOfLines(bytes, [](int i) {
    return i % 2 == 0 ? "GraphicEQ: " + frequencyAt(i) + " " + levelAt(i) + "\n"
                      : QByteArray("Preamp: -0.1 dB\n");
  });
}

// A parametric filter per line, as AutoEq and REW write them: each is worked
// out at every frequency of the filters' curve.
QByteArray filterPerLine(qsizetype bytes) {
  return fileOfLines(bytes, [](int i) {
    return "Filter " + QByteArray::number(i + 1) + ": ON PK Fc " +
           QByteArray::number(20 + i % 19980) + " Hz Gain " + levelAt(i) + " dB Q 1.41\n";
  });
}

void importFile(benchmark::State& state, const QByteArray& text) {
  for (auto _ : state) {
    const GraphicEqRead read = readGraphicEq(text);
    if (!read.ok) {
      state.SkipWithError("the file was not read as a curve");
      return;
    }
    benchmark::DoNotOptimize(importOf(read.target));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
  state.counters["kB"] = static_cast<double>(text.size()) / 1000;
}

// Sizes from 64 KiB up to the largest file accepted, four times apart: a
// cost that grows with the file alone shows four times the time per step.
void fileSizes(benchmark::internal::Benchmark* bench) {
  for (qsizetype bytes : {qsizetype{64 * 1024}, qsizetype{256 * 1024}, kLargestAccepted})
    bench->Arg(bytes);
}

void BM_ImportGraphicEqPointPerLine(benchmark::State& state) {
  importFile(state, pointPerLine(state.range(0)));
}
BENCHMARK(BM_ImportGraphicEqPointPerLine)->Apply(fileSizes)->Unit(benchmark::kMillisecond);

void BM_ImportGraphicEqOneLine(benchmark::State& state) {
  importFile(state, pointsOnOneLine(state.range(0)));
}
BENCHMARK(BM_ImportGraphicEqOneLine)->Apply(fileSizes)->Unit(benchmark::kMillisecond);

void BM_ImportGraphicEqPreampPerLine(benchmark::State& state) {
  importFile(state, preampPerLine(state.range(0)));
}
BENCHMARK(BM_ImportGraphicEqPreampPerLine)->Apply(fileSizes)->Unit(benchmark::kMillisecond);

void BM_ImportFilterPerLine(benchmark::State& state) {
  importFile(state, filterPerLine(state.range(0)));
}
BENCHMARK(BM_ImportFilterPerLine)->Apply(fileSizes)->Unit(benchmark::kMillisecond);

}  // namespace
