/*
 * Runs each DSP command through a real driver on top of a recording library and a fake platform,
 * which write into one shared log. A test sets the replies the library will give, calls a single
 * command, then compares the log and the message boxes with what it expects. Log entries pair a
 * time with a call, and the time advances only by the sleeps asked for, so both the order of calls
 * and the waits between them are pinned without real waiting.
 */
#include "dsp/commands.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dsp/report_text.h"
#include "tests/support/fake_platform.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/recording_dsp_library.h"

namespace {

using Entries = std::vector<CallLog::Entry>;
using Pitch = Platform::TextPitch;

uint32_t WordOf(float v) { return std::bit_cast<uint32_t>(v); }

// One click's world: a fresh log shared by the DSP library and the platform.
struct Rig {
  // Members are built in the order declared, and each later one is handed references to earlier
  // ones, so the log has to stay first and the commands last.
  CallLog log;
  RecordingDspLibrary dsp{log};
  FakePlatform platform{log};
  DspDriver driver{dsp, platform};
  DspCommands commands{driver, platform};
};

TEST(DspCommandsTest, OneShotCommandsSendTheirCodeAndWait) {
  const struct {
    const char* name;
    void (DspCommands::*handler)();
    Entries expected;
    double endsAt;
  } cases[] = {
      {"PreProgrammed",
       &DspCommands::preProgrammed,
       {{0, "VX_DSPFuncTx 90 0"}, {0, "Sleep 100"}},
       100},
      {"Mute", &DspCommands::mute, {{0, "VX_DSPFuncTx 101 0"}, {0, "Sleep 20"}}, 20},
      {"ZeroDbAll", &DspCommands::zeroDbAll, {{0, "VX_DSPFuncTx 102 0"}}, 0},
  };
  for (const auto& c : cases) {
    Rig rig;
    (rig.commands.*c.handler)();
    EXPECT_EQ(rig.log.entries, c.expected) << c.name;
    // A sleep is logged with the time at which it starts, so the time after the last one shows
    // only in `now`.
    EXPECT_EQ(rig.log.now, c.endsAt) << c.name;
    EXPECT_TRUE(rig.platform.boxes.empty()) << c.name;
  }
}

// Pins the cut at 255 bytes: the 300-byte text turns to 'b' exactly there, so one byte too many
// would show. Bytes above 0x7F become the character of the same code, so 0xE9 reads as é.
TEST(DspCommandsTest, VersionTextIsShownAloneInOneBox) {
  const struct {
    const char* name;
    std::optional<std::string> version;  // nullopt: the library returns null
    QString shown;
  } cases[] = {
      {"null", std::nullopt, QString()},
      {"empty", "", QString()},
      {"plain", "RDV 3.14 build 7", QStringLiteral("RDV 3.14 build 7")},
      {"300 bytes", std::string(255, 'a') + std::string(45, 'b'), QString(255, u'a')},
      {"8-bit", "Caf\xE9 \xB0", QStringLiteral(u"Caf\u00E9 \u00B0")},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.dsp.version = c.version ? c.version->c_str() : nullptr;
    rig.commands.showDllVersion();
    EXPECT_EQ(rig.log.entries, (Entries{{0, "VX_DLLVer"}, {0, "MessageBox"}})) << c.name;
    ASSERT_EQ(rig.platform.boxes.size(), 1u) << c.name;
    EXPECT_EQ(rig.platform.boxes[0].text, c.shown) << c.name;
    EXPECT_EQ(rig.platform.boxes[0].pitch, Pitch::Proportional) << c.name;
  }
}

// The report's text is pinned in report_text_test.cpp; here the reply reaches
// it whole and in channel order: right bands at -6 dB, left ones at +6 dB.
TEST(DspCommandsTest, EqualizerReportAsksWaitsReadsTwiceAndShowsTheText) {
  Rig rig;
  // The size is in bytes: 128 / 4 = 32 words, 16 for each channel. The resize below fills only the
  // 16 words it adds, leaving the right channel at 0.5.
  rig.dsp.replySizes[200] = 128;
  rig.dsp.replyWords.assign(16, WordOf(0.5f));
  rig.dsp.replyWords.resize(32, WordOf(2.0f));
  rig.commands.readEqualizerValues();

  const Entries expected = {{0, "VX_DSPFuncTx 200 0"},  {0, "Sleep 100"},
                            {100, "VX_DSPFuncRx 200"},  {100, "VX_GetIntArray 32"},
                            {100, "VX_GetIntArray 32"}, {100, "MessageBox"}};
  EXPECT_EQ(rig.log.entries, expected);

  ASSERT_EQ(rig.platform.boxes.size(), 1u);
  EXPECT_EQ(rig.platform.boxes[0].pitch, Pitch::Fixed);
  const QStringList lines = rig.platform.boxes[0].text.split(u'\r');
  // Three lines come before "RIGHT: " at 3, its 16 bands fill 4 to 19, "LEFT: " is at 20 and its
  // bands fill 21 to 36, which leaves two pieces at the end.
  ASSERT_EQ(lines.size(), 39);
  EXPECT_EQ(lines[0], QStringLiteral("Number of Values: 32"));
  EXPECT_EQ(lines[3], QStringLiteral("RIGHT: "));
  EXPECT_EQ(lines[4], QStringLiteral("-6.02dB = X 0.50"));
  EXPECT_EQ(lines[19], QStringLiteral("-6.02dB = X 0.50"));
  EXPECT_EQ(lines[20], QStringLiteral("LEFT: "));
  EXPECT_EQ(lines[21], QStringLiteral("6.02dB = X 2.00"));
  EXPECT_EQ(lines[36], QStringLiteral("6.02dB = X 2.00"));
}

TEST(DspCommandsTest, TxReportShowsTheCountThenFetchesAndShowsThePairs) {
  Rig rig;
  rig.dsp.replySizes[201] = 16;
  rig.dsp.replyWords = {WordOf(1.0f), WordOf(0.5f), WordOf(0.0f), WordOf(2.0f)};
  rig.commands.readTxFunction();

  const Entries expected = {{0, "VX_DSPFuncTx 201 0"}, {0, "Sleep 100"},
                            {100, "VX_DSPFuncRx 201"}, {100, "MessageBox"},
                            {100, "VX_GetIntArray 4"}, {100, "MessageBox"}};
  EXPECT_EQ(rig.log.entries, expected);

  ASSERT_EQ(rig.platform.boxes.size(), 2u);
  EXPECT_EQ(rig.platform.boxes[0].text, QStringLiteral("4"));
  EXPECT_EQ(rig.platform.boxes[0].pitch, Pitch::Proportional);
  // The expected text comes from the formatter itself, so this checks that the count and words
  // reach it intact, not how it words them.
  EXPECT_EQ(rig.platform.boxes[1].text, TxReportText(4, rig.dsp.replyWords));
  EXPECT_EQ(rig.platform.boxes[1].pitch, Pitch::Fixed);
}

TEST(DspCommandsTest, TxReportFetchesOnlyWhatTheBufferHoldsAndNothingForNoValues) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // `n` is the count shown and `fetched` the count read, which stops at 10000. Bytes short of a
  // word don't count (2 gives 0). For kMax, integer division would give 536870911; the expected
  // 536870912 is the single-precision result, where kMax rounds up to 2^31.
  const struct {
    int32_t replyBytes;
    int32_t n;
    int32_t fetched;  // 0: no fetch at all
  } cases[] = {{4, 1, 1},
               {20, 5, 5},
               {2, 0, 0},
               {0, 0, 0},
               {-8, -2, 0},
               {40000, 10000, 10000},
               {40004, 10001, 10000},
               {kMax, 536870912, 10000},
               {kMin, -536870912, 0}};
  std::vector<uint32_t> words;
  // One word more than is ever fetched, each with a different value, so a fetch that is too long
  // or shifted would change the text.
  for (int i = 1; i <= 10001; ++i) words.push_back(WordOf(float(i)));

  for (const auto& c : cases) {
    Rig rig;
    rig.dsp.replySizes[201] = c.replyBytes;
    rig.dsp.replyWords = words;
    rig.commands.readTxFunction();

    std::vector<std::string> calls = {"VX_DSPFuncTx 201 0", "Sleep 100", "VX_DSPFuncRx 201",
                                      "MessageBox"};
    if (c.fetched > 0) calls.push_back("VX_GetIntArray " + std::to_string(c.fetched));
    calls.push_back("MessageBox");
    EXPECT_EQ(rig.log.calls(), calls) << "reply=" << c.replyBytes;

    ASSERT_EQ(rig.platform.boxes.size(), 2u) << "reply=" << c.replyBytes;
    EXPECT_EQ(rig.platform.boxes[0].text, QString::number(c.n)) << "reply=" << c.replyBytes;
    const auto fetched = std::span<const uint32_t>(words).first(std::size_t(c.fetched));
    // The formatter gets the full count even when fewer words were fetched: 10001 with 10000
    // words.
    EXPECT_EQ(rig.platform.boxes[1].text, TxReportText(c.n, fetched)) << "reply=" << c.replyBytes;
    // A pair needs two values, so a single one is fetched but the second box still appears empty.
    if (c.n < 2) {
      EXPECT_TRUE(rig.platform.boxes[1].text.isEmpty()) << "reply=" << c.replyBytes;
    }
  }
}

}  // namespace
