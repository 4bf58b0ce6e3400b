/*
 * Moves the 32 gains between a settings file and the sliders, whose positions are the negated
 * gains. Saving negates the positions and writes them as text; loading parses the text, clamps the
 * values to the slider range and hands them to Equalizer::load. The two conversions undo each
 * other for positions within the range.
 */
#include "settings/settings_commands.h"

#include <QDir>

#include "platform/busy_cursor.h"
#include "settings/settings_file.h"

namespace {

QString notSavedText(const QString& path, const QString& reason) {
  return QStringLiteral("The settings were not saved to %1:\r%2")
      .arg(QDir::toNativeSeparators(path), reason);
}

QString notReadText(const QString& path, const QString& reason) {
  return QStringLiteral("The settings file could not be read: %1\r%2")
      .arg(QDir::toNativeSeparators(path), reason);
}

band::Positions positionsOf(const SettingsGains& gains) {
  band::Positions positions{};
  for (int n = 0; n < band::kBandCount; ++n) positions[n] = sliderPositionOf(gains[n]);
  return positions;
}

}  // namespace

Platform::FileDialogSetup settingsDialogSetup() {
  return {QStringLiteral("*.HAL"), QStringLiteral("HAL"), QStringLiteral("TEMP.HAL")};
}

SettingsGains settingsGainsOf(const Equalizer& equalizer) {
  SettingsGains gains{};
  // Position 21, which is Mute, becomes -21, and position -60 becomes 60.
  for (int n = 0; n < band::kBandCount; ++n) gains[n] = -equalizer.positions()[n];
  return gains;
}

void SaveSettings(const Equalizer& equalizer, Platform& platform) {
  const QString path = platform.saveFileName(settingsDialogSetup());
  if (path.isEmpty()) return;
  const SettingsFileWrite written =
      writeSettingsFile(path, settingsFileText(settingsGainsOf(equalizer)));
  if (!written.ok) platform.messageBox(notSavedText(path, written.error));
}

void LoadSettings(Equalizer& equalizer, Platform& platform) {
  const QString path = platform.openFileName(settingsDialogSetup());
  if (path.isEmpty()) return;
  // Declared outside the block because its error is still needed after the busy cursor is gone.
  SettingsFileRead read;
  {
    BusyCursor busy(platform);
    read = readSettingsFile(path);
    // An empty but readable file still loads: it parses to 32 zeros, which means 0 dB on all
    // bands.
    if (read.ok) equalizer.load(positionsOf(parseSettingsText(read.text)));
  }
  // The box waits for the operator, so the busy cursor is already gone.
  if (!read.ok) platform.messageBox(notReadText(path, read.error));
}
