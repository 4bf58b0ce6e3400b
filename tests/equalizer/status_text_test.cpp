/*
 * Checks that the status text shows a 24-hour time with two digits in each field, joined by the
 * given separator, and that an empty separator gives colons, as in 23:59:59.
 */
#include "equalizer/status_text.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusText, TwentyFourHourTimeWithTheRegionalSeparator) {
  struct Case {
    QTime time;
    const char* separator;
    const char* text;
  };
  const Case cases[] = {
      {QTime(14, 5, 9), ":", "DSP Programmed...14:05:09"},
      {QTime(9, 3, 7), ":", "DSP Programmed...09:03:07"},
      {QTime(21, 30, 0), ":", "DSP Programmed...21:30:00"},
      {QTime(0, 0, 0), ".", "DSP Programmed...00.00.00"},
      {QTime(23, 59, 59), "", "DSP Programmed...23:59:59"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(statusText(c.time, QString::fromUtf8(c.separator)), c.text) << c.text;
}

}  // namespace
