#include "dspsim/protocol/utf8_prefix.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A cut that falls inside a character of two, three or four bytes goes
// before it; one between characters stays where it is. Bytes that are not
// UTF-8 are cut where the limit falls.
TEST(Utf8PrefixTest, CutsBeforeTheCharacterTheLimitFallsIn) {
  const struct {
    std::string text;
    std::size_t max_bytes;
    std::string kept;
  } cases[] = {
      {"abc", 5, "abc"},
      {"abc", 3, "abc"},
      {"abc", 2, "ab"},
      {"abc", 0, ""},
      {"a\xC3\xA9", 2, "a"},           // é
      {"a\xC3\xA9z", 3, "a\xC3\xA9"},  // just after it
      {"a\xE2\x82\xAC", 2, "a"},       // €, cut after its first byte
      {"a\xE2\x82\xAC", 3, "a"},       // and after its second
      {"\xF0\x9F\x8E\xB5x", 3, ""},    // a note of four bytes, cut after three
      {"\xF0\x9F\x8E\xB5x", 4, "\xF0\x9F\x8E\xB5"},
      {"caf\xE9 au lait", 4, "caf\xE9"},  // Latin-1, not UTF-8
      {std::string(8, '\x80'), 5, std::string(5, '\x80')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dspsim::Utf8Prefix(c.text, c.max_bytes), c.kept)
        << "\"" << c.text << "\" within " << c.max_bytes;
  }
}

// Well-formed characters of each length are taken whole; what is not one
// (a stray or missing continuation, an overlong form, a surrogate, beyond
// U+10FFFF) starts no character.
TEST(Utf8CharacterLengthTest, TakesOnlyWellFormedCharacters) {
  const struct {
    std::string text;
    std::size_t length;
  } cases[] = {
      {"a", 1},
      {std::string(1, '\0'), 1},
      {"\xC3\xA9", 2},
      {"\xC2\x9B", 2},  // CSI as UTF-8: a character, though a control
      {"\xE2\x82\xAC", 3},
      {"\xF0\x9F\x8E\xB5", 4},
      {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF
      {"\x9B", 0},
      {"\xC3", 0},
      {"\xC3z", 0},
      {"\xE2\x82", 0},
      {"\xC0\x80", 0},          // an overlong NUL
      {"\xE0\x80\xAF", 0},      // an overlong slash
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"\xFF", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dspsim::Utf8CharacterLength(c.text, 0), c.length) << "\"" << c.text << "\"";
  }
  EXPECT_EQ(dspsim::Utf8CharacterLength("ab", 2), 0u);
}

}  // namespace
