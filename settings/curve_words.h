#pragma once

#include <QString>
#include <optional>
#include <vector>

// The words and numbers of an Equalizer APO configuration line, as the
// GraphicEQ and the filter lines share them.

// A decimal number as APO writes it, with a dot; no hexadecimal, no "inf"
// or "nan", nothing beyond a double.
std::optional<double> curveNumberOf(const QString& token);

// A word of a line and where it starts (from 0).
struct CurveWord {
  QString text;
  int at = 0;
};

// The words of text[from, to), split at blanks.
std::vector<CurveWord> curveWordsOf(const QString& text, int from, int to);
