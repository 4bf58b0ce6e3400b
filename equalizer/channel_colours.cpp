/*
 * Fits the channel colours to the face behind them: each base colour is lightened step by step
 * until its contrast, computed from linearised sRGB luminances, suffices.
 */
#include "equalizer/channel_colours.h"

#include <algorithm>
#include <cmath>

namespace {

double linearComponent(double srgb) {
  return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& colour) {
  return 0.2126 * linearComponent(colour.redF()) + 0.7152 * linearComponent(colour.greenF()) +
         0.0722 * linearComponent(colour.blueF());
}

QColor mixedWithWhite(const QColor& colour, int whiteIn255) {
  const auto mix = [whiteIn255](int component) {
    // Integer division rounds down; a component of 0 with 128 parts white becomes 128, and 255
    // stays 255.
    return component + (255 - component) * whiteIn255 / 255;
  };
  return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDarkFace(const QColor& face) {
  return contrastRatio(face, Qt::white) > contrastRatio(face, Qt::black);
}

QColor readableOn(const QColor& face, const QColor& colour, double minimumContrast) {
  if (!isDarkFace(face)) return colour;
  // Rising from 0, the first hit is the least white, and a colour that already suffices returns
  // unchanged.
  for (int white = 0; white < 255; ++white) {
    const QColor candidate = mixedWithWhite(colour, white);
    if (contrastRatio(candidate, face) >= minimumContrast) return candidate;
  }
  // White may itself miss the minimum: on a face barely dark enough to count it reaches only about
  // 4.6:1.
  return Qt::white;
}

ChannelColours channelColours(const QColor& face) {
  return {readableOn(face, kLeftChannelColour, kChannelColourContrast),
          readableOn(face, kRightChannelColour, kChannelColourContrast)};
}
