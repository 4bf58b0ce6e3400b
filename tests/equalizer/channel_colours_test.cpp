/*
 * Checks that the left and right channel colours stay readable on whatever face colour the window
 * has. Light faces must get plain blue and red, dark ones lighter shades that reach kTextContrast
 * and still look blue and red.
 */
#include "equalizer/channel_colours.h"

#include <gtest/gtest.h>

TEST(ChannelColours, LightFacesKeepTheDesignedBlueAndRed) {
  for (const QColor& face : {QColor(239, 239, 239), QColor(255, 255, 255), QColor(212, 208, 200),
                             QColor(160, 160, 160)}) {
    const ChannelColours colours = channelColours(face);
    EXPECT_EQ(colours.left, QColor(0, 0, 255)) << face.name().toStdString();
    EXPECT_EQ(colours.right, QColor(255, 0, 0)) << face.name().toStdString();
  }
}

TEST(ChannelColours, DarkFacesGetLighterColoursThatStandOut) {
  for (const QColor& face : {QColor(53, 53, 53), QColor(0, 0, 0), QColor(30, 30, 46),
                             QColor(100, 100, 100), QColor(42, 42, 90)}) {
    const ChannelColours colours = channelColours(face);
    EXPECT_GE(contrastRatio(colours.left, face), kTextContrast) << face.name().toStdString();
    EXPECT_GE(contrastRatio(colours.right, face), kTextContrast) << face.name().toStdString();
    // Contrast alone would accept white for both channels, so the hue is checked too.
    EXPECT_GT(colours.left.blue(), colours.left.red()) << face.name().toStdString();
    EXPECT_GT(colours.right.red(), colours.right.blue()) << face.name().toStdString();
  }
}

TEST(ChannelColours, ContrastRatioMatchesTheGuidelinesFigures) {
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
  // The luminances are about 0.0722 and 0.0356; with 0.05 added to each, 0.1222 / 0.0856 = 1.43.
  // Plain blue hardly shows on such a face.
  EXPECT_NEAR(contrastRatio(QColor(0, 0, 255), QColor(53, 53, 53)), 1.43, 0.01);
}
