#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

#include "equalizer/target_curve.h"
#include "settings/settings_text.h"

// GraphicEQ text, the curves that AutoEq publishes for headphones and that
// Equalizer APO and EasyEffects read: in as a curve per channel and the 32
// band gains it gives, out as an Equalizer APO configuration of the gains.

// A filter line of a type the import does not read: its line (from 1) and
// the type as the file names it.
struct UnreadFilter {
  int line = 0;
  QString type;
};

// The two channels' curves of a file, its preamp and filters included, and
// the filters left out of them.
struct GraphicEqTarget {
  band::TargetCurve left;
  band::TargetCurve right;
  std::vector<UnreadFilter> unread;
};

// What is wrong with a file, and where: line and position (characters,
// both from 1); line 0 when the fault is the file as a whole.
struct GraphicEqError {
  int line = 0;
  int position = 0;
  QString what;
};

struct GraphicEqRead {
  bool ok = false;
  GraphicEqTarget target;  // when ok
  GraphicEqError error;    // when not ok
};

// The largest level, in dB either way, that a point of a curve or a preamp
// may have: far beyond anything a band plays (-20..+60 dB, or silence), and
// small enough that the levels of any file the import takes add up to a
// finite sum.
inline constexpr int kLargestLevelDb = 1000;

// Reads an AutoEq file (one "GraphicEQ:" line, or the "Filter N:" lines of
// a ParametricEQ.txt), REW's filter settings or an Equalizer APO
// configuration: "Preamp:" lines, "Channel:" lines (L, R, all, 1, 2, several
// of them; other channels are not ours), "GraphicEQ:" lines and "Filter:"
// lines (parametric_eq.h), each applying to the channels the last "Channel:"
// line named (both before the first). Curves, filters and preamps on one
// channel add up in dB, as APO applies them in a row. A filter of a type not
// read is kept in `unread`; a file of such filters alone is refused. Every
// other line is skipped. A level or preamp beyond kLargestLevelDb is
// refused with its line and position. UTF-8, with or without a byte order
// mark, or UTF-16 with one.
GraphicEqRead readGraphicEq(QByteArrayView bytes);

// A filter type as a file names it, for a box or a terminal: cut after 24
// characters, control characters shown as "?".
QString unreadTypeText(const QString& type);

// "Line 3, position 14: ..." or the file-wide fault alone.
QString graphicEqErrorText(const GraphicEqError& error);

// The gains that follow a curve: each band's mean of the curve over its
// 750 Hz, rounded to whole dB (halves away from 0) and held to -20..+60, so
// a very low curve gives -20 dB, never Mute. In settings file order.
// nullopt when a band's mean is not a finite number: held to the range, an
// infinite sum would program every band at one end (and NaN at -20 dB).
int importedGain(double meanDb);
std::optional<SettingsGains> gainsOf(const GraphicEqTarget& target);

// A muted band, written as a level this low: no GraphicEQ reader mutes.
inline constexpr int kMutedBandDb = -120;

// The Equalizer APO configuration of 32 gains (settings file order; -21 and
// below are Mute): a "Preamp:" line that brings the loudest band to 0 dB when
// any is above 0 dB, then per channel a "Channel:" line and a "GraphicEQ:"
// line with both ends of every band, band k from (k - 1) x 750 + 1 to
// k x 750 Hz. CR LF after every line.
QByteArray graphicEqText(const SettingsGains& gainsDbInFileOrder);
