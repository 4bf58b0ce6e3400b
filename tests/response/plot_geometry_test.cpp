#include "response/plot_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/response/asked_response.h"
#include "tests/support/qstring_printer.h"

namespace {

using response::DbAxis;
using response::PlotMapping;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PlotGeometry, LevelAxisFollowsTheData) {
  const struct {
    std::vector<double> levels;
    double top, lowest, step;
  } cases[] = {
      {{}, 4, -4, 1},                   // nothing to range: 6 dB around 0
      {{0, 0, 0}, 4, -4, 1},            // all sliders at 0 dB
      {{0, 12, 7.9}, 14, -2, 2},        // one band lifted by 12 dB
      {{-20, 60}, 70, -30, 10},         // the sliders' whole range
      {{-40, 60}, 80, -60, 20},         // down to the lowest ranged level
      {{-kInf, -150, 0, 6}, 7, -1, 1},  // muted bands are left to the floor
      {{kNaN, 3}, 7, -1, 1},            // a point without a level is left out
      {{-3.5, -2}, 1, -6, 1},           // a narrow range is widened around its middle
  };
  for (const auto& c : cases) {
    const DbAxis axis = response::dbAxis(c.levels);
    EXPECT_EQ(axis.top, c.top) << c.levels.size() << " levels from " << c.levels.front();
    EXPECT_EQ(axis.lowest, c.lowest);
    EXPECT_EQ(axis.step, c.step);
    EXPECT_EQ(axis.floor(), c.lowest - c.step);
  }
}

// 0..12000 Hz across 600 pixels from x 100; +10 dB at y 50, the lowest tick
// -10 dB at y 290, the break below it, Mute at y 350.
const PlotMapping kMapping(QRectF(100, 50, 600, 300), 12000, DbAxis{10, -10, 5});

TEST(PlotGeometry, MapsFrequenciesAndLevelsToPixels) {
  const struct { double hz, x; } columns[] = {{0, 100}, {375, 118.75}, {6000, 400}, {12000, 700}};
  for (const auto& c : columns) EXPECT_DOUBLE_EQ(kMapping.x(c.hz), c.x) << c.hz;
  const struct {
    double db, y;
  } rows[] = {{10, 50},    {0, 170},    {-10, 290},   // to scale down to the lowest tick
              {-21, 296},  {-65, 320},  {-120, 350},  // in the break, in proportion
              {-180, 350}, {-kInf, 350}};             // silence on the floor
  for (const auto& r : rows) EXPECT_DOUBLE_EQ(kMapping.y(r.db), r.y) << r.db;
  EXPECT_TRUE(std::isnan(kMapping.y(kNaN)));
  EXPECT_DOUBLE_EQ(kMapping.breakAt(), 320);
}

TEST(PlotGeometry, FrequencyUnderAColumnStaysOnTheAxis) {
  const struct { double x, hz; } cases[] = {{400, 6000}, {118.75, 375}, {0, 0}, {1000, 12000}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(kMapping.hzAt(c.x), c.hz) << c.x;
}

TEST(PlotGeometry, TicksAtTheBandEdgesAndEveryStepDownToMute) {
  const auto frequencies = response::frequencyTicks(kMapping, 24000);
  ASSERT_EQ(frequencies.size(), 16u);
  EXPECT_EQ(frequencies[0].text, "750");
  EXPECT_DOUBLE_EQ(frequencies[0].at, 137.5);
  EXPECT_EQ(frequencies[15].text, "12000 Hz");
  EXPECT_DOUBLE_EQ(frequencies[15].at, 700);

  const auto levels = response::levelTicks(kMapping);
  std::vector<QString> texts;
  for (const auto& tick : levels) texts.push_back(tick.text);
  EXPECT_EQ(texts, (std::vector<QString>{"-10", "-5", "0", "5", "10", "Mute"}));
  EXPECT_DOUBLE_EQ(levels.front().at, 290);
  EXPECT_DOUBLE_EQ(levels[4].at, 50);
  EXPECT_DOUBLE_EQ(levels.back().at, 350);
}

TEST(PlotGeometry, AskedGainsAreFlatAcrossEachBand) {
  const response::FrequencyResponse r =
      askedResponse({{band::Channel::Right, 3, -10}, {band::Channel::Right, 16, 21}});
  const QPolygonF steps = response::askedSteps(kMapping, r, band::Channel::Right);
  ASSERT_EQ(steps.size(), 32);
  EXPECT_EQ(steps[0], QPointF(100, 170));
  EXPECT_EQ(steps[4], QPointF(137.5 + 37.5, 50));  // band 3 from 1500 Hz at +10 dB
  EXPECT_EQ(steps[5], QPointF(212.5, 50));         // to 2250 Hz
  EXPECT_EQ(steps[6], QPointF(212.5, 170));
  EXPECT_EQ(steps[31], QPointF(700, 350));  // band 16 muted: on the floor
  const QPolygonF left = response::askedSteps(kMapping, r, band::Channel::Left);
  for (const QPointF& point : left) EXPECT_EQ(point.y(), 170);
}

TEST(PlotGeometry, MeasuredLineLeavesOutPointsWithoutALevel) {
  response::FrequencyResponse r = askedResponse({});
  r.measured = {{375, 0, 10}, {750, kNaN, -kInf}, {1125, -10, 0}};
  const QPolygonF left = response::measuredLine(kMapping, r, band::Channel::Left);
  EXPECT_EQ(left, (QPolygonF{QPointF(118.75, 170), QPointF(156.25, 290)}));
  const QPolygonF right = response::measuredLine(kMapping, r, band::Channel::Right);
  EXPECT_EQ(right, (QPolygonF{QPointF(118.75, 50), QPointF(137.5, 350), QPointF(156.25, 170)}));
}

// The same area on the logarithmic scale: 20 Hz at x 100, 12000 Hz at 700,
// their geometric mean (489.9 Hz) in the middle.
const PlotMapping kLogMapping(QRectF(100, 50, 600, 300), 12000, DbAxis{10, -10, 5},
                              response::FrequencyScale::Logarithmic);

TEST(PlotGeometry, LogarithmicAxisFrom20Hz) {
  const struct {
    double hz, x;
  } columns[] = {{0, 100}, {10, 100}, {20, 100}, {std::sqrt(20.0 * 12000), 400}, {12000, 700}};
  for (const auto& c : columns) {
    EXPECT_NEAR(kLogMapping.x(c.hz), c.x, 1e-9) << c.hz;
    if (c.hz >= 20) {
      EXPECT_NEAR(kLogMapping.hzAt(c.x), c.hz, 1e-9) << c.x;
    }
  }
  std::vector<QString> texts;
  for (const auto& tick : response::frequencyTicks(kLogMapping, 24000)) texts.push_back(tick.text);
  EXPECT_EQ(texts, (std::vector<QString>{"20", "50", "100", "200", "500", "1000", "2000", "5000",
                                         "10000 Hz"}));
  EXPECT_NEAR(response::frequencyTicks(kLogMapping, 24000)[5].at, kLogMapping.x(1000), 1e-9);
}

TEST(PlotGeometry, StepsAndPointsWhereTheyBelongOnTheLogarithmicAxis) {
  response::FrequencyResponse r = askedResponse({{band::Channel::Right, 2, -10}});
  r.measured = {{375, 0, 10}, {12000, 0, 0}};
  const QPolygonF steps = response::askedSteps(kLogMapping, r, band::Channel::Right);
  ASSERT_EQ(steps.size(), 32);
  EXPECT_EQ(steps[0], QPointF(100, 170));  // band 1 from the axis' start
  EXPECT_NEAR(steps[1].x(), kLogMapping.x(750), 1e-9);
  EXPECT_NEAR(steps[2].x(), kLogMapping.x(750), 1e-9);  // band 2 at +10 dB
  EXPECT_EQ(steps[2].y(), 50);
  EXPECT_NEAR(steps[3].x(), kLogMapping.x(1500), 1e-9);
  const QPolygonF right = response::measuredLine(kLogMapping, r, band::Channel::Right);
  EXPECT_NEAR(right[0].x(), 100 + 600 * std::log(375.0 / 20) / std::log(600.0), 1e-9);
  EXPECT_EQ(right[1].x(), 700);
}

TEST(PlotGeometry, TargetLineFollowsTheCurveAcrossThePlot) {
  response::FrequencyResponse r = askedResponse({});
  EXPECT_TRUE(response::targetLine(kLogMapping, r, band::Channel::Left).isEmpty());
  r.target = response::Target{band::TargetCurve{{{100, -10}, {1000, 10}}}, {}, {}};
  const QPolygonF line = response::targetLine(kLogMapping, r, band::Channel::Left);
  ASSERT_EQ(line.size(), 601);  // a point a column, both edges included
  EXPECT_EQ(line.front(), QPointF(100, 290));
  EXPECT_EQ(line.back(), QPointF(700, 50));
  // Half way between 100 Hz and 1 kHz on the log axis: 0 dB.
  const double middle = kLogMapping.x(std::sqrt(100.0 * 1000));
  const auto near = std::min_element(line.begin(), line.end(), [middle](QPointF a, QPointF b) {
    return std::abs(a.x() - middle) < std::abs(b.x() - middle);
  });
  EXPECT_NEAR(near->y(), 170, 1.5);
  for (const QPointF& point : response::targetLine(kLogMapping, r, band::Channel::Right))
    EXPECT_EQ(point.y(), 170);  // a channel the file left alone: flat at 0 dB
}

}  // namespace
