/*
 * Turns length-prefixed bytes into a string, keeping any zero bytes inside the text.
 */
#include "dspsim/library/length_prefixed.h"

namespace dspsim {

std::string ReadLengthPrefixed(const uint8_t* text) {
  if (text == nullptr) return {};
  const std::size_t length = text[0];
  return std::string(reinterpret_cast<const char*>(text + 1), length);
}

}  // namespace dspsim
