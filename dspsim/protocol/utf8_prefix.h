#pragma once

#include <cstddef>
#include <string_view>

namespace dspsim {

// The longest beginning of `text` of at most `max_bytes` bytes that does not
// end inside a UTF-8 character: wherever a text is bounded, what is left of
// it stays valid UTF-8 when the text was, so a reader that checks (a JSON
// parser, a terminal) still takes it. Bytes that are not UTF-8 are cut at
// `max_bytes`, as they come.
std::string_view Utf8Prefix(std::string_view text, std::size_t max_bytes);

// The length in bytes of the well-formed UTF-8 character that starts at
// `at` in `text` (1 to 4), or 0 where none does: a stray continuation byte,
// a character cut short, an overlong form, a surrogate or a code point
// beyond U+10FFFF. What prints or serialises outside text decides with it
// which bytes it may pass on as they are.
std::size_t Utf8CharacterLength(std::string_view text, std::size_t at);

}  // namespace dspsim
