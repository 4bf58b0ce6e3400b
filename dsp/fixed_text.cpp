#include "dsp/fixed_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// The decimal expansion of |x| (finite), exact and without rounding: asked
// for enough digits, std::to_chars prints the exact value, and a double whose
// exponent is e has no more than 53 - e binary, hence decimal, fractional
// digits. Unlike printf it never looks at the C library's locale, which the
// toolkit sets from the environment, so the point stays "." under a locale
// that writes numbers with a decimal comma.
std::string ExactMagnitude(double x) {
  int exponent = 0;
  std::frexp(x, &exponent);
  const int precision = exponent < 53 ? 53 - exponent : 0;
  const double magnitude = std::fabs(x);
  // A double has at most 309 whole digits; one more for the point.
  std::string digits(static_cast<std::size_t>(310 + precision), '\0');
  const std::to_chars_result printed = std::to_chars(
      digits.data(), digits.data() + digits.size(), magnitude, std::chars_format::fixed, precision);
  digits.resize(static_cast<std::size_t>(printed.ptr - digits.data()));
  return digits;
}

// Adds one to the last digit of a string of decimal digits, carrying left.
void IncrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

QString RightAligned(const QString& text, int width) {
  return text.size() >= width ? text : QString(width - text.size(), u' ') + text;
}

}  // namespace

QString FixedText(double x, int width, int decimals) {
  if (std::isnan(x)) return RightAligned(QStringLiteral("NAN"), width);
  if (std::isinf(x))
    return RightAligned(x < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"), width);
  if (decimals < 0) decimals = 0;

  const std::string exact = ExactMagnitude(x);
  const std::size_t point = exact.find('.');
  std::string whole = exact.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : exact.substr(point + 1);

  const auto kept = static_cast<std::size_t>(decimals);
  if (fraction.size() > kept) {
    // The expansion is exact, so a first dropped digit of 5 or more means the
    // dropped part is at least half a unit: a tie or above goes away from zero.
    const bool up = fraction[kept] >= '5';
    fraction.resize(kept);
    std::string digits = whole + fraction;
    if (up) IncrementDigits(digits);
    whole = digits.substr(0, digits.size() - kept);
    fraction = digits.substr(digits.size() - kept);
  }

  QString text;
  if (x < 0) text += u'-';
  text += QString::fromLatin1(whole);
  if (kept > 0) {
    text += u'.';
    text += QString::fromLatin1(fraction);
    text += QString(static_cast<qsizetype>(kept - fraction.size()), u'0');
  }
  return RightAligned(text, width);
}
