/*
 * Renders a response to SVG or PNG bytes in memory, using the same paintResponse call for both
 * formats; empty bytes report a failure.
 */
#include "response/response_export.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "response/response_painter.h"
#include "response/response_text.h"

namespace response {

ImageFormat imageFormatFor(const QString& path) {
  // Any other ending, or none at all, means PNG.
  return path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) ? ImageFormat::Svg
                                                                    : ImageFormat::Png;
}

QByteArray imageBytes(const FrequencyResponse& response, const QSize& size, const QFont& font,
                      ImageFormat format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QRectF bounds(QPointF(0, 0), size);
  if (format == ImageFormat::Svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(bounds);
    generator.setTitle(QStringLiteral("Frequency Response"));
    generator.setDescription(plotDescription(response));
    QPainter painter;
    if (!painter.begin(&generator)) return {};
    paintResponse(painter, response, bounds, font);
    // The generator writes its document to the buffer when painting ends, so this must precede the
    // return.
    painter.end();
    return bytes;
  }
  // The pixels start out undefined, so the image relies on paintResponse covering all of the
  // bounds.
  QImage image(size, QImage::Format_RGB32);
  {
    // The inner scope ends painting before the image is saved.
    QPainter painter(&image);
    paintResponse(painter, response, bounds, font);
  }
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

}  // namespace response
