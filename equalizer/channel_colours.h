#pragma once

#include <QColor>

// The channels' colours: the left channel blue, the right channel red, on
// the band labels, the "dB Gain" captions, the status line and the response
// plot. On a light face they are pure blue and red, as designed. On a dark
// face pure blue is hardly readable (about 2:1 on a dark grey), so the
// colours are lightened, each just enough to stand out from the face as
// much as text must (4.5:1), with a margin: the small turned glyphs are
// drawn with soft edges, and even their strongest pixels fall a little short
// of the pen's colour.

inline const QColor kLeftChannelColour{0, 0, 255};
inline const QColor kRightChannelColour{255, 0, 0};

inline constexpr double kTextContrast = 4.5;
inline constexpr double kChannelColourContrast = 5.0;

struct ChannelColours {
  QColor left = kLeftChannelColour;
  QColor right = kRightChannelColour;
};

// The contrast ratio of two colours as the accessibility guidelines define
// it: (L1 + 0.05) / (L2 + 0.05) of their relative luminances, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// A face is dark when black text on it would stand out less than white.
bool isDarkFace(const QColor& face);

// `colour` on a light face; on a dark one `colour` mixed with white, the
// least that reaches `minimumContrast` against `face`.
QColor readableOn(const QColor& face, const QColor& colour, double minimumContrast);

ChannelColours channelColours(const QColor& face);
