/*
 * Turns a frequency response into text for a table, a CSV file, a pointer read-out and a spoken
 * description. responseRows joins the measured points with the asked and target levels at the same
 * frequencies, and the other functions format those rows. Levels share one convention: NaN and
 * +infinity become an empty text, while -infinity becomes whatever text the caller passes for
 * silence. The table and the read-out pass Mute there, the CSV file an empty text.
 */
#include "response/response_text.h"

#include <algorithm>
#include <cmath>

#include "dsp/fixed_text.h"

namespace response {

namespace {

const QString kMute = QStringLiteral("Mute");

// A pointer to member picks the column, so one loop serves measured, asked and target levels.
// Finite levels alone enter the range; -infinity is merely remembered. Levels of -3, -infinity and
// 2.5 give "-3.00 to 2.50 dB, Mute in places", -infinity alone gives "Mute", and nothing but NaN
// gives "no level".
QString levelRange(const std::vector<ResponseRow>& rows, double ResponseRow::*level) {
  double low = 0;
  double high = 0;
  bool any = false;
  bool silent = false;
  for (const ResponseRow& row : rows) {
    const double db = row.*level;
    if (std::isinf(db) && db < 0) silent = true;
    if (!std::isfinite(db)) continue;
    // The first finite level replaces the starting 0, which would otherwise show up as a bound
    // when all levels lie on one side of it.
    low = any ? std::min(low, db) : db;
    high = any ? std::max(high, db) : db;
    any = true;
  }
  if (!any) return silent ? kMute : QStringLiteral("no level");
  QString text =
      QStringLiteral("%1 to %2 dB").arg(measuredText(low, kMute), measuredText(high, kMute));
  if (silent) text += QStringLiteral(", Mute in places");
  return text;
}

}  // namespace

// hasTarget comes from the response as a whole, so it is the same in every row; responseCsv relies
// on that when it looks at the first row alone.
std::vector<ResponseRow> responseRows(const FrequencyResponse& response) {
  std::vector<ResponseRow> rows;
  for (const MeasuredPoint& point : response.measured) {
    rows.push_back({point.hz, point.leftDb, point.rightDb,
                    askedAt(response, band::Channel::Left, point.hz),
                    askedAt(response, band::Channel::Right, point.hz), response.target.has_value(),
                    targetAt(response, band::Channel::Left, point.hz),
                    targetAt(response, band::Channel::Right, point.hz)});
  }
  return rows;
}

QStringList columnCaptions(bool withTarget) {
  QStringList captions{QStringLiteral("Hz"), QStringLiteral("Left measured dB"),
                       QStringLiteral("Right measured dB"), QStringLiteral("Left asked dB"),
                       QStringLiteral("Right asked dB")};
  if (withTarget) captions << QStringLiteral("Left target dB") << QStringLiteral("Right target dB");
  return captions;
}

QStringList tableHeadings(bool withTarget) {
  QStringList headings = columnCaptions(withTarget);
  for (QString& heading : headings) {
    // Only the first space becomes a line break: "Left measured dB" splits after "Left", while
    // "Hz" has no space, gives -1 and stays as it is.
    const qsizetype space = heading.indexOf(QChar(' '));
    if (space > 0) heading[space] = QChar('\n');
  }
  return headings;
}

QString measuredText(double db, const QString& silence) {
  if (std::isnan(db)) return {};
  if (std::isinf(db)) return db < 0 ? silence : QString();
  return FixedText(db, 0, 2);
}

QString askedText(double db, const QString& silence) {
  if (std::isnan(db)) return {};
  if (std::isinf(db)) return db < 0 ? silence : QString();
  return FixedText(db, 0, 0);
}

// Up to 12 significant digits without trailing zeros: 1000 gives "1000", 46.875 gives "46.875".
QString frequencyText(double hz) { return QString::number(hz, 'g', 12); }

QStringList tableCells(const ResponseRow& row) {
  QStringList cells{frequencyText(row.hz), measuredText(row.leftMeasuredDb, kMute),
                    measuredText(row.rightMeasuredDb, kMute), askedText(row.leftAskedDb, kMute),
                    askedText(row.rightAskedDb, kMute)};
  if (row.hasTarget)
    cells << measuredText(row.leftTargetDb, kMute) << measuredText(row.rightTargetDb, kMute);
  return cells;
}

QByteArray responseCsv(const std::vector<ResponseRow>& rows) {
  // Without rows there is no target to ask about, so the file is the five-column caption line
  // alone.
  const bool withTarget = !rows.empty() && rows.front().hasTarget;
  QString text = columnCaptions(withTarget).join(QChar(',')) + QStringLiteral("\r\n");
  for (const ResponseRow& row : rows) {
    QStringList fields{frequencyText(row.hz), measuredText(row.leftMeasuredDb, {}),
                       measuredText(row.rightMeasuredDb, {}), askedText(row.leftAskedDb, {}),
                       askedText(row.rightAskedDb, {})};
    if (withTarget)
      fields << measuredText(row.leftTargetDb, {}) << measuredText(row.rightTargetDb, {});
    text += fields.join(QChar(','));
    text += QStringLiteral("\r\n");
  }
  return text.toUtf8();
}

QString pointerReadout(const std::vector<ResponseRow>& rows, double hz) {
  if (rows.empty()) return {};
  // On a tie min_element keeps the earlier row: with rows at 100 and 200 Hz, a pointer at 150 Hz
  // reads 100 Hz.
  const auto nearest =
      std::min_element(rows.begin(), rows.end(), [hz](const ResponseRow& a, const ResponseRow& b) {
        return std::abs(a.hz - hz) < std::abs(b.hz - hz);
      });
  // An empty text means no level and reads "none"; Mute takes no unit. This works only while the
  // levels are formatted with kMute as their silence text.
  const auto withUnit = [](const QString& level) {
    if (level.isEmpty()) return QStringLiteral("none");
    return level == kMute ? level : level + QStringLiteral(" dB");
  };
  const auto channel = [&](const QString& name, double measured, double asked, double target) {
    QString text =
        QStringLiteral("%1: measured %2, asked %3")
            .arg(name, withUnit(measuredText(measured, kMute)), withUnit(askedText(asked, kMute)));
    if (nearest->hasTarget)
      text += QStringLiteral(", target %1").arg(withUnit(measuredText(target, kMute)));
    return text;
  };
  return QStringLiteral("%1 Hz\n%2\n%3")
      .arg(frequencyText(nearest->hz),
           channel(QStringLiteral("Left"), nearest->leftMeasuredDb, nearest->leftAskedDb,
                   nearest->leftTargetDb),
           channel(QStringLiteral("Right"), nearest->rightMeasuredDb, nearest->rightAskedDb,
                   nearest->rightTargetDb));
}

QString plotDescription(const FrequencyResponse& response) {
  const std::vector<ResponseRow> rows = responseRows(response);
  if (rows.empty()) return QStringLiteral("The DSP gave no transfer function.");
  // Each arg call fills the lowest-numbered places left, so the order of the three calls matters:
  // two frequencies, the count, then four ranges. The first and last rows serve as the ends of the
  // range, which needs the points in rising frequency.
  QString description =
      QStringLiteral(
          "Gain in dB against frequency, %1 to %2 Hz, %3 measured points per channel. "
          "Left measured: %4. Right measured: %5. Left asked: %6. Right asked: %7. "
          "The Table tab lists every point.")
          .arg(frequencyText(rows.front().hz), frequencyText(rows.back().hz))
          .arg(rows.size())
          .arg(levelRange(rows, &ResponseRow::leftMeasuredDb),
               levelRange(rows, &ResponseRow::rightMeasuredDb),
               levelRange(rows, &ResponseRow::leftAskedDb),
               levelRange(rows, &ResponseRow::rightAskedDb));
  if (response.scale == FrequencyScale::Logarithmic)
    description += QStringLiteral(" The frequency axis is logarithmic, from 20 Hz.");
  if (response.target)
    description += QStringLiteral(" Left target: %1. Right target: %2. %3.")
                       .arg(levelRange(rows, &ResponseRow::leftTargetDb),
                            levelRange(rows, &ResponseRow::rightTargetDb), response.target->fit);
  return description;
}

}  // namespace response
