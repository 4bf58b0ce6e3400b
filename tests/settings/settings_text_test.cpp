/*
 * Checks the settings text in both directions: settingsFileText turns 32 gains into lines,
 * parseSettingsText turns text back into gains, and sliderPositionOf turns a gain into a position.
 * Parsing accepts nearly any bytes and reports no error: what is missing or unreadable becomes 0.
 * It does not hold values to the slider range, so 75 comes back as 75, and the limit is applied in
 * sliderPositionOf. The helpers at the top build inputs and expected arrays for the table of
 * reading rules.
 */
#include "settings/settings_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// The expected values: the given ones first, the rest 0.
SettingsGains firstValues(std::vector<int> given) {
  // The braces set the values to 0 first, which the missing ones rely on. At most
  // kSettingsValueCount values may be given.
  SettingsGains values{};
  for (size_t i = 0; i < given.size(); ++i) values[i] = given[i];
  return values;
}

// Matches numberedLines for 32 lines or more: of forty lines, 33 to 40 are dropped.
SettingsGains countingFrom1() {
  SettingsGains values{};
  for (int i = 0; i < kSettingsValueCount; ++i) values[i] = i + 1;
  return values;
}

// Lines holding 1, 2, ... count, each ended by the given line end.
std::string numberedLines(int count, const std::string& lineEnd) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + lineEnd;
  return text;
}

// A literal with its embedded NUL bytes, without the terminating one.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
  // N counts the terminating NUL. Building from the pointer alone would stop at the first embedded
  // one.
  return std::string(literal, N - 1);
}

// The view carries the length, so NUL bytes inside the text reach the parser.
SettingsGains parse(const std::string& text) {
  return parseSettingsText(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

TEST(SettingsText, AllZeroGivesThirtyTwoLinesOfZero) {
  const QByteArray text = settingsFileText(SettingsGains{});
  EXPECT_EQ(text.size(), 96);
  QByteArray expected;
  for (int i = 0; i < 32; ++i) expected += "0\r\n";
  EXPECT_EQ(text, expected);
}

TEST(SettingsText, MuteFirstAndTopLastLine) {
  SettingsGains gains{};
  gains[0] = -21;  // right band 1 at position 21
  gains[31] = 60;  // left band 16 at position -60
  const QByteArray text = settingsFileText(gains);
  EXPECT_TRUE(text.startsWith("-21\r\n0\r\n"));
  EXPECT_TRUE(text.endsWith("\r\n0\r\n60\r\n"));
  EXPECT_EQ(text.count("\r\n"), 32);
  // "-21" is two characters longer than "0", and "60" one longer.
  EXPECT_EQ(text.size(), 96 + 2 + 1);
}

// The longest value in the slider range has three characters: 32 lines of 3 + 2 bytes make 160.
TEST(SettingsText, ExtremeFileIsOneHundredSixtyBytes) {
  SettingsGains gains;
  gains.fill(-21);
  EXPECT_EQ(settingsFileText(gains).size(), 160);
}

// The values include both ends of the range, -21 and 60, and zeros between signed numbers. The
// second check goes from text to values and back to text.
TEST(SettingsText, RoundTripKeepsValuesAndText) {
  const SettingsGains gains = {-21, 60, 0,  6, -12, 1,  -1, 59, 10, -20, 33, 7,   -7, 45, 0, -3,
                               -21, 2,  60, 5, -9,  14, 0,  21, -4, 38,  11, -15, 8,  -2, 3, 50};
  const QByteArray text = settingsFileText(gains);
  EXPECT_EQ(parseSettingsText(text), gains);
  EXPECT_EQ(settingsFileText(parseSettingsText(text)), text);
}

// The original tool read "-7dB" as +7 dB: a number followed by anything
// lost its sign. This program keeps the sign of such a number, so a
// hand-written "-7dB" lowers the band by 7 dB as its writer meant; files
// written by either program hold plain integers and read the same.
TEST(SettingsText, MinusSevenDbKeepsItsSignUnlikeTheOriginal) {
  // Reading stops at the first character that does not fit the number: "-12.5" gives -12, and
  // "-0x1G" gives hexadecimal 1 with its sign.
  EXPECT_EQ(parse("-7dB\r\n-12.5\r\n-0x1G\r\n+7dB\r\n"), firstValues({-7, -12, -1, 7}));
  EXPECT_EQ(sliderPositionOf(parse("-7dB")[0]), 7);
}

struct ReadCase {
  const char* name;
  // A std::string rather than a char pointer, because some cases contain NUL bytes.
  std::string text;
  SettingsGains expected;
};

// The first word of a line counts and the rest is dropped; lines of blanks take no place among the
// values, while a word that is no number takes one as 0. A lone CR does not end a line, so "1",
// CR, "2" is one line with the value 1. Ctrl-Z ends the whole input wherever it stands, even in
// the dropped rest of a line. Numbers too large for an int stop at INT_MAX or INT_MIN.
TEST(SettingsText, ReadingRules) {
  // Fills the 32 bytes a word may have, so the 5 after it is cut off and the value is 0; the 9 on
  // the next line is still read. With 31 zeros the 7 is the last byte that fits.
  const std::string zeros32(32, '0');
  const std::vector<ReadCase> cases = {
      {"single value", "6\r\n", firstValues({6})},
      {"no final line end", "6", firstValues({6})},
      {"blanks around", "  6  \r\n\t7\t\r\n", firstValues({6, 7})},
      {"blank lines passed over", "1\r\n\r\n   \r\n\r\n2\r\n", firstValues({1, 2})},
      {"decimal fraction", "12.5\r\n3\r\n", firstValues({12, 3})},
      {"unit after number", "-7dB\r\n", firstValues({-7})},
      {"negative", "-7\r\n", firstValues({-7})},
      {"letters", "abc\r\n5\r\n", firstValues({0, 5})},
      {"above range", "75\r\n", firstValues({75})},
      {"below range", "-30\r\n", firstValues({-30})},
      {"second word on line dropped", "4 5\r\n6\r\n", firstValues({4, 6})},
      {"dollar hex", "$1F", firstValues({31})},
      {"0x hex", "0x1F", firstValues({31})},
      {"negative 0X hex", "-0X10", firstValues({-16})},
      {"x hex", "x10", firstValues({16})},
      {"negative dollar hex", "-$a", firstValues({-10})},
      {"plus sign", "+5", firstValues({5})},
      {"plus then junk", "+5x", firstValues({5})},
      {"sign alone", "-", firstValues({0})},
      {"double sign", "--5", firstValues({0})},
      {"partial hex", "0x1G", firstValues({1})},
      {"dollar alone", "$", firstValues({0})},
      {"0x alone", "0x", firstValues({0})},
      {"high byte is not a blank",
       "\xA0"
       "5",
       firstValues({0})},
      {"ten lines", numberedLines(10, "\r\n"), firstValues({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      {"forty lines", numberedLines(40, "\r\n"), countingFrom1()},
      {"LF only", numberedLines(32, "\n"), countingFrom1()},
      {"CR only", numberedLines(32, "\r"), firstValues({1})},
      {"Ctrl-Z between values",
       "1\r\n2\r\n\x1a"
       "3\r\n4\r\n",
       firstValues({1, 2})},
      {"Ctrl-Z inside token",
       "12\x1a"
       "3\r\n4\r\n",
       firstValues({12})},
      {"Ctrl-Z in rest of line", "5 x\x1a\n6\r\n", firstValues({5})},
      {"Ctrl-Z in leading blanks",
       "  \x1a"
       "7\r\n",
       firstValues({0})},
      {"empty", "", firstValues({})},
      {"only blanks", " \r\n\r\n\t", firstValues({})},
      {"token cut at 32 bytes", zeros32 + "5\r\n9\r\n", firstValues({0, 9})},
      {"token of exactly 32 bytes", std::string(31, '0') + "7\r\n8\r\n", firstValues({7, 8})},
      {"NUL bytes are blanks",
       bytes("\0\0"
             "6\0"
             "7\r\n\0"
             "8"),
       firstValues({6, 8})},
      {"saturates high", "99999999999", firstValues({INT_MAX})},
      {"saturates low", "-99999999999", firstValues({INT_MIN})},
      {"hex beyond range", "0xFFFFFFFF", firstValues({INT_MAX})},
      {"int max", "2147483647", firstValues({INT_MAX})},
      {"one above int max", "2147483648", firstValues({INT_MAX})},
      {"int min", "-2147483648", firstValues({INT_MIN})},
      {"int min in hex", "-0x80000000", firstValues({INT_MIN})},
      {"long run of digits", std::string(32, '9'), firstValues({INT_MAX})},
  };
  for (const ReadCase& c : cases) {
    // Adds the case's name to a failure, which would otherwise show two arrays without telling the
    // input.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse(c.text), c.expected);
  }
}

// Positions run from -60 to 21, so a gain of 61 gives -60 and -22 gives 21. The rows beside both
// limits catch a bound that is off by one. INT_MIN has no positive counterpart in an int, so a
// plain negation before the clamp would overflow; the row still expects 21.
TEST(SettingsText, SliderPositionIsClampedNegation) {
  const struct {
    int gainDb;
    int position;
  } cases[] = {
      {6, -6},   {0, 0},    {-12, 12}, {-7, 7},   {60, -60}, {61, -60},      {75, -60},
      {-21, 21}, {-22, 21}, {-30, 21}, {59, -59}, {-20, 20}, {INT_MAX, -60}, {INT_MIN, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gainDb);
    EXPECT_EQ(sliderPositionOf(c.gainDb), c.position);
  }
}

}  // namespace
