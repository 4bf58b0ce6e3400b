// Any bytes as the text of a settings file: the reader never fails, gives 32
// values whatever the text holds, stops at Ctrl-Z, and what it reads it also
// writes back and reads again unchanged.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "settings/settings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView text(data, static_cast<qsizetype>(size));
  const SettingsGains values = parseSettingsText(text);

  // Nothing after a Ctrl-Z counts.
  const qsizetype endOfFile = text.indexOf(char{26});
  if (endOfFile >= 0) ZV_FUZZ_CHECK(parseSettingsText(text.first(endOfFile)) == values);

  // Every value lands on the slider range, even INT_MIN and INT_MAX.
  for (int value : values) {
    const int position = sliderPositionOf(value);
    ZV_FUZZ_CHECK(position >= -60 && position <= 21);
    if (value >= -21 && value <= 60) ZV_FUZZ_CHECK(position == -value);
  }

  // Saving what was read and reading that again gives the same values, and
  // the saved text is the plain form: digits, "-", CR LF, 32 lines.
  const QByteArray saved = settingsFileText(values);
  ZV_FUZZ_CHECK(parseSettingsText(saved) == values);
  ZV_FUZZ_CHECK(saved.count("\r\n") == kSettingsValueCount && saved.endsWith("\r\n"));
  for (char c : saved) ZV_FUZZ_CHECK((c >= '0' && c <= '9') || c == '-' || c == '\r' || c == '\n');
  return 0;
}
