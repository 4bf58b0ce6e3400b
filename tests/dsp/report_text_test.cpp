/*
 * Pins the arithmetic and the exact wording of the equalizer and transfer reports. The count tests
 * come first, because a reply's size in bytes becomes a value count, which in turn decides the
 * pairs and the words to fetch. The text tests then go from a single index or decibel value up to
 * whole reports. Values are given as 32-bit words holding floats, and long reports are split at
 * the carriage return so that single lines can be checked.
 */
#include "dsp/report_text.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/support/qstring_printer.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

uint32_t WordOf(float v) { return std::bit_cast<uint32_t>(v); }
double FloatOf(uint32_t word) { return static_cast<double>(std::bit_cast<float>(word)); }

QString Cr() { return QStringLiteral("\r"); }

// Words holding the values first, first + 1, ... in order.
std::vector<uint32_t> CountingWords(int count) {
  // The values start at 1, so word i - 1 holds i and a line's linear text tells which word it came
  // from.
  std::vector<uint32_t> words;
  for (int i = 1; i <= count; ++i) words.push_back(WordOf(static_cast<float>(i)));
  return words;
}

// The count is bytes / 4 with ties going to the even number: 130 gives 32.5 and then 32, while 134
// gives 33.5 and then 34. Negative sizes follow the same rule, so -6 gives -1.5 and then -2. The
// largest size rounds up to 536870912.
TEST(ReportCountTest, ValueCountRoundsHalvesToEven) {
  const struct {
    int32_t bytes;
    int32_t count;
  } cases[] = {{128, 32},
               {130, 32},
               {134, 34},
               {2, 0},
               {-2, 0},
               {6, 2},
               {10, 2},
               {14, 4},
               {-6, -2},
               {0, 0},
               {3, 1},
               {1, 0},
               {-1, 0},
               {-3, -1},
               {kMax, 536870912},
               {kMin, -536870912},
               {kMin + 2, -536870912}};
  for (const auto& c : cases) EXPECT_EQ(ValueCount(c.bytes), c.count) << "bytes=" << c.bytes;
}

// Rounding n / 2 to even can give more lines than there are full pairs: 7 gives 3.5 and then 4, so
// the fourth line has no right half. It can also leave a value out, as 5 gives 2.5 and then 2.
TEST(ReportCountTest, PairCountRoundsHalvesToEven) {
  const struct {
    int32_t n;
    int32_t m;
  } cases[] = {{4, 2},
               {5, 2},
               {6, 3},
               {7, 4},
               {1, 0},
               {3, 2},
               {0, 0},
               {-1, 0},
               {-3, -2},
               {kMax, 1073741824},
               {kMin, -1073741824},
               {kMin + 1, -1073741824}};
  for (const auto& c : cases) EXPECT_EQ(PairCount(c.n), c.m) << "n=" << c.n;
}

// Negative counts give 0 and large ones stop at 10000, so the result can serve directly as a fetch
// size.
TEST(ReportCountTest, TxWordsToFetchStaysWithinTheBuffer) {
  const struct {
    int32_t n;
    int32_t words;
  } cases[] = {{kMin, 0}, {-5, 0},        {0, 0},         {1, 1},
               {7, 7},    {10000, 10000}, {10001, 10000}, {kMax, 10000}};
  for (const auto& c : cases) EXPECT_EQ(TxWordsToFetch(c.n), c.words) << "n=" << c.n;
}

// Three is the least width, so an index of 1000 is shown whole and makes its line one character
// longer.
TEST(ReportTextTest, IndexTextIsRightAlignedToThree) {
  EXPECT_EQ(IndexText(1), QStringLiteral("  1"));
  EXPECT_EQ(IndexText(42), QStringLiteral(" 42"));
  EXPECT_EQ(IndexText(999), QStringLiteral("999"));
  EXPECT_EQ(IndexText(1000), QStringLiteral("1000"));
}

// The text is 20 times the base-10 logarithm with two decimals, so 0.5 gives -6.02. Zero, negative
// values and not-a-number give the caller's error text instead, while positive infinity counts as
// a value. 0.9999 is slightly below 0 dB and keeps its minus sign after rounding.
TEST(ReportTextTest, DecibelTextMatchesTable) {
  const struct {
    double v;
    const char* expected;
  } cases[] = {
      {0.0, "E"},
      {-0.0, "E"},
      {-0.5, "E"},
      {-kInf, "E"},
      {kNan, "E"},
      {-kNan, "E"},
      {kInf, "INF"},
      {1.0, "0.00"},
      {0.5, "-6.02"},
      {2.0, "6.02"},
      {1000.0, "60.00"},
      {3.0, "9.54"},
      {0.9999, "-0.00"},
      {1e-5, "-100.00"},
      {FloatOf(0x00000001), "-897.07"},
      {FloatOf(0x7f7fffff), "770.64"},
  };
  for (const auto& c : cases) {
    // The caller supplies the error text because the two reports pad theirs differently: "ErrordB"
    // in one and "Error   dB" in the other.
    EXPECT_EQ(DecibelText(c.v, QStringLiteral("E")), QString::fromLatin1(c.expected))
        << "v=" << c.v;
  }
}

// Right bands at -6 dB, left bands at +6 dB: a report with its channels
// swapped reads differently.
TEST(EqualizerReportTest, TheFullReportRightChannelFirst) {
  // The first 16 words belong to the right channel and the last 16 to the left.
  std::array<uint32_t, 32> words;
  std::fill(words.begin(), words.begin() + 16, WordOf(0.5f));
  std::fill(words.begin() + 16, words.end(), WordOf(2.0f));
  const QString right = QStringLiteral("-6.02dB = X 0.50\r");
  const QString left = QStringLiteral("6.02dB = X 2.00\r");
  // Every line ends with a carriage return, and one more closes the report, leaving an empty line
  // at the end.
  const QString expected = QStringLiteral("Number of Values: 32\r\rGain Values: \rRIGHT: \r") +
                           right.repeated(16) + QStringLiteral("LEFT: \r") + left.repeated(16) +
                           Cr();

  EXPECT_EQ(EqualizerReportText(128, words), expected);
}

TEST(EqualizerReportTest, ShowsEveryWordInChannelOrderWhateverItHolds) {
  std::array<uint32_t, 32> words;
  // Words that no case replaces stay at 1.0, so their lines are known too.
  words.fill(WordOf(1.0f));
  // The decibel text and the linear text fail separately. Negative infinity has no decibels but
  // still shows -INF, and the smallest float has -897.07 dB although its linear text rounds to
  // 0.00. Words 16, 17 and 32 mark the borders of the two channels.
  const struct {
    int word;  // 1 to 32
    uint32_t bits;
    const char* line;
  } cases[] = {
      {1, WordOf(0.0f), "ErrordB = X 0.00"},
      {2, WordOf(-0.0f), "ErrordB = X 0.00"},
      {3, WordOf(-0.5f), "ErrordB = X -0.50"},
      {4, WordOf(1000.0f), "60.00dB = X 1000.00"},
      {5, WordOf(0.5f), "-6.02dB = X 0.50"},
      {6, 0x7fc00000, "ErrordB = X  NAN"},
      {7, 0xffc00000, "ErrordB = X  NAN"},
      {8, 0x7f800001, "ErrordB = X  NAN"},
      {9, 0x7f800000, "INFdB = X  INF"},
      {10, 0xff800000, "ErrordB = X -INF"},
      {11, 0x00000001, "-897.07dB = X 0.00"},
      {16, 0x7f7fffff, "770.64dB = X 340282346638528859811704183484516925440.00"},
      {17, WordOf(2.0f), "6.02dB = X 2.00"},
      {32, WordOf(0.0f), "ErrordB = X 0.00"},
  };
  for (const auto& c : cases) words[static_cast<std::size_t>(c.word - 1)] = c.bits;

  // A reply size of 0 changes the count label but not the bands: all 32 words are still listed.
  const QStringList lines = EqualizerReportText(0, words).split(u'\r');

  EXPECT_EQ(lines[0], QStringLiteral("Number of Values: 0"));
  ASSERT_EQ(lines.size(), 39);  // 37 lines, the closing CR and the empty rest
  for (const auto& c : cases) {
    // Right bands sit on lines 5 to 20, left bands on lines 22 to 37.
    const int line = c.word <= 16 ? 3 + c.word : 4 + c.word;
    EXPECT_EQ(lines[line], QString::fromLatin1(c.line)) << "word " << c.word;
  }
  EXPECT_EQ(lines[20], QStringLiteral("LEFT: "));
  EXPECT_EQ(lines[15], QStringLiteral("0.00dB = X 1.00"));  // word 12, untouched
}

// The label is worked out from the reply size alone, so 134 bytes say 34 and a negative size gives
// a negative number, while the number of lines stays the same.
TEST(EqualizerReportTest, CountLabelFollowsTheReplySize) {
  std::array<uint32_t, 32> words;
  words.fill(WordOf(1.0f));
  const struct {
    int32_t bytes;
    const char* first;
  } cases[] = {{130, "Number of Values: 32"},
               {134, "Number of Values: 34"},
               {-8, "Number of Values: -2"},
               {kMin, "Number of Values: -536870912"}};
  for (const auto& c : cases) {
    const QStringList lines = EqualizerReportText(c.bytes, words).split(u'\r');
    EXPECT_EQ(lines[0], QString::fromLatin1(c.first));
    EXPECT_EQ(lines.size(), 39);
  }
}

// Line i pairs word i with word i + m, m being half the value count.
TEST(TxReportTest, PairsTheHalvesLineByLine) {
  // Nine spaces part the left half from the right one. A line without a right half ends without
  // them.
  const QString gap(9, u' ');
  // With five values m is 2, so the lines pair 1 with 3 and 2 with 4, and the fifth is not shown.
  // With seven m is 4, and word 4 would need a word 8, so it stands alone. When fewer words are
  // given than the count says, the missing right halves are left out in the same way. The bits
  // 0x80000001 are a tiny negative number, whose linear text keeps its sign, unlike that of
  // negative zero.
  const struct {
    const char* name;
    int32_t n;
    std::vector<uint32_t> words;
    QString expected;
  } cases[] = {
      {"four words, two lines",
       4,
       {WordOf(1.0f), WordOf(0.5f), WordOf(0.0f), WordOf(2.0f)},
       "  1:  0.00dB = X   1.0000" + gap + "  1:  Error   dB = X   0.0000\r" +
           "  2:  -6.02dB = X   0.5000" + gap + "  2:  6.02dB = X   2.0000\r"},
      {"negative zero is an error with a zero linear text",
       2,
       {WordOf(-0.0f), WordOf(-0.0f)},
       "  1:  Error   dB = X   0.0000" + gap + "  1:  Error   dB = X   0.0000\r"},
      {"five values pair the first four and leave the fifth", 5, CountingWords(5),
       "  1:  0.00dB = X   1.0000" + gap + "  1:  9.54dB = X   3.0000\r" +
           "  2:  6.02dB = X   2.0000" + gap + "  2:  12.04dB = X   4.0000\r"},
      {"seven values end with a left half alone", 7, CountingWords(7),
       "  1:  0.00dB = X   1.0000" + gap + "  1:  13.98dB = X   5.0000\r" +
           "  2:  6.02dB = X   2.0000" + gap + "  2:  15.56dB = X   6.0000\r" +
           "  3:  9.54dB = X   3.0000" + gap + "  3:  16.90dB = X   7.0000\r" +
           "  4:  12.04dB = X   4.0000\r"},
      {"never reads past the words given",
       4,
       {WordOf(1.0f), WordOf(2.0f)},
       QStringLiteral("  1:  0.00dB = X   1.0000\r  2:  6.02dB = X   2.0000\r")},
      {"odd words give their texts",
       4,
       {0xffc00001, 0x7f800000, 0xff800000, 0x80000001},
       "  1:  Error   dB = X      NAN" + gap + "  1:  Error   dB = X     -INF\r" +
           "  2:  INFdB = X      INF" + gap + "  2:  Error   dB = X  -0.0000\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(TxReportText(c.n, c.words), c.expected) << c.name;
}

// One value rounds to zero pairs, so even a word that is present gives no line. Zero and negative
// counts, down to the smallest integer, end the same way without any words.
TEST(TxReportTest, CountsBelowTwoGiveAnEmptyReport) {
  const std::vector<uint32_t> one = {WordOf(1.0f)};
  EXPECT_TRUE(TxReportText(1, one).isEmpty());
  EXPECT_TRUE(TxReportText(0, {}).isEmpty());
  EXPECT_TRUE(TxReportText(-4, {}).isEmpty());
  EXPECT_TRUE(TxReportText(kMin, {}).isEmpty());
}

TEST(TxReportTest, CountsBeyondTheBufferShowTheFirstWordsAndSaySo) {
  // The words are prepared as a command would fetch them: 12000 values are reported but only 10000
  // read.
  const std::vector<uint32_t> words = CountingWords(TxWordsToFetch(12000));
  ASSERT_EQ(words.size(), 10000u);

  const QStringList lines = TxReportText(12000, words).split(u'\r');

  ASSERT_EQ(lines.size(), 5002);  // 5000 pairs, the note and the empty rest
  // The halves are taken from the words read, not from the count reported: word 1 is paired with
  // word 5001, where half of 12000 would give 6001.
  EXPECT_EQ(lines[0], QStringLiteral("  1:  0.00dB = X   1.0000"
                                     "         "
                                     "  1:  73.98dB = X 5001.0000"));
  // The last pair has a four-digit index and a linear value wider than its column, and both are
  // shown whole.
  EXPECT_EQ(lines[4999], QStringLiteral("5000:  73.98dB = X 5000.0000"
                                        "         "
                                        "5000:  80.00dB = X 10000.0000"));
  // The note follows the last pair and names both numbers, so the reader can tell that the report
  // is cut short.
  EXPECT_EQ(lines[5000], QStringLiteral("Only the first 10000 of 12000 values were read."));
  EXPECT_TRUE(lines[5001].isEmpty());
}

}  // namespace
