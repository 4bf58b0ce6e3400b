#include "dspsim/board/printable_text.h"

#include "dspsim/protocol/utf8_prefix.h"

namespace dspsim::board {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& out, unsigned char byte) {
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 15];
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = Utf8CharacterLength(text, i);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      // A control character, or a byte of no character: a terminal that
      // reads 8-bit controls takes a lone 0x9B for CSI.
      out += "\\x";
      AppendHex(out, byte);
    } else if (byte == '\\') {
      out += "\\\\";
    } else if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F: C1 controls, CSI and OSC among them.
      out += "\\u00";
      AppendHex(out, static_cast<unsigned char>(text[i + 1]));
    } else {
      out.append(text, i, length);
    }
    i += length == 0 ? 1 : length;
  }
  return out;
}

}  // namespace dspsim::board
