// Any reply size, any value count and any words (NaN, infinities, denormals,
// negative zero, ...) for the two read-back reports. Input: the reply size of
// the equalizer report (4 bytes), the Tx value count (4 bytes), then the
// words, little-endian. Both texts keep their layout, and every number they
// show reads back as the word it was made from.
#include <QStringList>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/report_text.h"
#include "fuzz/fuzz_check.h"

namespace {

int32_t takeInt32(const uint8_t*& data, size_t& size) {
  uint32_t bits = 0;
  const size_t n = size < 4 ? size : 4;
  if (n > 0) std::memcpy(&bits, data, n);
  data += n;
  size -= n;
  return static_cast<int32_t>(bits);
}

double wordValue(uint32_t word) { return static_cast<double>(std::bit_cast<float>(word)); }

// Blanks, an optional "-", digits, "." and exactly `decimals` digits.
bool isFixedNumber(const QString& text, int decimals) {
  static const QString digits = QStringLiteral("0123456789");
  const QString number = text.trimmed();
  const qsizetype point = number.indexOf(u'.');
  if (point < 0 || number.size() - point - 1 != decimals) return false;
  for (qsizetype i = 0; i < number.size(); ++i) {
    const bool sign = i == 0 && number[i] == u'-';
    if (i != point && !sign && !digits.contains(number[i])) return false;
  }
  return point > (number.startsWith(u'-') ? 1 : 0);
}

// A shown number differs from the exact one by at most half its last digit.
void checkShown(const QString& text, double exact, double halfStep) {
  bool ok = false;
  const double shown = text.trimmed().toDouble(&ok);
  ZV_FUZZ_CHECK(ok);
  ZV_FUZZ_CHECK(std::fabs(shown - exact) <= halfStep * (1 + 1e-9) + std::fabs(exact) * 1e-15);
}

// "<dB>dB = X <linear>" for word value v, as both reports show it.
void checkValueText(const QString& text, double v, const QString& errorWord, int width,
                    int decimals) {
  static const QString separator = QStringLiteral("dB = X ");
  const qsizetype at = text.indexOf(separator);
  ZV_FUZZ_CHECK(at >= 0 && text.indexOf(separator, at + 1) < 0);
  const QString decibel = text.left(at);
  const QString linear = text.mid(at + separator.size());
  ZV_FUZZ_CHECK(linear.size() >= width && !linear.endsWith(u' '));
  const double halfStep = 0.5 * std::pow(10.0, -decimals);

  if (std::isnan(v) || v <= 0) {
    ZV_FUZZ_CHECK(decibel == errorWord);
  } else if (std::isinf(v)) {
    ZV_FUZZ_CHECK(decibel == QStringLiteral("INF"));
  } else {
    ZV_FUZZ_CHECK(isFixedNumber(decibel, 2) && decibel.size() >= 4);
    checkShown(decibel, 20 * std::log10(v), 0.005 + 1e-9);
  }

  if (std::isnan(v)) {
    ZV_FUZZ_CHECK(linear.trimmed() == QStringLiteral("NAN"));
  } else if (std::isinf(v)) {
    ZV_FUZZ_CHECK(linear.trimmed() == (v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF")));
  } else {
    ZV_FUZZ_CHECK(isFixedNumber(linear, decimals));
    ZV_FUZZ_CHECK(!(std::signbit(v) && v == 0) || !linear.contains(u'-'));
    checkShown(linear, v, halfStep);
  }
}

void checkEqualizerReport(int32_t replyBytes, const std::vector<uint32_t>& words) {
  uint32_t fetched[32] = {};
  if (!words.empty())
    std::memcpy(fetched, words.data(), std::min<size_t>(words.size(), 32) * sizeof(uint32_t));
  const QStringList lines = EqualizerReportText(replyBytes, std::span(fetched)).split(u'\r');

  // Header, 16 right values, "LEFT: ", 16 left values, a blank line and the
  // empty piece after the last CR.
  ZV_FUZZ_CHECK(lines.size() == 4 + 16 + 1 + 16 + 2);
  const int32_t count = ValueCount(replyBytes);
  ZV_FUZZ_CHECK(std::fabs(count - replyBytes / 4.0) <= 0.5);
  ZV_FUZZ_CHECK(lines[0] == QStringLiteral("Number of Values: ") + QString::number(count));
  ZV_FUZZ_CHECK(lines[1].isEmpty() && lines[2] == QStringLiteral("Gain Values: "));
  ZV_FUZZ_CHECK(lines[3] == QStringLiteral("RIGHT: ") && lines[20] == QStringLiteral("LEFT: "));
  for (int k = 0; k < 32; ++k) {
    const QString& line = lines[k < 16 ? 4 + k : 5 + k];
    checkValueText(line, wordValue(fetched[k]), QStringLiteral("Error"), 4, 2);
  }
  ZV_FUZZ_CHECK(lines[37].isEmpty() && lines[38].isEmpty());
}

// "<i>:  <value>" with the index right-aligned to 3 characters.
void checkTxHalf(const QString& half, int32_t i, double v) {
  const QString index = QStringLiteral("%1:  ").arg(i, 3);
  ZV_FUZZ_CHECK(half.startsWith(index));
  checkValueText(half.mid(index.size()), v, QStringLiteral("Error   "), 8, 4);
}

void checkTxReport(int32_t n, const std::vector<uint32_t>& words) {
  const QStringList lines = TxReportText(n, words).split(u'\r');
  const int32_t fetched = TxWordsToFetch(n);
  ZV_FUZZ_CHECK(fetched >= 0 && fetched <= kReplyBufferWords && fetched <= std::max(n, 0));
  const auto available = static_cast<int32_t>(std::min<size_t>(words.size(), fetched));
  const int32_t m = PairCount(fetched);
  ZV_FUZZ_CHECK(std::fabs(m - fetched / 2.0) <= 0.5);

  const int32_t pairLines = std::min(m, available);
  const int32_t closing = n > kReplyBufferWords ? 1 : 0;
  ZV_FUZZ_CHECK(lines.size() == pairLines + closing + 1);
  ZV_FUZZ_CHECK(lines.back().isEmpty());
  for (int32_t i = 1; i <= pairLines; ++i) {
    const QString& line = lines[i - 1];
    const bool right = i + m <= available;
    // The two halves are set apart by nine blanks; the left half never ends
    // in a blank, so the split is where the nine start.
    const qsizetype gap =
        right ? line.indexOf(QString(9, u' ') + QStringLiteral("%1:").arg(i, 3)) : line.size();
    ZV_FUZZ_CHECK(gap > 0);
    checkTxHalf(line.left(gap), i, wordValue(words[i - 1]));
    if (right) checkTxHalf(line.mid(gap + 9), i, wordValue(words[i + m - 1]));
  }
  if (closing) {
    ZV_FUZZ_CHECK(
        lines[pairLines] ==
        QStringLiteral("Only the first %1 of %2 values were read.").arg(kReplyBufferWords).arg(n));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t replyBytes = takeInt32(data, size);
  const int32_t n = takeInt32(data, size);
  std::vector<uint32_t> words(size / 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * sizeof(uint32_t));

  checkEqualizerReport(replyBytes, words);
  checkTxReport(n, words);
  return 0;
}
