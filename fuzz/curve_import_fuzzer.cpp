// Any bytes as a curve file to import: GraphicEQ lines, parametric filters,
// preamps and channels in any mix. What the reader takes gives curves of
// finite levels at rising frequencies, gains on the sliders' range (or none,
// said so) and a report without a control character but its line ends;
// what it refuses has a reason and a place within the file. Every filter
// line it reads as a filter lies below half the rate, has a Q of the range
// and a finite level everywhere.
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "equalizer/band_model.h"
#include "fuzz/fuzz_check.h"
#include "settings/curve_import.h"
#include "settings/graphic_eq.h"
#include "settings/parametric_eq.h"

namespace {

void checkCurve(const band::TargetCurve& curve) {
  double last = 0;
  for (const band::CurvePoint& point : curve.points) {
    ZV_FUZZ_CHECK(point.hz > last && std::isfinite(point.hz));
    ZV_FUZZ_CHECK(std::isfinite(point.db));
    last = point.hz;
  }
}

void checkFilterLines(const QString& text) {
  for (const QString& line : text.split(QChar('\n'))) {
    const qsizetype colon = line.indexOf(QChar(':'));
    if (colon < 0 || !line.trimmed().startsWith(QStringLiteral("Filter"), Qt::CaseInsensitive))
      continue;
    const FilterLineRead read = readFilterLine(line, static_cast<int>(colon) + 1, kLargestLevelDb);
    if (read.outcome == FilterLineRead::Outcome::kError) {
      ZV_FUZZ_CHECK(!read.what.isEmpty());
      ZV_FUZZ_CHECK(read.position >= 1 && read.position <= line.size() + 4);
    }
    if (read.outcome != FilterLineRead::Outcome::kFilter) continue;
    const ParametricFilter& f = read.filter;
    ZV_FUZZ_CHECK(f.hz > 0 && f.hz < kHighestFilterHz);
    ZV_FUZZ_CHECK(f.q >= kLowestFilterQ && f.q <= kHighestFilterQ);
    ZV_FUZZ_CHECK(std::abs(f.gainDb) <= kLargestLevelDb);
    for (double hz : {0.0, 1.0, 20.0, f.hz, 1000.0, 12000.0, 24000.0}) {
      const double db = filterLevelDb(f, hz, kLargestLevelDb);
      ZV_FUZZ_CHECK(std::isfinite(db) && std::abs(db) <= kLargestLevelDb);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(data, static_cast<qsizetype>(size));
  const GraphicEqRead read = readGraphicEq(bytes);
  if (!read.ok) {
    ZV_FUZZ_CHECK(!read.error.what.isEmpty());
    ZV_FUZZ_CHECK(read.error.line >= 0 && read.error.line <= bytes.count('\n') + 1);
    return 0;
  }
  checkFilterLines(QString::fromUtf8(bytes));
  checkCurve(read.target.left);
  checkCurve(read.target.right);
  for (const UnreadFilter& unread : read.target.unread)
    ZV_FUZZ_CHECK(unread.line >= 1 && !unread.type.isEmpty());

  const std::optional<GraphicEqImport> imported = importOf(read.target);
  if (!imported) return 0;
  for (int gain : imported->gains)
    ZV_FUZZ_CHECK(gain >= band::kLowestGainDb && gain <= band::kHighestGainDb);
  for (const band::CurveFit& fit : {imported->leftFit, imported->rightFit})
    ZV_FUZZ_CHECK(std::isfinite(fit.rmsDb) && std::isfinite(fit.largestDb));
  const QString report = fitReportText(*imported);
  for (QChar c : report)
    ZV_FUZZ_CHECK(c == QChar('\r') ||
                  (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format));
  return 0;
}
