#pragma once

#include <QString>
#include <QTime>

// "DSP Programmed..." directly followed by the time of day: 24-hour, two
// digits each, joined by the regional time separator (":" when it is empty).
QString statusText(QTime time, const QString& timeSeparator);
