#pragma once

#include <QByteArray>
#include <QFont>
#include <QSize>
#include <QString>

#include "response/frequency_response.h"

// The plot as image files.
namespace response {

enum class ImageFormat { Png, Svg };

// The image formats this build writes, as a file dialog's filter: PNG, and
// SVG where Qt's SVG module was built.
QString imageFileFilter();

// SVG for a name ending in ".svg" (any case) where SVG is written, PNG for
// every other.
ImageFormat imageFormatFor(const QString& path);

// The encoded picture, `size` pixels, painted as on the screen; empty when
// it cannot be encoded.
QByteArray imageBytes(const FrequencyResponse& response, const QSize& size, const QFont& font,
                      ImageFormat format);

}  // namespace response
