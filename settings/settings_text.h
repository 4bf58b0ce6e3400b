#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>

#include "dsp/gain_vector.h"

// The text of a settings (.HAL) file: 32 gains in dB, one per line, right
// bands 1..16 first, then left bands 1..16 (the order of the gain vector).

inline constexpr int kSettingsValueCount = band::kBandCount;

using SettingsGains = std::array<int, kSettingsValueCount>;

// Each gain in shortest decimal followed by CR LF; nothing after the last
// line end. Gains of -60..21 slider positions give 96 to 160 bytes.
QByteArray settingsFileText(const SettingsGains& gainsDbInFileOrder);

// The 32 values a load reads from a file's text, by the program's reading
// rules: leading control characters and blanks are skipped across lines, one
// token of at most 32 bytes is converted, the rest of its line is dropped.
// Missing values read as 0; Ctrl-Z (26) ends the text wherever it stands.
SettingsGains parseSettingsText(QByteArrayView text);

// The same 32 values, and how many of them were numbers: a value whose token
// has no digit after its sign and base prefix ("abc", "GraphicEQ:", "$"), or
// that is missing, reads as 0 without being one.
struct SettingsValues {
  SettingsGains gains{};
  int numbers = 0;
};
SettingsValues readSettingsValues(QByteArrayView text);

// The value of one collected token; see the definition for partial numbers.
int settingsTokenValue(QByteArrayView token);

// The slider position a loaded value gives: the negated value clamped to the
// slider range -60..21, also for values whose negation overflows an int.
int sliderPositionOf(int gainDb);
