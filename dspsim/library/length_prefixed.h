#pragma once

#include <cstdint>
#include <string>

namespace dspsim {

// The bytes of a length-prefixed text: one length byte n, then n bytes with
// no terminating zero. Reads exactly 1 + n bytes; null gives an empty text.
std::string ReadLengthPrefixed(const uint8_t* text);

}  // namespace dspsim
