#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Texts and byte strings of the application shell, as pure functions.

inline const QString kDataFileName = QStringLiteral("Sample100_Wavelet.OUT");

// Message box caption: the executable's name without folder, cut at its first
// dot, every character after the first in lower case ("Zirovivizur").
QString applicationTitle(const QString& executablePath);

// The start directory, a separator and the data file name, joined as they
// stand: at a root, which already ends in a separator, two stand in a row.
QString dataFilePath(const QString& startDirectory, QChar separator);

// "Sampling Rate: " + the rate with no decimals in a field of 8 (at most 20
// characters of number) + " Hz".
QString samplingRateCaption(double samplingRate);

// The separator between hours and minutes in a time format such as
// "HH:mm:ss": the punctuation there, without letters, digits, spaces or
// quotes; ":" when that leaves nothing.
QString timeSeparatorOf(const QString& timeFormat);
