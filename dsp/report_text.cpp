/*
 * Turns a reply size and the fetched 32-bit words into the two report texts. One rounding helper
 * takes bytes to values and values to pairs; each word is reinterpreted as a float and goes
 * through ValueText, which puts its dB text before its linear text. The reports differ in error
 * word, column widths and layout, and their lines end in a bare carriage return.
 */
#include "dsp/report_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "dsp/fixed_text.h"

namespace {

constexpr QChar kCr = u'\r';

// numerator / denominator rounded to nearest, ties to even. Done in 64 bits
// so that no 32-bit input can overflow.
int32_t RoundedQuotient(int32_t numerator, int64_t denominator) {
  const int64_t n = numerator;
  int64_t quotient = n / denominator;
  int64_t remainder = n % denominator;
  // Division truncates toward zero, so -6 / 4 gives -1 remainder -2; this makes it -2 remainder 2,
  // and the tie test below holds for negative input too.
  if (remainder < 0) {  // floor division, remainder in [0, denominator)
    --quotient;
    remainder += denominator;
  }
  // The parity is compared with 0 because an odd negative quotient gives -1, not 1. With
  // denominator 4, 6 is 1 remainder 2, a tie on an odd quotient, and becomes 2; 10 is 2 remainder
  // 2 and stays 2.
  if (2 * remainder > denominator || (2 * remainder == denominator && quotient % 2 != 0)) {
    ++quotient;
  }
  return static_cast<int32_t>(quotient);
}

double WordValue(uint32_t word) { return static_cast<double>(std::bit_cast<float>(word)); }

// dB text, "dB = X " and the linear text of one value.
QString ValueText(double v, const QString& errorWord, int linearWidth, int linearDecimals) {
  return DecibelText(v, errorWord) + QStringLiteral("dB = X ") +
         FixedText(v, linearWidth, linearDecimals);
}

QString TxHalf(int32_t i, double v) {
  static const QString kErrorWord = QStringLiteral("Error   ");
  return IndexText(i) + QStringLiteral(":  ") + ValueText(v, kErrorWord, 8, 4);
}

}  // namespace

int32_t ValueCount(int32_t replyBytes) { return RoundedQuotient(replyBytes, 4); }

int32_t PairCount(int32_t valueCount) { return RoundedQuotient(valueCount, 2); }

int32_t TxWordsToFetch(int32_t valueCount) {
  return valueCount <= 0 ? 0 : std::min(valueCount, kReplyBufferWords);
}

QString IndexText(int32_t i) { return QStringLiteral("%1").arg(i, 3); }

QString DecibelText(double v, const QString& errorWord) {
  // Not-a-number needs its own test, since every ordered comparison with it is false.
  if (std::isnan(v) || v <= 0) return errorWord;
  if (std::isinf(v)) return QStringLiteral("INF");
  const long double db = 20.0L * std::log10(static_cast<long double>(v));
  return FixedText(static_cast<double>(db), 4, 2);
}

QString EqualizerReportText(int32_t replyBytes, std::span<const uint32_t, band::kBandCount> words) {
  static const QString kErrorWord = QStringLiteral("Error");
  QString text = QStringLiteral("Number of Values: ") + QString::number(ValueCount(replyBytes)) +
                 kCr + kCr + QStringLiteral("Gain Values: ") + kCr + QStringLiteral("RIGHT: ") +
                 kCr;
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (k == std::size_t{band::kBandsPerChannel}) text += QStringLiteral("LEFT: ") + kCr;
    text += ValueText(WordValue(words[k]), kErrorWord, 4, 2) + kCr;
  }
  return text + kCr;
}

QString TxReportText(int32_t n, std::span<const uint32_t> words) {
  const int32_t fetched = TxWordsToFetch(n);
  // The span may be shorter than the count asked for, so every index below is held to what it
  // really contains.
  const auto available =
      static_cast<int32_t>(std::min<std::size_t>(words.size(), static_cast<std::size_t>(fetched)));
  const int32_t m = PairCount(fetched);

  QString text;
  for (int32_t i = 1; i <= m && i <= available; ++i) {
    text += TxHalf(i, WordValue(words[static_cast<std::size_t>(i - 1)]));
    if (i + m <= available) {
      text += QString(9, u' ') + TxHalf(i, WordValue(words[static_cast<std::size_t>(i + m - 1)]));
    }
    text += kCr;
  }
  if (n > kReplyBufferWords) {
    text +=
        QStringLiteral("Only the first %1 of %2 values were read.").arg(kReplyBufferWords).arg(n) +
        kCr;
  }
  return text;
}
