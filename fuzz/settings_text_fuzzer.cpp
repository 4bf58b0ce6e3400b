// Any bytes as the text of a settings file: the reader gives the 32 values a
// small model of the reading rules, written anew here, finds; every value
// lands on the slider range; and what it reads it also writes back and reads
// again unchanged.
#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "settings/settings_text.h"

namespace {

bool isSeparator(char c) { return static_cast<unsigned char>(c) <= ' '; }

// One token's value: an optional sign, then decimal digits, or hexadecimal
// ones after "$", "x", "X", "0x" or "0X"; the digits up to the first that
// does not fit count, with the sign; the magnitude stops at 2^31, so that
// the value saturates at the ends of the int range.
int tokenValue(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token.front() == '-' || token.front() == '+')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  std::string_view digits = "0123456789";
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (token.substr(0, prefix.size()) == prefix) {
      digits = "0123456789abcdef";
      token.remove_prefix(prefix.size());
      break;
    }
  }
  long long magnitude = 0;
  for (char c : token) {
    const char lower = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    const size_t digit = digits.find(lower);
    if (digit == std::string_view::npos) break;
    magnitude =
        std::min(magnitude * static_cast<long long>(digits.size()) + static_cast<long long>(digit),
                 1LL << 31);
  }
  if (negative) return static_cast<int>(-magnitude);
  return static_cast<int>(std::min<long long>(magnitude, INT_MAX));
}

// The 32 reads: Ctrl-Z ends the text; each read passes over separators (codes
// 0 to 32) across lines, takes at most 32 bytes up to the next separator,
// then drops the rest of its line up to and with its LF. After the end of the
// text every read gives 0.
std::array<int, 32> valuesByTheRules(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::array<int, 32> values{};
  size_t at = 0;
  for (int& value : values) {
    while (at < text.size() && isSeparator(text[at])) ++at;
    size_t end = at;
    while (end < text.size() && !isSeparator(text[end]) && end - at < 32) ++end;
    value = tokenValue(text.substr(at, end - at));
    const size_t lf = text.find('\n', end);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView text(data, static_cast<qsizetype>(size));
  const SettingsGains values = parseSettingsText(text);

  const std::array<int, 32> expected =
      valuesByTheRules(std::string_view(reinterpret_cast<const char*>(data), size));
  ZV_FUZZ_CHECK(std::equal(values.begin(), values.end(), expected.begin(), expected.end()));

  // Every value lands on the slider range, even INT_MIN and INT_MAX.
  for (int value : values) {
    const int position = sliderPositionOf(value);
    ZV_FUZZ_CHECK(position == std::clamp(-static_cast<long long>(value), -60LL, 21LL));
  }

  // Saving what was read and reading that again gives the same values, and
  // the saved text is the plain form: digits, "-", CR LF, 32 lines.
  const QByteArray saved = settingsFileText(values);
  ZV_FUZZ_CHECK(parseSettingsText(saved) == values);
  ZV_FUZZ_CHECK(saved.count("\r\n") == kSettingsValueCount && saved.endsWith("\r\n"));
  for (char c : saved) ZV_FUZZ_CHECK((c >= '0' && c <= '9') || c == '-' || c == '\r' || c == '\n');
  return 0;
}
