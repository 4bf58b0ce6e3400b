#include "dspsim/board/printable_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using dspsim::board::PrintableText;

TEST(PrintableTextTest, ControlCharactersAreShownEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"Built-in Audio", "Built-in Audio"},
      {"", ""},
      // A title for the terminal, a colour, and a forged log line.
      {"\x1B]0;TITLE\a", "\\x1B]0;TITLE\\x07"},
      {"\x1B[31mred", "\\x1B[31mred"},
      {"out\nzirovivizur-dsp: bypass on", "out\\x0Azirovivizur-dsp: bypass on"},
      {"a\rb\tc", "a\\x0Db\\x09c"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1F \x20 \x7E \x7F", "\\x1F   ~ \\x7F"},
      // C1 controls as UTF-8: CSI (U+009B) and OSC (U+009D), the first and last.
      {"\xC2\x9B"
       "31m",
       "\\u009B31m"},
      {"\xC2\x9D"
       "0;T",
       "\\u009D0;T"},
      {"\xC2\x80 \xC2\x9F", "\\u0080 \\u009F"},
      // Printable UTF-8 stays, the neighbours of the C1 range included.
      {"\xC2\xA0 \xC2\xB5 Kopfh\xC3\xB6rer \xE2\x80\x9C",
       "\xC2\xA0 \xC2\xB5 Kopfh\xC3\xB6rer \xE2\x80\x9C"},
      // Bytes of no character are shown as bytes: a lone 0x9B is CSI to a
      // terminal that reads 8-bit controls.
      {"\x9B"
       "31m",
       "\\x9B31m"},
      {"\xC2", "\\xC2"},
      {"\xC0\x80 \xED\xA0\x80 \xF5\x80", "\\xC0\\x80 \\xED\\xA0\\x80 \\xF5\\x80"},
      {"\xE2\x80", "\\xE2\\x80"},
      // A backslash of the text's own can never pass for an escape.
      {"C:\\x1B", "C:\\\\x1B"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(PrintableText(text), shown) << shown;
}

}  // namespace
