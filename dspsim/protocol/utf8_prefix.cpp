#include "dspsim/protocol/utf8_prefix.h"

namespace dspsim {
namespace {

// 10xxxxxx: the second, third or fourth byte of a character.
bool Continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// A character is at most four bytes long: its first byte lies at most three
// before any of its others.
constexpr std::size_t kMostContinuations = 3;

// The range the second byte of a character must lie in, by its first byte;
// the third and fourth are any continuation byte. The narrower ranges keep
// out overlong forms (E0, F0), surrogates (ED) and code points beyond
// U+10FFFF (F4).
struct Lead {
  std::size_t length;
  unsigned char second_low, second_high;
};

Lead LeadOf(unsigned char byte) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::size_t Utf8CharacterLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const Lead lead = LeadOf(static_cast<unsigned char>(text[at]));
  if (lead.length <= 1 || text.size() - at < lead.length) return lead.length == 1 ? 1 : 0;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  if (second < lead.second_low || second > lead.second_high) return 0;
  for (std::size_t k = 2; k < lead.length; ++k) {
    if (!Continues(text[at + k])) return 0;
  }
  return lead.length;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  for (std::size_t back = 0; back <= kMostContinuations && back <= max_bytes; ++back) {
    if (!Continues(text[max_bytes - back])) return text.substr(0, max_bytes - back);
  }
  return text.substr(0, max_bytes);
}

}  // namespace dspsim
