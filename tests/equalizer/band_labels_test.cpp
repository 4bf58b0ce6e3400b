#include "equalizer/band_labels.h"

#include <gtest/gtest.h>

namespace {

// The designed layout: both panels at top 65, 185 high; slider k at
// 12 + 23 (k - 1) inside its panel.
ChannelPlacement designed(int panelLeft, int position) {
  ChannelPlacement channel{QRect(panelLeft, 65, 385, 185), {}, {}};
  for (int k = 1; k <= 16; ++k) channel.sliderLefts[k - 1] = 12 + 23 * (k - 1);
  channel.positions.fill(position);
  return channel;
}

TEST(BandLabels, SixtyFourTextsAtTheDesignedPlaces) {
  const auto labels = bandLabels(24000, designed(8, 0), designed(399, 0));
  ASSERT_EQ(labels.size(), 64u);
  for (int k = 1; k <= 16; ++k) {
    const BandLabel* band = &labels[4 * (k - 1)];
    const int leftX = 22 + 23 * (k - 1);
    const int rightX = 413 + 23 * (k - 1);
    EXPECT_EQ(band[0].origin, QPoint(leftX, 60)) << k;
    EXPECT_EQ(band[1].origin, QPoint(leftX, 275)) << k;
    EXPECT_EQ(band[2].origin, QPoint(rightX, 60)) << k;
    EXPECT_EQ(band[3].origin, QPoint(rightX, 275)) << k;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(band[i].colour, QColor(0, 0, 255)) << k;
    for (int i = 2; i < 4; ++i) EXPECT_EQ(band[i].colour, QColor(255, 0, 0)) << k;
    const QString frequency = QString::number(750 * k) + (k == 16 ? " Hz" : "");
    EXPECT_EQ(band[0].text, frequency);
    EXPECT_EQ(band[2].text, frequency);
  }
}

TEST(BandLabels, GainTextsFollowTheirOwnSliders) {
  ChannelPlacement left = designed(8, 0);
  ChannelPlacement right = designed(399, 0);
  left.positions[0] = 21;
  left.positions[1] = 20;
  right.positions[2] = -60;
  // A moved panel or slider moves its texts: places are never taken as fixed.
  right.panel.moveTo(420, 80);
  right.sliderLefts[15] = 300;
  const auto labels = bandLabels(24000, left, right);
  EXPECT_EQ(labels[1].text, "Mute   ");
  EXPECT_EQ(labels[5].text, "-20   ");
  EXPECT_EQ(labels[4 * 2 + 3].text, "60   ");
  EXPECT_EQ(labels[4 * 2 + 1].text, "0   ");
  EXPECT_EQ(labels[4 * 15 + 2].origin, QPoint(722, 75));
  EXPECT_EQ(labels[4 * 15 + 3].origin, QPoint(722, 290));
}

// The gain texts' feet stand 25 px below the panels (row 275); above the
// panels' bottom edge (row 250) the panels hide them.
TEST(BandLabels, GainStripRunsFromThePanelsDownToTheTextsFoot) {
  EXPECT_EQ(gainLabelStrip(QRect(8, 65, 385, 185), QRect(399, 65, 385, 185), 792),
            QRect(0, 250, 792, 27));
}

}  // namespace
