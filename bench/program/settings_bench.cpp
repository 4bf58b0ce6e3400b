// Settings files: the text both ways and the file both ways, as "Save
// Settings" and "Load Settings" do them, on a file in a temporary folder.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "settings/settings_file.h"
#include "settings/settings_text.h"

namespace {

// Gains across the range of a slider, two and three digits, signs and Mute.
SettingsGains sampleGains() {
  SettingsGains gains{};
  for (int i = 0; i < kSettingsValueCount; ++i) gains[i] = 60 - (81 * i) / 31;
  return gains;
}

void BM_SettingsFileText(benchmark::State& state) {
  const SettingsGains gains = sampleGains();
  for (auto _ : state) benchmark::DoNotOptimize(settingsFileText(gains));
}
BENCHMARK(BM_SettingsFileText);

void BM_ParseSettingsText(benchmark::State& state) {
  const QByteArray text = settingsFileText(sampleGains());
  for (auto _ : state) benchmark::DoNotOptimize(parseSettingsText(text));
}
BENCHMARK(BM_ParseSettingsText);

// "Save Settings" after its dialog: the text, then the file written aside and
// moved over the old one.
void BM_WriteSettingsFile(benchmark::State& state) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("BENCH.HAL"));
  const SettingsGains gains = sampleGains();
  for (auto _ : state) {
    if (!writeSettingsFile(path, settingsFileText(gains)).ok)
      state.SkipWithError("the settings file was not written");
  }
}
BENCHMARK(BM_WriteSettingsFile)->Unit(benchmark::kMicrosecond);

// "Load Settings" after its dialog, before the sliders move: the file read
// and its 32 values taken from the text.
void BM_ReadSettingsFile(benchmark::State& state) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("BENCH.HAL"));
  if (!writeSettingsFile(path, settingsFileText(sampleGains())).ok) {
    state.SkipWithError("the settings file was not written");
    return;
  }
  for (auto _ : state) {
    const SettingsFileRead read = readSettingsFile(path);
    if (!read.ok) state.SkipWithError("the settings file was not read");
    benchmark::DoNotOptimize(parseSettingsText(read.text));
  }
}
BENCHMARK(BM_ReadSettingsFile)->Unit(benchmark::kMicrosecond);

}  // namespace
