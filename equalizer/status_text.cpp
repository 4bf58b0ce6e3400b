/*
 * Formats the text that the equalizer hands its observers after each programming.
 */
#include "equalizer/status_text.h"

QString statusText(QTime time, const QString& timeSeparator) {
  const QString separator = timeSeparator.isEmpty() ? QStringLiteral(":") : timeSeparator;
  const auto twoDigits = [](int value) {
    // Width 2, base 10, filled with zeros: 7 becomes 07.
    return QStringLiteral("%1").arg(value, 2, 10, QChar('0'));
  };
  return QStringLiteral("DSP Programmed...") + twoDigits(time.hour()) + separator +
         twoDigits(time.minute()) + separator + twoDigits(time.second());
}
