/*
 * Turns the text of a filter line into a filter, and a row of filters into one curve in dB. The
 * reader splits the line into words, finds the type, collects the values and only then checks that
 * the type has what it needs; it stops at the first fault. Shelves given by their corner are moved
 * to their mid-point there, so the level code knows mid-points only. Single levels and whole
 * curves both come from the same biquad coefficients, evaluated as a ratio of squared magnitudes
 * and held to the same limits.
 */
#include "settings/parametric_eq.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "settings/curve_words.h"

namespace {

using Outcome = FilterLineRead::Outcome;

struct Known {
  const char* name;
  FilterShape shape;
  bool corner;  // a shelf given by its corner rather than its mid-point
};

// Names are compared whole and without regard to case, so LS cannot catch an LSC line and the
// order of the entries does not matter.
constexpr Known kKnownTypes[] = {
    {"PK", FilterShape::kPeak, false},       {"LSC", FilterShape::kLowShelf, false},
    {"HSC", FilterShape::kHighShelf, false}, {"LS", FilterShape::kLowShelf, true},
    {"HS", FilterShape::kHighShelf, true},   {"LP", FilterShape::kLowPass, false},
    {"LPQ", FilterShape::kLowPass, false},   {"HP", FilterShape::kHighPass, false},
    {"HPQ", FilterShape::kHighPass, false},
};

bool isShelf(FilterShape shape) {
  return shape == FilterShape::kLowShelf || shape == FilterShape::kHighShelf;
}

// Decides both whether a line must give a gain and whether the gain is kept: one on a pass filter
// is still read and checked for range, then replaced by 0.
bool hasGain(FilterShape shape) { return shape == FilterShape::kPeak || isShelf(shape); }

// These words end the type, so no type name can contain one. "Oct" is absent because it is read as
// part of BW.
bool isParameter(const QString& word) {
  for (const char* name : {"Fc", "Gain", "Q", "BW"})
    if (word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool is(const CurveWord& word, const char* text) {
  return word.text.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

// Takes an index from 0 and stores a position from 1. The outcome stays kError, the default of
// FilterLineRead.
FilterLineRead fault(int at, QString what) {
  FilterLineRead read;
  read.position = at + 1;
  read.what = std::move(what);
  return read;
}

QString shown(double value) { return QString::number(value, 'g', 6); }

// The biquad's coefficients, b over a, by the cookbook's formulas.
struct Biquad {
  // Not divided through by a0: the level is a ratio of b to a, in which a common factor cancels.
  double b0, b1, b2, a0, a1, a2;
};

// Needs a Q other than 0, which the reader's lower limit ensures. The gain is divided by 40, not
// 20, because `a` enters twice: at a peak's centre the response is (alpha * a) / (alpha / a), or a
// squared. For +12 dB, a is about 1.995 and its square 3.98, which is 12 dB.
Biquad biquadOf(const ParametricFilter& f) {
  const double w0 = 2 * std::numbers::pi * f.hz / kFilterRateHz;
  const double cosine = std::cos(w0);
  const double alpha = std::sin(w0) / (2 * f.q);
  const double a = std::pow(10.0, f.gainDb / 40);
  const double root = 2 * std::sqrt(a) * alpha;
  switch (f.shape) {
    case FilterShape::kPeak:
      return {1 + alpha * a, -2 * cosine, 1 - alpha * a, 1 + alpha / a, -2 * cosine, 1 - alpha / a};
    case FilterShape::kLowShelf:
      return {a * ((a + 1) - (a - 1) * cosine + root), 2 * a * ((a - 1) - (a + 1) * cosine),
              a * ((a + 1) - (a - 1) * cosine - root), (a + 1) + (a - 1) * cosine + root,
              -2 * ((a - 1) + (a + 1) * cosine),       (a + 1) + (a - 1) * cosine - root};
    case FilterShape::kHighShelf:
      return {a * ((a + 1) + (a - 1) * cosine + root), -2 * a * ((a - 1) + (a + 1) * cosine),
              a * ((a + 1) + (a - 1) * cosine - root), (a + 1) - (a - 1) * cosine + root,
              2 * ((a - 1) - (a + 1) * cosine),        (a + 1) - (a - 1) * cosine - root};
    case FilterShape::kLowPass:
      return {(1 - cosine) / 2, 1 - cosine, (1 - cosine) / 2, 1 + alpha, -2 * cosine, 1 - alpha};
    case FilterShape::kHighPass:
      return {(1 + cosine) / 2, -(1 + cosine), (1 + cosine) / 2, 1 + alpha, -2 * cosine, 1 - alpha};
  }
  // Reached only by a value outside the enumerators: a filter that passes everything at 0 dB.
  return {1, 0, 0, 1, 0, 0};
}

// |c0 + c1 z^-1 + c2 z^-2|^2 on the unit circle, written in phi =
// sin^2(w / 2): no cancellation of nearly equal terms at low frequencies,
// where cos w is all but 1.
double squaredMagnitude(double c0, double c1, double c2, double phi) {
  // At phi = 0 (0 Hz) just the squared sum remains; at phi = 1 (half the rate) the terms reduce to
  // (c0 - c1 + c2) squared.
  const double sum = c0 + c1 + c2;
  return sum * sum - 4 * (c0 * c1 + 4 * c0 * c2 + c1 * c2) * phi + 16 * c0 * c2 * phi * phi;
}

}  // namespace

FilterLineRead readFilterLine(const QString& line, int from, int largestLevelDb) {
  const std::vector<CurveWord> words = curveWordsOf(line, from, static_cast<int>(line.size()));
  if (words.empty()) return fault(from, QStringLiteral("a filter line without ON or OFF"));
  if (is(words[0], "OFF")) return {Outcome::kSkipped, {}, {}, 0, {}};
  if (!is(words[0], "ON"))
    return fault(words[0].at, QStringLiteral("\"%1\" where ON or OFF belongs").arg(words[0].text));

  // The type runs up to the first parameter: "PK", or two words such as
  // "LS 6dB", which is APO's and not read here.
  size_t next = 1;
  while (next < words.size() && !isParameter(words[next].text)) ++next;
  // With nothing after ON, the fault points one space past it: in "Filter 1: ON" the word starts
  // at index 10, which gives index 13 and position 14.
  if (next == 1)
    return fault(next < words.size() ? words[next].at : words[0].at + 3,
                 QStringLiteral("a filter without its type"));
  // The type is cut from the line itself, inner spaces included, so "LS 6dB" is compared as a
  // whole and does not pass for LS.
  const int typeStart = words[1].at;
  const int typeEnd = words[next - 1].at + static_cast<int>(words[next - 1].text.size());
  const QString type = line.mid(typeStart, typeEnd - typeStart);
  if (type.compare(QStringLiteral("None"), Qt::CaseInsensitive) == 0)
    return {Outcome::kSkipped, {}, {}, 0, {}};
  const Known* known = nullptr;
  for (const Known& k : kKnownTypes)
    if (type.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) known = &k;
  // Returned before the values are looked at, so a bad number after an unknown type is no fault.
  if (!known) return {Outcome::kUnread, {}, type, 0, {}};

  // The values may come in any order, and a repeated key keeps its last value. Q and BW share one
  // slot, so the later of the two counts.
  std::optional<double> hz, gain, q;
  int hzAt = 0;
  for (size_t i = next; i < words.size(); ++i) {
    const CurveWord& key = words[i];
    const bool bandwidth = is(key, "BW");
    if (!isParameter(key.text))
      return fault(key.at, QStringLiteral("\"%1\" where Fc, Gain, Q or BW belongs").arg(key.text));
    // "BW Oct 1.5": the bandwidth in octaves.
    if (bandwidth && i + 1 < words.size() && is(words[i + 1], "Oct")) ++i;
    if (i + 1 >= words.size())
      return fault(key.at, QStringLiteral("%1 without its value").arg(key.text));
    const CurveWord& value = words[++i];
    const std::optional<double> number = curveNumberOf(value.text);
    if (!number) return fault(value.at, QStringLiteral("\"%1\" is not a number").arg(value.text));
    if (is(key, "Fc")) {
      hz = number;
      hzAt = value.at;
      if (i + 1 < words.size() && is(words[i + 1], "Hz")) ++i;
    } else if (is(key, "Gain")) {
      if (std::abs(*number) > largestLevelDb)
        return fault(value.at, QStringLiteral("a gain of %1 dB; it must lie between -%2 and +%2 dB")
                                   .arg(value.text)
                                   .arg(largestLevelDb));
      gain = number;
      if (i + 1 < words.size() && is(words[i + 1], "dB")) ++i;
    } else {
      double asQ = *number;
      if (bandwidth) {
        // One octave gives a ratio of 2 and a Q of about 1.414; 1.5 octaves give about 0.920.
        // "Oct" is optional, as the number is taken in octaves either way.
        const double ratio = std::exp2(*number);
        asQ = std::sqrt(ratio) / (ratio - 1);
      }
      // Negated so that NaN is refused too: a huge bandwidth makes the ratio infinite, and
      // infinity over infinity is NaN. A bandwidth of 0 gives an infinite Q and a negative one a
      // negative Q, both out of range.
      if (!(asQ >= kLowestFilterQ && asQ <= kHighestFilterQ))
        return fault(value.at, (bandwidth ? QStringLiteral("a bandwidth of %1 octaves (a Q of %2)")
                                                .arg(value.text, shown(asQ))
                                          : QStringLiteral("a Q of %1").arg(value.text)) +
                                   QStringLiteral("; the Q must lie between %1 and %2")
                                       .arg(kLowestFilterQ)
                                       .arg(kHighestFilterQ));
      q = asQ;
    }
  }

  const QString name = type.toUpper();
  // Whatever is missing is reported just past the last word, where it could have been added.
  if (!hz)
    return fault(words.back().at + static_cast<int>(words.back().text.size()),
                 QStringLiteral("a filter of type %1 without its frequency (Fc)").arg(name));
  if (hasGain(known->shape) && !gain)
    return fault(words.back().at + static_cast<int>(words.back().text.size()),
                 QStringLiteral("a filter of type %1 without its gain").arg(name));
  if (known->shape == FilterShape::kPeak && !q)
    return fault(words.back().at + static_cast<int>(words.back().text.size()),
                 QStringLiteral("a filter of type PK without its Q (or BW)"));

  ParametricFilter filter{known->shape, *hz, hasGain(known->shape) ? gain.value_or(0) : 0,
                          q.value_or(kDefaultFilterQ)};
  if (known->corner) {
    // The sign of the gain plays no part. LS at 100 Hz with -8 dB moves 0.1 decade up to about
    // 125.9 Hz; HS at 10000 Hz with 8 dB moves as far down, to about 7943 Hz.
    const double decades = std::abs(filter.gainDb) / 80;
    filter.hz *= std::pow(10.0, filter.shape == FilterShape::kLowShelf ? decades : -decades);
  }
  // Both frequencies are tested: a low shelf within range may be moved past the limit, and a high
  // shelf beyond it may be moved back under. The mid-point is mentioned only when the frequency in
  // the file was itself in range.
  if (!(*hz > 0 && *hz < kHighestFilterHz && filter.hz < kHighestFilterHz))
    return fault(hzAt,
                 (known->corner && *hz > 0 && *hz < kHighestFilterHz
                      ? QStringLiteral("a shelf cornered at %1 Hz with %2 dB has its mid-point "
                                       "at %3 Hz")
                            .arg(shown(*hz), shown(filter.gainDb), shown(filter.hz))
                      : QStringLiteral("a filter at %1 Hz").arg(shown(*hz))) +
                     QStringLiteral("; it must lie above 0 and below %1 Hz, half the rate of %2 Hz "
                                    "the filters are worked out at")
                         .arg(kHighestFilterHz)
                         .arg(kFilterRateHz));
  return {Outcome::kFilter, filter, {}, 0, {}};
}

namespace {

// A biquad's level in dB at phi = sin^2(pi f / rate), held to the largest.
double levelDb(const Biquad& c, double phi, int largestLevelDb) {
  // Rounding can leave a numerator that should be 0 slightly negative, and its logarithm would be
  // NaN.
  const double numerator = std::max(0.0, squaredMagnitude(c.b0, c.b1, c.b2, phi));
  const double denominator = squaredMagnitude(c.a0, c.a1, c.a2, phi);
  // 10 rather than 20, because the magnitudes are already squared. A numerator of 0 gives minus
  // infinity, which the next test catches.
  const double level = 10 * std::log10(numerator / denominator);
  // Silence (a pass filter's zero), and anything a rounding made of it.
  if (!(level > -largestLevelDb)) return -largestLevelDb;
  return std::min(level, static_cast<double>(largestLevelDb));
}

// With w = 2 pi f / rate this is the sin^2(w / 2) that squaredMagnitude expects: 0 at 0 Hz, 1 at
// half the rate.
double phiAt(double hz) {
  const double half = std::sin(std::numbers::pi * hz / kFilterRateHz);
  return half * half;
}

}  // namespace

double filterLevelDb(const ParametricFilter& filter, double hz, int largestLevelDb) {
  return levelDb(biquadOf(filter), phiAt(hz), largestLevelDb);
}

band::TargetCurve curveOfFilters(const std::vector<ParametricFilter>& filters, int largestLevelDb) {
  band::TargetCurve curve;
  if (filters.empty()) return curve;
  // Low enough that a high-pass filter's fall below it costs band 1's mean
  // next to nothing, held flat there as every curve is beyond its ends.
  constexpr double kLowestHz = 0.25;
  constexpr double kHighestHz = 20000;
  constexpr int kPointsPerOctave = 96;
  // About 16.29 octaves at 96 points each round up to 1564 steps, so 1565 points. The last step
  // would overshoot 20 kHz, and the min below puts it exactly there.
  const int points =
      static_cast<int>(std::ceil(std::log2(kHighestHz / kLowestHz) * kPointsPerOctave)) + 1;
  // Worked out once per frequency and shared by all filters; index i means the same frequency
  // here, in the curve's points and in the two accumulators.
  std::vector<double> phis;
  phis.reserve(points);
  curve.points.reserve(points);
  for (int i = 0; i < points; ++i) {
    const double hz = std::min(kHighestHz, kLowestHz * std::exp2(double(i) / kPointsPerOctave));
    curve.points.push_back({hz, 0});
    phis.push_back(phiAt(hz));
  }
  // The filters' power gains multiplied, as mantissa and power of two, so
  // that a file of thousands of filters costs a logarithm per point rather
  // than one per filter and point. Each gain is held to the largest level,
  // as filterLevelDb holds it.
  const double lowest = std::pow(10.0, -largestLevelDb / 10.0);
  const double highest = std::pow(10.0, largestLevelDb / 10.0);
  // A mantissa of 1 and an exponent of 0 stand for 0 dB, the level before any filter.
  std::vector<double> mantissas(phis.size(), 1.0);
  std::vector<long> exponents(phis.size(), 0);
  for (const ParametricFilter& filter : filters) {
    const Biquad c = biquadOf(filter);
    for (size_t i = 0; i < phis.size(); ++i) {
      const double numerator = std::max(0.0, squaredMagnitude(c.b0, c.b1, c.b2, phis[i]));
      double power = numerator / squaredMagnitude(c.a0, c.a1, c.a2, phis[i]);
      // Silence, and anything a rounding made of it, as in levelDb.
      if (!(power > lowest)) power = lowest;
      int exponent = 0;
      // frexp brings the product back to between 0.5 and 1 after each filter, so a long row
      // neither overflows nor fades to 0. A first power gain of 4 becomes 0.5 with exponent 3.
      mantissas[i] = std::frexp(mantissas[i] * std::min(power, highest), &exponent);
      exponents[i] += exponent;
    }
  }
  // Puts the two parts together again: 0.5 and 3 give 10 x (log10 0.5 + 3 x log10 2), about 6.02
  // dB, the level of a power gain of 4.
  for (size_t i = 0; i < phis.size(); ++i)
    curve.points[i].db =
        10 * (std::log10(mantissas[i]) + static_cast<double>(exponents[i]) * std::log10(2.0));
  return curve;
}
