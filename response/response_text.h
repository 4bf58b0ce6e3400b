#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "response/frequency_response.h"

// The frequency response as text: the rows of the table and of the CSV file,
// the read-out under the pointer and the plot's accessible description.
namespace response {

// One frequency of the response, as the table and the CSV file show it:
// Hz, left measured, right measured, left asked, right asked, and after an
// import left and right target.
struct ResponseRow {
  double hz = 0;
  double leftMeasuredDb = 0;
  double rightMeasuredDb = 0;
  double leftAskedDb = 0;
  double rightAskedDb = 0;
  bool hasTarget = false;
  double leftTargetDb = 0;
  double rightTargetDb = 0;
};

// One row per measured frequency; none without a measurement.
std::vector<ResponseRow> responseRows(const FrequencyResponse& response);

// The column captions of the table and the CSV file; the target's two
// columns follow the others when there is one.
QStringList columnCaptions(bool withTarget = false);

// The table's headings: the captions with the channel on a line above what
// it holds ("Left" over "measured dB"), so that seven columns fit whole
// in the window's start width.
QStringList tableHeadings(bool withTarget = false);

// A measured level with two decimals, an asked one as a whole number; an
// empty text for a level there is none of or for -infinity, which the table
// shows as "Mute" (`silence`).
QString measuredText(double db, const QString& silence);
QString askedText(double db, const QString& silence);
QString frequencyText(double hz);

// The table's cells of a row, in column order.
QStringList tableCells(const ResponseRow& row);

// The CSV file: the captions, then one line per row, CR LF after each line;
// Mute and missing levels as empty fields.
QByteArray responseCsv(const std::vector<ResponseRow>& rows);

// What the pointer at `hz` reads: the nearest measured frequency, then on a
// line for each channel its measured and asked levels there, and the
// target's.
QString pointerReadout(const std::vector<ResponseRow>& rows, double hz);

// The plot in words, for screen readers.
QString plotDescription(const FrequencyResponse& response);

}  // namespace response
