#include "settings/settings_text.h"

#include <cstdint>
#include <limits>

#include "equalizer/band_model.h"

namespace {

constexpr char kEndOfFile = 26;  // Ctrl-Z
constexpr qsizetype kMaxTokenLength = 32;

bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int decimalDigitValue(char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }

struct TokenValue {
  int value = 0;
  bool number = false;  // at least one digit was read
};

// Optional "-" or "+", then decimal digits, or hexadecimal digits after "$",
// "x", "X", "0x" or "0X". A token that is not wholly such a number gives the
// number formed by the digits before the first character that does not fit,
// with its sign, or 0 when there are none. The prefix decides the base, so a
// partial hexadecimal number keeps its hexadecimal digits: "0x1G" gives 1,
// while "$", "0x" and "-x" alone give 0. Values beyond the int range saturate
// at its ends.
TokenValue tokenValue(QByteArrayView token) {
  qsizetype i = 0;
  const qsizetype n = token.size();
  bool negative = false;
  if (i < n && (token[i] == '-' || token[i] == '+')) {
    negative = token[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < n && (token[i] == '$' || token[i] == 'x' || token[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && token[i] == '0' && (token[i + 1] == 'x' || token[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }

  // The magnitude stops growing at 2^31: that is already INT_MIN when
  // negated and beyond INT_MAX otherwise, and a 32-byte token cannot
  // overflow the accumulator on the way there.
  constexpr std::int64_t kMagnitudeCap = std::int64_t{1} << 31;
  const int base = hex ? 16 : 10;
  std::int64_t magnitude = 0;
  const qsizetype firstDigit = i;
  for (; i < n; ++i) {
    const int digit = hex ? hexDigitValue(token[i]) : decimalDigitValue(token[i]);
    if (digit < 0) break;
    magnitude = magnitude * base + digit;
    if (magnitude > kMagnitudeCap) magnitude = kMagnitudeCap;
  }

  const bool number = i > firstDigit;
  if (negative) return {static_cast<int>(-magnitude), number};
  return {magnitude > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                      : static_cast<int>(magnitude),
          number};
}

}  // namespace

QByteArray settingsFileText(const SettingsGains& gainsDbInFileOrder) {
  QByteArray text;
  text.reserve(kSettingsValueCount * 5);
  for (int gainDb : gainsDbInFileOrder) {
    text += QByteArray::number(gainDb);
    text += "\r\n";
  }
  return text;
}

int settingsTokenValue(QByteArrayView token) { return tokenValue(token).value; }

SettingsGains parseSettingsText(QByteArrayView text) { return readSettingsValues(text).gains; }

SettingsValues readSettingsValues(QByteArrayView text) {
  // Nothing after a Ctrl-Z is ever read, whether it stands between values,
  // inside a token or in the rest of a line.
  const qsizetype endOfFile = text.indexOf(kEndOfFile);
  if (endOfFile >= 0) text = text.first(endOfFile);

  SettingsValues values;
  qsizetype pos = 0;
  const qsizetype end = text.size();
  for (int& value : values.gains) {
    while (pos < end && isBlank(text[pos])) ++pos;
    if (pos == end) {
      value = 0;
      continue;
    }
    const qsizetype start = pos;
    while (pos < end && !isBlank(text[pos]) && pos - start < kMaxTokenLength) ++pos;
    const TokenValue token = tokenValue(text.sliced(start, pos - start));
    value = token.value;
    if (token.number) ++values.numbers;
    // Only LF ends a line; a lone CR is part of the line.
    while (pos < end && text[pos] != '\n') ++pos;
    if (pos < end) ++pos;
  }
  return values;
}

int sliderPositionOf(int gainDb) {
  // Compared before negating, so INT_MIN never gets negated.
  if (gainDb >= -band::kTopPosition) return band::kTopPosition;
  if (gainDb <= -band::kMutePosition) return band::kMutePosition;
  return -gainDb;
}
