/*
 * Checks the fixed-point formatter against a table of values, widths and decimals, each with the
 * exact text it must give. The cases cover rounding, signs, padding, very large and very small
 * numbers, infinities and not-a-number.
 */
#include "dsp/fixed_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "tests/support/qstring_printer.h"

namespace {

// Widening a float to double is exact for finite values, so the table can name a number by its
// bits, such as the smallest float, 0x00000001.
double FloatOf(uint32_t word) { return static_cast<double>(std::bit_cast<float>(word)); }

// The width is a minimum: shorter texts get spaces on the left. Zero or a negative width adds
// none.
struct FixedCase {
  double x;
  int width;
  int decimals;
  const char* expected;
};

TEST(FixedTextTest, MatchesTable) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  // Rounding looks at the stored binary value: 1.005 lies just below the tie and gives 1.00, while
  // 0.125 is an exact tie and gives 0.13. A negative value that rounds to zero keeps its minus
  // sign, but negative zero itself has none. Decimals of -1 act like 0, and not-a-number never
  // shows a sign.
  const FixedCase cases[] = {
      {1.0, 4, 2, "1.00"},
      {-6.0206, 4, 2, "-6.02"},
      {0.5, 8, 4, "  0.5000"},
      {0.0, 6, 2, "  0.00"},
      {12.345, 10, 1, "      12.3"},
      // Exact ties go away from zero, whatever the sign.
      {0.125, 0, 2, "0.13"},
      {-0.125, 0, 2, "-0.13"},
      {0.375, 4, 2, "0.38"},
      {-0.375, 4, 2, "-0.38"},
      {2.5, 0, 0, "3"},
      {-2.5, 0, 0, "-3"},
      {0.5, 0, 0, "1"},
      {1.5, 0, 0, "2"},
      // Decimal-looking ties that are not ties in binary.
      {1.005, 0, 2, "1.00"},
      {-1.005, 0, 2, "-1.00"},
      {9.995, 0, 2, "9.99"},
      {99.995, 0, 2, "100.00"},
      // Carries through every digit.
      {9.999, 4, 2, "10.00"},
      {999.9999, 0, 2, "1000.00"},
      {0.9999, 0, 2, "1.00"},
      // Signs and zero.
      {-0.001, 0, 2, "-0.00"},
      {-0.0, 4, 2, "0.00"},
      {-0.5, 4, 2, "-0.50"},
      // Texts wider than the width stay whole.
      {1000.0, 4, 2, "1000.00"},
      {123.456, 2, 1, "123.5"},
      {1.0, -3, 2, "1.00"},
      {2.5, 0, -1, "3"},
      // Full digits, no exponents, however large or small.
      {3.4e38, 4, 2, "339999999999999996123846586046231871488.00"},
      {-3.4e38, 4, 2, "-339999999999999996123846586046231871488.00"},
      {FloatOf(0x7f7fffff), 4, 2, "340282346638528859811704183484516925440.00"},
      {FloatOf(0x00000001), 4, 2, "0.00"},
      {-FloatOf(0x00000001), 4, 2, "-0.00"},
      {FloatOf(0x00000001), 0, 50, "0.00000000000000000000000000000000000000000000140130"},
      {0.1, 0, 30, "0.100000000000000005551115123126"},
      {std::numeric_limits<double>::denorm_min(), 0, 3, "0.000"},
      // Infinities and not-a-number, aligned like numbers.
      {kInf, 4, 2, " INF"},
      {-kInf, 4, 2, "-INF"},
      {-kInf, 6, 2, "  -INF"},
      {kNan, 4, 2, " NAN"},
      {-kNan, 0, 2, "NAN"},
      {FloatOf(0x7f800001), 4, 2, " NAN"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FixedText(c.x, c.width, c.decimals), QString::fromLatin1(c.expected))
        << "x=" << c.x << " width=" << c.width << " decimals=" << c.decimals;
  }
}

}  // namespace
