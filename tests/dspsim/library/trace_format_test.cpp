/*
 * Pins the exact text of a trace line, from its parts to the whole. Times, path bytes and word
 * lists are formatted on their own first; the line functions then join them to the call's name
 * with tabs and end with a newline. The tests compare strings only and touch no file.
 */
#include "dspsim/library/trace_format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace dspsim {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Times are cut, not rounded: 100512999 ns gives 100.512, not 100.513. Thirty hours are 108000000
// ms, a count of microseconds far beyond 32 bits. A negative time is shown as zero.
TEST(DspsimTraceFormatTest, MillisecondsWithThreeDecimals) {
  const struct {
    nanoseconds time;
    const char* text;
  } cases[] = {
      {nanoseconds(0), "0.000"},
      {microseconds(412), "0.412"},
      {nanoseconds(100'512'999), "100.512"},  // sub-microsecond parts are dropped
      {microseconds(300'100), "300.100"},
      {microseconds(7), "0.007"},
      {milliseconds(1500), "1500.000"},
      {std::chrono::hours(30), "108000000.000"},
      {nanoseconds(-5000), "0.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatMillis(c.time), c.text) << c.time.count() << " ns";
  }
}

// Bytes from space to tilde stay as they are, except the backslash, which is escaped so that an
// escape cannot be confused with path text. 0x1F and 0x7F test the first byte outside each end.
// Escaped tabs and line ends keep a path from splitting a field or a line.
TEST(DspsimTraceFormatTest, PathBytesEscaped) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"/opt/coravel/Sample100_Wavelet.OUT", "/opt/coravel/Sample100_Wavelet.OUT"},
      {"", ""},
      {" ~", " ~"},
      {"C:\\data", "C:\\x5Cdata"},
      {"a\tb", "a\\x09b"},
      {"a\rb\nc", "a\\x0Db\\x0Ac"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1F", "\\x1F"},
      {"\x7F", "\\x7F"},
      {"caf\xC3\xA9", "caf\\xC3\\xA9"},
      {"\xFF", "\\xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeBytes(c.bytes), c.text) << c.text;
  }
}

TEST(DspsimTraceFormatTest, WordsAsUppercaseHex) {
  // The words are printed as bit patterns, so -1 is FFFFFFFF and INT32_MIN is 80000000, and
  // leading zeros are kept.
  const std::vector<int32_t> words = {0x3F800000, 0, -1, 0x0000ABCD, INT32_MIN};
  const struct {
    const int32_t* words;
    int32_t count;
    const char* text;
  } cases[] = {
      {words.data(), 5, "3F800000 00000000 FFFFFFFF 0000ABCD 80000000"},
      {words.data(), 1, "3F800000"},
      {words.data(), 0, ""},
      {words.data(), -3, ""},
      {nullptr, 5, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatWords(c.words, c.count), c.text) << c.count;
  }
}

TEST(DspsimTraceFormatTest, WordListIsCapped) {
  const std::vector<int32_t> words(kTraceWordCap + 5, 0x11111111);
  const std::string text = FormatWords(words.data(), static_cast<int32_t>(words.size()));
  // Eight digits per word and one space between words.
  EXPECT_EQ(text.size(), static_cast<std::size_t>(kTraceWordCap) * 9 - 1);
  // The capped list ends with a complete word and carries no mark that words were left out.
  EXPECT_EQ(text.substr(text.size() - 9), " 11111111");
}

// An empty path or word list still leaves its tab, so the number of fields depends only on the
// call. The count is written as passed, even when it is negative or the pointer is null and no
// words follow.
TEST(DspsimTraceFormatTest, Lines) {
  const std::vector<int32_t> words = {0x3F800000, 0x3F000000};
  const nanoseconds t = microseconds(120'734);
  const struct {
    std::string line;
    const char* expected;
  } cases[] = {
      {TraceInitialize(microseconds(412), "/opt/coravel/Sample100_Wavelet.OUT"),
       "0.412\tVX_Initialize\t/opt/coravel/Sample100_Wavelet.OUT\n"},
      {TraceInitialize(t, "a\tb\\"), "120.734\tVX_Initialize\ta\\x09b\\x5C\n"},
      {TraceInitialize(t, ""), "120.734\tVX_Initialize\t\n"},
      {TraceClose(t), "120.734\tVX_Close\n"},
      {TraceDllVer(t), "120.734\tVX_DLLVer\n"},
      {TraceTx(microseconds(141'002), 100, 128), "141.002\tVX_DSPFuncTx\t100\t128\n"},
      {TraceTx(t, -7, INT32_MIN), "120.734\tVX_DSPFuncTx\t-7\t-2147483648\n"},
      {TraceRx(microseconds(300'100), 200, 128), "300.100\tVX_DSPFuncRx\t200\t128\n"},
      {TraceRx(t, 201, 0), "120.734\tVX_DSPFuncRx\t201\t0\n"},
      {TracePut(t, words.data(), 2), "120.734\tVX_PutIntArray\t2\t3F800000 3F000000\n"},
      {TracePut(t, nullptr, 32), "120.734\tVX_PutIntArray\t32\t\n"},
      {TraceGet(t, words.data(), 1), "120.734\tVX_GetIntArray\t1\t3F800000\n"},
      {TraceGet(t, words.data(), -1), "120.734\tVX_GetIntArray\t-1\t\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.line, c.expected);
  }
}

}  // namespace
}  // namespace dspsim
