// GraphicEQ text in and out: the gains a curve gives (worked out by hand),
// every kind of file without a usable curve, the export and the round trip.
#include "settings/graphic_eq.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

#include "tests/support/qstring_printer.h"

namespace {

using band::Channel;
using Sixteen = std::array<int, band::kBandsPerChannel>;

Sixteen channelOf(const SettingsGains& gains, Channel channel) {
  Sixteen bands{};
  for (int k = 1; k <= band::kBandsPerChannel; ++k)
    bands[k - 1] = gains[band::wordIndex(channel, k)];
  return bands;
}

Sixteen all(int db) {
  Sixteen bands;
  bands.fill(db);
  return bands;
}

Sixteen startingWith(std::vector<int> first, int rest) {
  Sixteen bands = all(rest);
  std::copy(first.begin(), first.end(), bands.begin());
  return bands;
}

TEST(GraphicEq, GainsAreEachBandsMeanOfTheCurvePlusThePreamp) {
  const struct {
    const char* what;
    QByteArray text;
    Sixteen left, right;
  } cases[] = {
      // 0 dB below 1 kHz, rising by 12 dB to 4 kHz on the log axis, then flat.
      // Band 2: 6 x mean of log2(f / 1000) over 1000..1500 Hz,
      // (1500 log2 1.5 - 500 / ln 2) / 750 = 0.208, so 1.249 -> 1; band 3
      // 5.383 -> 5; band 4 8.324 -> 8; band 5 10.511 -> 11; band 6 11.908 -> 12.
      {"AutoEq shape", "GraphicEQ: 1000 0; 4000 12", startingWith({0, 1, 5, 8, 11, 12}, 12),
       startingWith({0, 1, 5, 8, 11, 12}, 12)},
      // Flat beyond its ends; a step from 750 to 751 Hz costs band 2
      // (6 - 1.5) / 750 dB: 5.994 -> 6.
      {"flat beyond the ends", "GraphicEQ: 20 -3; 750 -3; 751 6; 20000 6", startingWith({-3}, 6),
       startingWith({-3}, 6)},
      // An Equalizer APO configuration: preamp, a filter that is off, two
      // channel sections. Left 4 - 6.5 = -2.5 -> -3, right -8.5 -> -9.
      {"APO shape with two channels",
       "# Sennheiser HD 600\r\nPreamp: -6.5 dB\r\nFilter 1: OFF PK Fc 105 Hz Gain 3.2 dB Q 0.70\r\n"
       "Channel: L\r\nGraphicEQ: 20 4; 20000 4\r\nChannel: R\r\nGraphicEQ: 20 -2; 20000 -2\r\n",
       all(-3), all(-9)},
      // Curves and preamps on one channel add up; "Channel: C" is not ours.
      {"curves add up",
       "Preamp: 2\nChannel: all\nGraphicEQ: 10 1\nChannel: L R\nGraphicEQ: 10 3\n"
       "Channel: C\nGraphicEQ: 10 30\nChannel: 2\nPreamp: -1 dB\n",
       all(6), all(5)},
      {"a channel without a curve plays flat", "Channel: R\nGraphicEQ: 10 5\n", all(0), all(5)},
      // Held to the sliders' range, never Mute.
      {"very low", "GraphicEQ: 20 -45", all(-20), all(-20)},
      {"very high", "GraphicEQ: 20 75", all(60), all(60)},
      {"as far as a level goes", "Preamp: 1000\nGraphicEQ: 20 -1000; 30 -1000", all(0), all(0)},
  };
  for (const auto& c : cases) {
    const GraphicEqRead read = readGraphicEq(c.text);
    ASSERT_TRUE(read.ok) << c.what << ": " << graphicEqErrorText(read.error).toStdString();
    const SettingsGains gains = gainsOf(read.target).value();
    EXPECT_EQ(channelOf(gains, Channel::Left), c.left) << c.what;
    EXPECT_EQ(channelOf(gains, Channel::Right), c.right) << c.what;
  }
}

TEST(GraphicEq, RightBandsComeFirstInSettingsOrder) {
  const SettingsGains gains =
      gainsOf(readGraphicEq("Channel: L\nGraphicEQ: 20 7\nChannel: R\nGraphicEQ: 20 -4").target)
          .value();
  EXPECT_EQ(gains[0], -4);  // line 1 of a settings file: right band 1
  EXPECT_EQ(gains[16], 7);  // line 17: left band 1
}

TEST(GraphicEq, RoundsHalvesAwayFromZeroAndHoldsTheRange) {
  const struct {
    double mean;
    int gain;
  } cases[] = {{0.49, 0},    {0.5, 1},    {-0.5, -1}, {-2.5, -3}, {-19.5, -20},
               {-20.4, -20}, {-300, -20}, {59.6, 60}, {1e9, 60}};
  for (const auto& c : cases) EXPECT_EQ(importedGain(c.mean), c.gain) << c.mean;
}

TEST(GraphicEq, TellsWhatIsWrongAndWhere) {
  const struct {
    const char* what;
    QByteArray text;
    QString error;
  } cases[] = {
      {"empty", "", "the file is empty"},
      {"blank", " \r\n\r\n\t", "the file is empty"},
      {"no curve line", "Preamp: -3 dB\r\nNotes: Filter 1 was removed\r\n",
       "none of its 2 lines is a \"GraphicEQ:\" or \"Filter:\" line"},
      {"a number that is not one", "GraphicEQ: 20 -5.1; 21 x5; 22 -4",
       "Line 1, position 24: \"x5\" is not a number"},
      {"on a later line", "Channel: L\r\nGraphicEQ: 20 0; 1e999 3",
       "Line 2, position 18: \"1e999\" is not a number"},
      {"hexadecimal", "GraphicEQ: 0x14 0", "Line 1, position 12: \"0x14\" is not a number"},
      {"frequencies falling", "GraphicEQ: 20 0; 40 1; 30 2",
       "Line 1, position 24: 30 Hz after 40 Hz; the frequencies must rise"},
      {"frequencies repeated", "GraphicEQ: 20 0; 20 1",
       "Line 1, position 18: 20 Hz after 20 Hz; the frequencies must rise"},
      {"frequency 0", "GraphicEQ: 0 0; 20 1",
       "Line 1, position 12: a frequency of 0 Hz; it must be above 0"},
      {"a gain missing", "GraphicEQ: 20; 30 1",
       "Line 1, position 12: a frequency without its gain (\"20\")"},
      {"a separator missing", "GraphicEQ: 20 1 30 2",
       "Line 1, position 17: \"30\" after a frequency and its gain; points end in \";\""},
      {"no points", "GraphicEQ:  ;", "Line 1, position 11: a GraphicEQ line without points"},
      {"preamp not a level", "Preamp: loud\nGraphicEQ: 20 0",
       "Line 1, position 9: \"loud\" is not a number"},
      // Finite, yet no curve means them: added up they would be infinite.
      {"a level beyond any curve", "GraphicEQ: 20 1e308; 20000 1e308",
       "Line 1, position 15: a level of 1e308 dB; it must lie between -1000 and +1000 dB"},
      {"a preamp beyond any curve", "GraphicEQ: 20 0\nPreamp: 1e308\nPreamp: 1e308",
       "Line 2, position 9: a preamp of 1e308 dB; it must lie between -1000 and +1000 dB"},
      {"just beyond", "GraphicEQ: 20 0; 30 -1000.01",
       "Line 1, position 21: a level of -1000.01 dB; it must lie between -1000 and +1000 dB"},
      {"other channels only", "Channel: C SUB\nGraphicEQ: 20 0",
       "its curves are for other channels than L and R"},
      {"binary", QByteArray("GraphicEQ: 20 0\n\x7f\x45LF\x00\x01", 22),
       "Line 2, position 5: not text (byte 00): is it a GraphicEQ file?"},
      {"not UTF-8",
       "Preamp: -3 dB\nGraphicEQ: 20 \xff"
       "0",
       "Line 2, position 15: not text (byte ff): is it a GraphicEQ file?"},
  };
  for (const auto& c : cases) {
    const GraphicEqRead read = readGraphicEq(c.text);
    EXPECT_FALSE(read.ok) << c.what;
    EXPECT_EQ(graphicEqErrorText(read.error), c.error) << c.what;
  }
}

TEST(GraphicEq, NoGainsFromASumThatIsNotFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const band::TargetCurve flat{{{20, 3}}};
  for (const band::TargetCurve& wrong :
       {band::TargetCurve{{{20, 1e308}, {20000, 1e308}}}, band::TargetCurve{{{20, nan}}}}) {
    EXPECT_EQ(gainsOf({wrong, flat, {}}), std::nullopt);
    EXPECT_EQ(gainsOf({flat, wrong, {}}), std::nullopt);
  }
}

// A file as large as the import takes, of one-point curves each at a
// frequency of its own, preamps among them: every curve and preamp counts,
// on the channels named when it was read.
TEST(GraphicEq, AddsUpTheCurvesOfALargeFile) {
  QByteArray text = "GraphicEQ: 1000 0; 4000 12\n";
  int point = 0;
  const auto flatLines = [&](int count, const char* db) {
    for (int i = 0; i < count; ++i)
      text += "GraphicEQ: " + QByteArray::number(20.1 + 0.4 * point++, 'f', 1) + " " + db + "\n";
  };
  flatLines(8000, "0.0001");
  text += "Preamp: -0.3 dB\n";
  flatLines(8000, "0.0001");
  text += "Preamp: -0.3 dB\nChannel: R\n";
  flatLines(20000, "-0.0002");
  ASSERT_LT(text.size(), 1024 * 1024);

  const GraphicEqRead read = readGraphicEq(text);
  ASSERT_TRUE(read.ok) << graphicEqErrorText(read.error).toStdString();
  // Left: the shape + 16000 x 0.0001 - 0.6 = +1 dB; right 4 dB lower.
  const band::TargetCurve shape{{{1000, 0}, {4000, 12}}};
  EXPECT_EQ(read.target.left.points.size(), 16002u);
  EXPECT_EQ(read.target.right.points.size(), 36002u);
  for (double hz : {20.0, 1000.0, 2000.0, 4000.0, 12000.0, 20000.0}) {
    EXPECT_NEAR(read.target.left.at(hz), shape.at(hz) + 1, 1e-6) << hz;
    EXPECT_NEAR(read.target.right.at(hz), shape.at(hz) - 3, 1e-6) << hz;
  }
  const SettingsGains gains = gainsOf(read.target).value();
  EXPECT_EQ(channelOf(gains, Channel::Left), startingWith({1, 2, 6, 9, 12, 13}, 13));
  EXPECT_EQ(channelOf(gains, Channel::Right), startingWith({-3, -2, 2, 5, 8, 9}, 9));
}

TEST(GraphicEq, ReadsTextWithAByteOrderMark) {
  const QString text = QStringLiteral("GraphicEQ: 20 4; 20000 4\r\n");
  QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
  for (const QByteArray& bytes :
       {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), QByteArray(utf16(text))}) {
    const GraphicEqRead read = readGraphicEq(bytes);
    ASSERT_TRUE(read.ok) << graphicEqErrorText(read.error).toStdString();
    EXPECT_EQ(channelOf(gainsOf(read.target).value(), Channel::Left), all(4));
  }
}

SettingsGains settingsOf(const Sixteen& right, const Sixteen& left) {
  SettingsGains gains{};
  std::copy(right.begin(), right.end(), gains.begin());
  std::copy(left.begin(), left.end(), gains.begin() + band::kBandsPerChannel);
  return gains;
}

TEST(GraphicEq, ExportsBothEndsOfEveryBandPerChannel) {
  const SettingsGains gains =
      settingsOf(startingWith({-21, -20, 3}, 0), startingWith({12, -5, 0}, 1));
  const QList<QByteArray> lines = graphicEqText(gains).split('\n');
  ASSERT_EQ(lines.size(), 7);  // comment, preamp, two channels of two lines, nothing after
  EXPECT_TRUE(lines[0].startsWith("# ")) << lines[0].constData();
  EXPECT_EQ(lines[1], "Preamp: -12 dB\r");
  EXPECT_EQ(lines[2], "Channel: L\r");
  EXPECT_TRUE(
      lines[3].startsWith("GraphicEQ: 1 12; 750 12; 751 -5; 1500 -5; 1501 0; 2250 0; "
                          "2251 1; 3000 1; "))
      << lines[3].constData();
  EXPECT_TRUE(lines[3].endsWith("; 11251 1; 12000 1\r"));
  EXPECT_EQ(lines[4], "Channel: R\r");
  // Mute as a level far below anything a band can play.
  EXPECT_TRUE(lines[5].startsWith("GraphicEQ: 1 -120; 750 -120; 751 -20; 1500 -20; 1501 3; "))
      << lines[5].constData();
  EXPECT_EQ(lines[6], "");

  // Nothing above 0 dB: no preamp.
  EXPECT_FALSE(graphicEqText(settingsOf(all(0), all(-4))).contains("Preamp"));
}

TEST(GraphicEq, ExportThenImportGivesTheGainsBack) {
  const struct {
    const char* what;
    Sixteen right, left;
    int preamp;
    Sixteen rightBack, leftBack;
  } cases[] = {
      {"no band above 0 dB", startingWith({-20, 0, -7, -1}, -3), startingWith({0, -19, -20}, -12),
       0, startingWith({-20, 0, -7, -1}, -3), startingWith({0, -19, -20}, -12)},
      // Every band moves down by the preamp that brings the loudest to 0 dB.
      {"with a preamp", startingWith({9, -5, 0, 2}, 4), startingWith({-6, 1, 3}, 0), -9,
       startingWith({0, -14, -9, -7}, -5), startingWith({-15, -8, -6}, -9)},
      // The whole range next to each other, and Mute, which comes back as the
      // lowest level: an import never mutes.
      {"extremes", startingWith({60, -20, 60, -21, 5}, 0), startingWith({-21, 0}, 0), -60,
       startingWith({0, -20, 0, -20, -20}, -20), startingWith({-20}, -20)},
  };
  for (const auto& c : cases) {
    const QByteArray text = graphicEqText(settingsOf(c.right, c.left));
    EXPECT_EQ(text.contains("Preamp"), c.preamp != 0) << c.what;
    const GraphicEqRead read = readGraphicEq(text);
    ASSERT_TRUE(read.ok) << c.what;
    const SettingsGains back = gainsOf(read.target).value();
    EXPECT_EQ(channelOf(back, Channel::Right), c.rightBack) << c.what;
    EXPECT_EQ(channelOf(back, Channel::Left), c.leftBack) << c.what;
  }
}

}  // namespace
