/*
 * Checks that numbers in the reports keep their point and gain no grouping while the C library
 * runs under a German locale. The suite compiles that locale once and points the C library at it
 * through LOCPATH. Each test then switches to it before its body and back to "C" afterwards. One
 * test compares fixed texts, one compares a whole transfer report, and the last builds the same
 * equalizer report under both locales and compares the two.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <array>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dsp/fixed_text.h"
#include "dsp/report_text.h"
#include "tests/support/qstring_printer.h"

namespace {

// The name serves both as the folder localedef writes and as the name setlocale looks up below
// LOCPATH, so the two must stay the same.
constexpr const char* kCommaLocale = "de_DE.UTF-8";

uint32_t WordOf(float v) { return std::bit_cast<uint32_t>(v); }

// The program runs under whatever locale the operator has; the toolkit hands
// it to the C library at start-up. A German locale writes "1,5" and groups
// thousands with ".", so it shows at once any number that goes through the
// C library's formatting. The locale is compiled into a private folder, so
// the test needs no locale installed on the machine.
class CommaLocaleTest : public testing::Test {
 protected:
  // LOCPATH has to be set before SetUp first calls setlocale, or the name would be looked up in
  // the system's own folders. The slash in the output path makes localedef write a plain folder
  // there instead of adding to the system archive.
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir();
    ASSERT_TRUE(folder_->isValid());
    const std::string path = folder_->path().toStdString();
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + path + "/" + kCommaLocale + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_EQ(setenv("LOCPATH", path.c_str(), 1), 0);
  }

  static void TearDownTestSuite() {
    unsetenv("LOCPATH");
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, kCommaLocale), nullptr);
    // Without this check, a locale that loaded but still used a point would let the tests pass
    // without proving anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  }

  // The locale belongs to the whole process, so it is put back for whatever test runs next.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  static QTemporaryDir* folder_;
};

QTemporaryDir* CommaLocaleTest::folder_ = nullptr;

TEST_F(CommaLocaleTest, FixedTextKeepsThePointAndNoGrouping) {
  const struct {
    double x;
    int width;
    int decimals;
    const char* expected;
  } cases[] = {
      {1.0, 4, 2, "1.00"},
      {-6.0206, 4, 2, "-6.02"},
      {0.5, 8, 4, "  0.5000"},
      {24000.0, 8, 0, "   24000"},
      {1234567.8125, 0, 4, "1234567.8125"},
      {0.1, 0, 20, "0.10000000000000000555"},
      {3.4e38, 0, 1, "339999999999999996123846586046231871488.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FixedText(c.x, c.width, c.decimals), QString::fromLatin1(c.expected))
        << "x=" << c.x << " width=" << c.width << " decimals=" << c.decimals;
  }
}

TEST_F(CommaLocaleTest, TxReportIsTheSameAsUnderTheCLocale) {
  const std::array<uint32_t, 4> words = {WordOf(1.0f), WordOf(0.5f), WordOf(0.0f), WordOf(2.0f)};
  EXPECT_EQ(TxReportText(4, words), QStringLiteral("  1:  0.00dB = X   1.0000"
                                                   "           1:  Error   dB = X   0.0000\r"
                                                   "  2:  -6.02dB = X   0.5000"
                                                   "           2:  6.02dB = X   2.0000\r"));
}

TEST_F(CommaLocaleTest, EqualizerReportIsTheSameAsUnderTheCLocale) {
  std::array<uint32_t, 32> words{};
  // Word k holds 60 - 3k dB as a factor: word 0 is 1000 and word 20 is 1. The last word is then
  // set to zero to bring in the error text as well.
  for (std::size_t k = 0; k < words.size(); ++k)
    words[k] =
        WordOf(static_cast<float>(std::pow(10.0, (60.0 - 3.0 * static_cast<double>(k)) / 20)));
  words[31] = 0;

  // SetUp has already chosen the German locale, so the reference text needs a switch to "C" and
  // back.
  std::setlocale(LC_ALL, "C");
  const QString underC = EqualizerReportText(128, words);
  ASSERT_NE(std::setlocale(LC_ALL, kCommaLocale), nullptr);

  const QString underComma = EqualizerReportText(128, words);
  EXPECT_EQ(underComma, underC);
  // The value 1000 is the one that would show grouping, and the carriage returns on both sides pin
  // the whole line.
  EXPECT_TRUE(underComma.contains(QStringLiteral("\r60.00dB = X 1000.00\r")))
      << underComma.toStdString();
  EXPECT_FALSE(underComma.contains(u',')) << underComma.toStdString();
}

}  // namespace
