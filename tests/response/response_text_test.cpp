/*
 * Checks the texts in which a frequency response is told: CSV, table cells, the pointer's read-out
 * and the plot's description. The first three are made from the rows of responseRows, one per
 * measured frequency, while the description takes the response itself. The tests share one sample,
 * to which an imported target can be added.
 */
#include "response/response_text.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/response/asked_response.h"
#include "tests/support/qstring_printer.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Right band 3 at +12 dB, left band 1 muted; three measured frequencies with
// a silent, a missing and an ordinary level among them.
response::FrequencyResponse sample() {
  response::FrequencyResponse r =
      askedResponse({{band::Channel::Right, 3, -12}, {band::Channel::Left, 1, 21}});
  // The fields are frequency, left, right. Minus infinity is Mute, NaN is no level, and 0.004 must
  // round to 0.00.
  r.measured = {{375, -kInf, 0}, {1875, 0.004, 12}, {12000, kNaN, -6.0206}};
  return r;
}

// 375 Hz lies in band 1, so the left's mute empties its asked field too. The missing level at
// 12000 Hz is also an empty field, so the CSV does not tell it from Mute.
TEST(ResponseText, CsvHasAHeaderAndOneRowPerFrequencyWithMuteEmpty) {
  EXPECT_EQ(response::responseCsv(response::responseRows(sample())),
            QByteArray("Hz,Left measured dB,Right measured dB,Left asked dB,Right asked dB\r\n"
                       "375,,0.00,,0\r\n"
                       "1875,0.00,12.00,0,12\r\n"
                       "12000,,-6.02,0,0\r\n"));
  EXPECT_EQ(response::responseCsv({}),
            QByteArray("Hz,Left measured dB,Right measured dB,Left asked dB,Right asked dB\r\n"));
}

TEST(ResponseText, TableShowsMuteWhereTheCsvLeavesTheFieldEmpty) {
  const auto rows = response::responseRows(sample());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(response::tableCells(rows[0]), (QStringList{"375", "Mute", "0.00", "Mute", "0"}));
  EXPECT_EQ(response::tableCells(rows[1]), (QStringList{"1875", "0.00", "12.00", "0", "12"}));
  EXPECT_EQ(response::tableCells(rows[2]), (QStringList{"12000", "", "-6.02", "0", "0"}));
}

// 1700 Hz is 175 Hz from 1875 but 1325 Hz from 375, so the row at 1875 is read. Without rows the
// text is empty.
TEST(ResponseText, PointerReadsTheNearestMeasuredFrequency) {
  const auto rows = response::responseRows(sample());
  EXPECT_EQ(response::pointerReadout(rows, 1700),
            "1875 Hz\nLeft: measured 0.00 dB, asked 0 dB\n"
            "Right: measured 12.00 dB, asked 12 dB");
  EXPECT_EQ(response::pointerReadout(rows, 0),
            "375 Hz\nLeft: measured Mute, asked Mute\nRight: measured 0.00 dB, asked 0 dB");
  EXPECT_EQ(response::pointerReadout(rows, 11000),
            "12000 Hz\nLeft: measured none, asked 0 dB\n"
            "Right: measured -6.02 dB, asked 0 dB");
  EXPECT_EQ(response::pointerReadout({}, 1000), "");
}

// Mute and missing levels stay out of the range, which leaves the left only 0.004 dB: 0.00 to
// 0.00. The full stop straight after "dB" shows that the right has no Mute note.
TEST(ResponseText, DescriptionTellsTheRangeOfEachCurve) {
  const QString text = response::plotDescription(sample());
  EXPECT_TRUE(text.contains("375 to 12000 Hz, 3 measured points per channel"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Right measured: -6.02 to 12.00 dB.")) << text.toStdString();
  EXPECT_TRUE(text.contains("Left measured: 0.00 to 0.00 dB, Mute in places."))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Right asked: 0.00 to 12.00 dB.")) << text.toStdString();
  response::FrequencyResponse none = sample();
  none.measured.clear();
  EXPECT_EQ(response::plotDescription(none), "The DSP gave no transfer function.");
}

// The sample with an imported target: left 3 dB flat, right rising from 0 dB
// at 1 kHz to 12 dB at 4 kHz (6 dB at 2 kHz, on the log axis).
response::FrequencyResponse withTarget() {
  response::FrequencyResponse r = sample();
  // A curve of one point is flat. The fit text ends without a full stop, which the description
  // adds.
  r.target =
      response::Target{band::TargetCurve{{{20, 3}}}, band::TargetCurve{{{1000, 0}, {4000, 12}}},
                       "Target fit 20 to 12000 Hz: left RMS 0.1 dB"};
  return r;
}

// The right target at 1875 Hz is 12 * log(1.875) / log(4) = 5.44 dB. Beyond its points the curve
// holds its end levels: 0.00 at 375 Hz, 12.00 at 12000 Hz.
TEST(ResponseText, TargetHasColumnsOfItsOwn) {
  const auto rows = response::responseRows(withTarget());
  EXPECT_EQ(response::responseCsv(rows),
            QByteArray("Hz,Left measured dB,Right measured dB,Left asked dB,Right asked dB,"
                       "Left target dB,Right target dB\r\n"
                       "375,,0.00,,0,3.00,0.00\r\n"
                       "1875,0.00,12.00,0,12,3.00,5.44\r\n"
                       "12000,,-6.02,0,0,3.00,12.00\r\n"));
  EXPECT_EQ(response::tableCells(rows[1]),
            (QStringList{"1875", "0.00", "12.00", "0", "12", "3.00", "5.44"}));
  // The target too is read at the row's 1875 Hz: 5.44 dB, not the 4.59 dB the curve has at 1700
  // Hz.
  EXPECT_EQ(response::pointerReadout(rows, 1700),
            "1875 Hz\nLeft: measured 0.00 dB, asked 0 dB, target 3.00 dB\n"
            "Right: measured 12.00 dB, asked 12 dB, target 5.44 dB");
  EXPECT_EQ(response::columnCaptions(true).size(), 7);
  const QString text = response::plotDescription(withTarget());
  EXPECT_TRUE(
      text.contains("Left target: 3.00 to 3.00 dB. Right target: 0.00 to 12.00 dB. "
                    "Target fit 20 to 12000 Hz: left RMS 0.1 dB."))
      << text.toStdString();
}

TEST(ResponseText, DescriptionSaysWhenTheAxisIsLogarithmic) {
  response::FrequencyResponse r = sample();
  EXPECT_FALSE(response::plotDescription(r).contains("logarithmic"));
  r.scale = response::FrequencyScale::Logarithmic;
  EXPECT_TRUE(
      response::plotDescription(r).contains("The frequency axis is logarithmic, from 20 Hz."));
}

}  // namespace
