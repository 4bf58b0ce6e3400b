#include "dspsim/library/length_prefixed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dspsim {
namespace {

TEST(DspsimLengthPrefixedTest, ReadsExactlyTheCountedBytes) {
  // Each buffer holds exactly 1 + n bytes, so a read past them is caught by
  // the address sanitizer.
  const struct {
    std::vector<uint8_t> bytes;
    std::string text;
  } cases[] = {
      {{3, 'a', 'b', 'c'}, "abc"},
      {{0}, ""},
      {{2, 0, 'x'}, std::string("\0x", 2)},
      {{2, 0xC3, 0xA9}, "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadLengthPrefixed(c.bytes.data()), c.text);
  }
}

TEST(DspsimLengthPrefixedTest, LongestText) {
  std::vector<uint8_t> bytes(256, 'p');
  bytes[0] = 255;
  EXPECT_EQ(ReadLengthPrefixed(bytes.data()), std::string(255, 'p'));
}

TEST(DspsimLengthPrefixedTest, NullIsEmpty) { EXPECT_EQ(ReadLengthPrefixed(nullptr), ""); }

}  // namespace
}  // namespace dspsim
