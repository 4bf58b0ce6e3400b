/*
 * Splits configuration text into words with their positions and reads strict decimal numbers from
 * such words.
 */
#include "settings/curve_words.h"

#include <QRegularExpression>
#include <cmath>

std::optional<double> curveNumberOf(const QString& token) {
  static const QRegularExpression decimal(
      QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  if (!decimal.match(token).hasMatch()) return std::nullopt;
  const double value = token.toDouble();
  // The pattern lets "1e999" through, but it overflows to infinity.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<CurveWord> curveWordsOf(const QString& text, int from, int to) {
  std::vector<CurveWord> words;
  int i = from;
  while (i < to) {
    while (i < to && text[i].isSpace()) ++i;
    // Counted from the start of the whole text, not from `from`, so callers can report it as a
    // position in the line.
    const int start = i;
    while (i < to && !text[i].isSpace()) ++i;
    if (i > start) words.push_back({text.mid(start, i - start), start});
  }
  return words;
}
