// "Import GraphicEQ..." and "Export GraphicEQ..." over a recording DSP
// library: an import moves and programs as a settings load does, a file
// without a curve moves nothing, and the export writes what reads back.
#include "settings/graphic_eq_commands.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "settings/settings_commands.h"
#include "tests/support/fake_platform.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/recording_dsp_library.h"
#include "tests/support/test_files.h"

namespace {

using Calls = std::vector<std::string>;

// One equalizer over a recording library, as the window has it.
struct Bench {
  CallLog log;
  RecordingDspLibrary dsp{log};
  FakePlatform platform{log};
  DspDriver driver{dsp, platform};
  Equalizer equalizer{driver, platform};

  // The library's calls and the waits, without dialogs and boxes.
  Calls dspCalls() const {
    // Works on a copy, so the log still holds the boxes for tests that check when one came up.
    Calls calls = log.calls();
    std::erase_if(calls, [](const std::string& call) {
      return call == "OpenDialog" || call == "MessageBox" || call.starts_with("Busy");
    });
    return calls;
  }
};

class GraphicEqCommandsTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
  // folder.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QTemporaryDir dir;
};

TEST_F(GraphicEqCommandsTest, ImportMovesAndProgramsAsASettingsLoad) {
  const QString curve = dir.filePath("HD 600 ParametricEQ.txt");
  putFile(curve,
          "Preamp: -2 dB\r\nChannel: L\r\nGraphicEQ: 20 7; 750 7; 751 3; 20000 3\r\n"
          "Channel: R\r\nGraphicEQ: 20 -4; 2250 -4; 2251 0; 20000 0\r\n");
  // The same gains as a settings file: right bands, then left ones.
  QByteArray hal;
  for (int k = 1; k <= 16; ++k) hal += k <= 3 ? "-6\r\n" : "-2\r\n";
  for (int k = 1; k <= 16; ++k) hal += k == 1 ? "5\r\n" : "1\r\n";
  const QString settings = dir.filePath("same.HAL");
  putFile(settings, hal);

  Bench imported;
  imported.platform.openPaths = {curve};
  int told = 0;
  ImportGraphicEq(imported.equalizer, imported.platform,
                  [&told](const GraphicEqImport&) { ++told; });
  Bench loaded;
  loaded.platform.openPaths = {settings};
  LoadSettings(loaded.equalizer, loaded.platform);

  EXPECT_EQ(imported.equalizer.positions(), loaded.equalizer.positions());
  EXPECT_EQ(imported.dspCalls(), loaded.dspCalls());
  EXPECT_EQ(programmings(imported.log), 32);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(imported.platform.dialogSetups.at(0).filter, QStringLiteral("*.txt"));
  // The fit is told after the load, in one box.
  ASSERT_EQ(imported.platform.boxes.size(), 1u);
  EXPECT_EQ(imported.log.calls().back(), "MessageBox");
  const QString& box = imported.platform.boxes[0].text;
  EXPECT_TRUE(box.contains(QStringLiteral("Left: RMS "))) << box.toStdString();
  EXPECT_TRUE(box.contains(QStringLiteral("Right: exact"))) << box.toStdString();
  EXPECT_TRUE(box.contains(QStringLiteral("750 Hz"))) << box.toStdString();
}

// The fit is told over the frequencies the DSP measures and the response
// window draws, its place in whole Hz as they are, and a curve the bands
// follow exactly is said to be followed so.
TEST(GraphicEqFit, ToldOverTheMeasuredRange) {
  using band::TargetCurve;
  const struct {
    const char* what;
    TargetCurve left, right;
    QString summary;
  } cases[] = {
      {"flat 3 dB, and a bass lift below band 1's reach", TargetCurve{{{20, 3}}},
       TargetCurve{{{20, 6}, {40, 0}}},
       "Target fit 20 to 12000 Hz: left exact; right RMS 1.1 dB, largest 6.0 dB at 20 Hz"},
      // Above 12000 Hz nothing is measured or drawn. Band 2 takes 3 dB for a
      // step from 0 to 5 dB at 1000 Hz: 3 dB too much from its start at 750 Hz.
      {"a fall above 12 kHz, and a step within band 2", TargetCurve{{{12000, 0}, {20000, -10}}},
       TargetCurve{{{1000, 0}, {1001, 5}}},
       "Target fit 20 to 12000 Hz: left exact; right RMS 0.8 dB, largest 3.0 dB at 750 Hz"},
  };
  for (const auto& c : cases) {
    const auto imported = importOf({c.left, c.right, {}});
    ASSERT_TRUE(imported) << c.what;
    EXPECT_EQ(fitSummary(*imported), c.summary) << c.what;
    EXPECT_TRUE(fitReportText(*imported).contains(
        "Their fit to it from 20 to 12000 Hz, where the DSP measures:\rLeft: exact\rRight: RMS "))
        << c.what;
  }
}

TEST_F(GraphicEqCommandsTest, AFileWithoutACurveIsToldAndMovesNothing) {
  const QString path = dir.filePath("broken.txt");
  putFile(path, "GraphicEQ: 20 -5.1; 21 x5; 22 -4\n");
  Bench bench;
  bench.platform.openPaths = {path, dir.filePath("missing.txt")};
  bool told = false;
  for (int i = 0; i < 2; ++i)
    ImportGraphicEq(bench.equalizer, bench.platform,
                    [&told](const GraphicEqImport&) { told = true; });
  EXPECT_FALSE(told);
  EXPECT_EQ(bench.dspCalls(), Calls{});
  ASSERT_EQ(bench.platform.boxes.size(), 2u);
  // The path as the system writes it: with backslashes on Windows.
  EXPECT_EQ(bench.platform.boxes[0].text, "No curve was imported from " +
                                              QDir::toNativeSeparators(path) +
                                              ":\rLine 1, position 24: \"x5\" is not a number");
  EXPECT_TRUE(bench.platform.boxes[1].text.startsWith(
      "No curve was imported from " + QDir::toNativeSeparators(dir.filePath("missing.txt")) +
      ":\r"));
}

TEST_F(GraphicEqCommandsTest, ExportWritesTheGainsThatImportReadsBack) {
  Bench bench;
  band::Positions positions{};
  // Positions run opposite to gains: a negative position raises the band.
  positions[band::wordIndex(band::Channel::Right, 2)] = -6;  // +6 dB
  positions[band::wordIndex(band::Channel::Left, 16)] = 4;   // -4 dB
  bench.equalizer.load(positions);
  const QString path = dir.filePath("out.txt");
  // The second save has to fail because its folder does not exist.
  bench.platform.savePaths = {path, dir.filePath("no folder/out.txt")};
  ExportGraphicEq(bench.equalizer, bench.platform);
  const QByteArray text = fileBytes(path);
  EXPECT_EQ(text, graphicEqText(settingsGainsOf(bench.equalizer)));
  EXPECT_TRUE(text.contains("Preamp: -6 dB\r\n"));

  Bench back;
  back.platform.openPaths = {path};
  ImportGraphicEq(back.equalizer, back.platform, {});
  band::Positions lowered = positions;
  // The import applies the -6 dB preamp to each gain, so every position ends 6 higher: right band
  // 2 goes from -6 to 0, left band 16 from 4 to 10 and the flat bands from 0 to 6.
  for (int& p : lowered) p += 6;
  EXPECT_EQ(back.equalizer.positions(), lowered);

  ExportGraphicEq(bench.equalizer, bench.platform);
  // Exactly one box after two exports also shows that the successful one raised none.
  ASSERT_EQ(bench.platform.boxes.size(), 1u);
  EXPECT_TRUE(bench.platform.boxes[0].text.startsWith("The GraphicEQ was not saved to "));
}

}  // namespace
