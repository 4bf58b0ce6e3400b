#include "dspsim/protocol/utf8_prefix.h"

namespace dspsim {
namespace {

// 10xxxxxx: the second, third or fourth byte of a character.
bool Continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// A character is at most four bytes long: its first byte lies at most three
// before any of its others.
constexpr std::size_t kMostContinuations = 3;

}  // namespace

std::string_view Utf8Prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  for (std::size_t back = 0; back <= kMostContinuations && back <= max_bytes; ++back) {
    if (!Continues(text[max_bytes - back])) return text.substr(0, max_bytes - back);
  }
  return text.substr(0, max_bytes);
}

}  // namespace dspsim
