/*
 * Pins down the small text helpers of the shell by comparing their results with fixed strings: the
 * window title, the data file path, the sampling rate caption and the time separator. The tests
 * are independent and need no window or application object. Most walk through a table of input and
 * expected output and print the input on failure. The last one feeds real locale formats from
 * QLocale to the helper that the test before it checks with handmade ones.
 */
#include "app/shell_text.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "tests/support/qstring_printer.h"

namespace {

TEST(ApplicationTitle, FileNameCutAtTheFirstDotInTitleCase) {
  // The directory goes first, then all from the first dot: "./ZIROVI.VIZUR.EXE" leaves "ZIROVI",
  // shown as "Zirovi". Only the letters after the first are lowered; a small first letter stays
  // small, as in "zIROVI".
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/ZiroviVizur", "Zirovivizur"},
      {"C:/Program Files/Coravel/ZiroviVizur.exe", "Zirovivizur"},
      {"./ZIROVI.VIZUR.EXE", "Zirovi"},
      {"zIROVI", "zirovi"},
      {"", ""},
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(applicationTitle(path), title) << path;
}

TEST(DataFilePath, JoinedAsTheyStand) {
  EXPECT_EQ(dataFilePath("/home/operator", '/'), "/home/operator/Sample100_Wavelet.OUT");
  // The separator is added even when the folder already ends in one, so the root gives two.
  EXPECT_EQ(dataFilePath("/", '/'), "//Sample100_Wavelet.OUT");
  EXPECT_EQ(dataFilePath("C:\\", '\\'), "C:\\\\Sample100_Wavelet.OUT");
}

TEST(SamplingRateCaption, NoDecimalsInAFieldOfEight) {
  // The field of eight is a minimum: 24000 gets three spaces in front, nine digits simply run
  // longer. A half is rounded up, 24000.5 to 24001.
  const std::pair<double, const char*> cases[] = {
      {24000, "Sampling Rate:    24000 Hz"},
      {0, "Sampling Rate:        0 Hz"},
      {24000.5, "Sampling Rate:    24001 Hz"},
      {123456789, "Sampling Rate: 123456789 Hz"},
      {1e30, "Sampling Rate: 10000000000000000198 Hz"},
  };
  for (const auto& [rate, caption] : cases) EXPECT_EQ(samplingRateCaption(rate), caption) << rate;
  EXPECT_EQ(samplingRateCaption(24000).size(), 26);
}

TEST(TimeSeparator, PunctuationBetweenHoursAndMinutes) {
  // Quoted text does not count as a separator, and spaces around one are dropped, so "HH - mm"
  // gives "-". Without hours or punctuation the answer falls back to ":".
  const std::pair<const char*, const char*> cases[] = {
      {"HH:mm:ss", ":"}, {"h.mm.ss AP", "."}, {"H 'h' mm", ":"}, {"H' h 'mm", ":"},
      {"HH - mm", "-"},  {"mm:ss", ":"},      {"", ":"}};
  for (const auto& [format, separator] : cases)
    EXPECT_EQ(timeSeparatorOf(format), separator) << format;
}

// The status line takes the separator from the long time format of the
// operator's locale.
TEST(TimeSeparator, OfTheLocalesLongTimeFormat) {
  const std::pair<const char*, const char*> cases[] = {
      {"C", ":"},     {"en_US", ":"}, {"de_DE", ":"}, {"fr_CA", ":"},
      {"ko_KR", ":"}, {"ja_JP", ":"}, {"fi_FI", "."}};
  for (const auto& [name, separator] : cases) {
    const QString format = QLocale(QString::fromLatin1(name)).timeFormat(QLocale::LongFormat);
    EXPECT_EQ(timeSeparatorOf(format), separator) << name << " " << format.toStdString();
  }
}

}  // namespace
