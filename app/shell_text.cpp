/*
 * Builds the shell's strings from values handed in, keeping no state between calls. The functions
 * don't depend on each other, and the time separator is the only result found by scanning its
 * input.
 */
#include "app/shell_text.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>

#include "dsp/fixed_text.h"

namespace {
constexpr int kRateFieldWidth = 8;
constexpr int kMaxRateCharacters = 20;
}  // namespace

QString applicationTitle(const QString& executablePath) {
  // Section 0 ends at the first dot, not the last: "/opt/TOOL.v2.bin" gives "TOOL", and then
  // "Tool". A file name that starts with a dot gives an empty caption.
  const QString name = QFileInfo(executablePath).fileName().section(QLatin1Char('.'), 0, 0);
  if (name.isEmpty()) return name;
  return name.left(1) + name.mid(1).toLower();
}

QString dataFilePath(const QString& startDirectory, QChar separator) {
  return startDirectory + separator + kDataFileName;
}

QString samplingRateCaption(double samplingRate) {
  const QString number = FixedText(samplingRate, kRateFieldWidth, 0).left(kMaxRateCharacters);
  return QStringLiteral("Sampling Rate: ") + number + QStringLiteral(" Hz");
}

QString timeSeparatorOf(const QString& timeFormat) {
  const auto isHour = [](QChar c) { return c == QLatin1Char('h') || c == QLatin1Char('H'); };
  const auto hours = std::find_if(timeFormat.begin(), timeFormat.end(), isHour);
  // Each search starts where the previous one stopped, so an "m" ahead of the hours is not taken
  // for the minutes. In "HH.mm" the range from afterHours to minutes holds just ".". Without an
  // hour letter all three iterators reach the end and the fallback applies.
  const auto afterHours = std::find_if_not(hours, timeFormat.end(), isHour);
  const auto minutes = std::find(afterHours, timeFormat.end(), QLatin1Char('m'));
  // Some locales put words between hours and minutes ("HH 'h' mm", "h시 m분"):
  // the quotes that mark them and the words themselves are no separator.
  QString separator;
  if (hours != timeFormat.end() && minutes != timeFormat.end()) {
    std::copy_if(afterHours, minutes, std::back_inserter(separator),
                 [](QChar c) { return c.isPunct() && c != QLatin1Char('\''); });
  }
  return separator.isEmpty() ? QStringLiteral(":") : separator;
}
