/*
 * Renders the plot into memory as SVG or PNG; both go through paintResponse, and only the paint
 * device differs.
 */
#include "response/response_export.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#ifdef ZV_HAVE_SVG
#include <QSvgGenerator>
#endif

#include "response/response_painter.h"
#include "response/response_text.h"

namespace response {

QString imageFileFilter() {
#ifdef ZV_HAVE_SVG
  return QStringLiteral("*.png *.svg");
#else
  return QStringLiteral("*.png");
#endif
}

ImageFormat imageFormatFor(const QString& path) {
#ifdef ZV_HAVE_SVG
  // Only the ending counts: a.SVG gives Svg, while a.svg.png and a bare name give Png.
  return path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) ? ImageFormat::Svg
                                                                    : ImageFormat::Png;
#else
  Q_UNUSED(path);
  return ImageFormat::Png;
#endif
}

QByteArray imageBytes(const FrequencyResponse& response, const QSize& size, const QFont& font,
                      ImageFormat format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QRectF bounds(QPointF(0, 0), size);
#ifdef ZV_HAVE_SVG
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
    // The generator completes the document when painting ends, so bytes is whole only after this.
    painter.end();
    return bytes;
  }
#else
  // Without the SVG module the request gives empty bytes, not PNG data.
  if (format == ImageFormat::Svg) return {};
#endif
  QImage image(size, QImage::Format_RGB32);
  {
    // The image starts uninitialised; paintResponse fills the whole bounds first. The block ends
    // the painter before the image is saved.
    QPainter painter(&image);
    paintResponse(painter, response, bounds, font);
  }
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

}  // namespace response
