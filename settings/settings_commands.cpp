#include "settings/settings_commands.h"

#include <QDir>

#include "settings/settings_file.h"

using band::Channel;
using band::kBandsPerChannel;

namespace {

constexpr Channel kFileOrder[] = {Channel::Right, Channel::Left};

// Keeps the busy cursor up while a load runs, and takes it down however the
// load ends, also when a programming throws.
class BusyCursor {
 public:
  explicit BusyCursor(Platform& platform) : platform_(platform) { platform_.showBusy(true); }
  ~BusyCursor() { platform_.showBusy(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  Platform& platform_;
};

QString notSavedText(const QString& path, const QString& reason) {
  return QStringLiteral("The settings were not saved to %1:\r%2")
      .arg(QDir::toNativeSeparators(path), reason);
}

QString notReadText(const QString& path, const QString& reason) {
  return QStringLiteral("The settings file could not be read: %1\r%2")
      .arg(QDir::toNativeSeparators(path), reason);
}

void applyGains(EqualizerView& view, const SettingsGains& gains) {
  for (Channel channel : kFileOrder)
    for (int k = 1; k <= kBandsPerChannel; ++k)
      view.setPosition(channel, k, sliderPositionOf(gains[band::wordIndex(channel, k)]));
}

}  // namespace

Platform::FileDialogSetup settingsDialogSetup() {
  return {QStringLiteral("*.HAL"), QStringLiteral("HAL"), QStringLiteral("TEMP.HAL")};
}

SettingsGains settingsGainsOf(const EqualizerView& view) {
  SettingsGains gains{};
  for (Channel channel : kFileOrder)
    for (int k = 1; k <= kBandsPerChannel; ++k)
      gains[band::wordIndex(channel, k)] = -view.position(channel, k);
  return gains;
}

void SaveSettings(EqualizerView& view, Platform& platform) {
  const QString path = platform.saveFileName(settingsDialogSetup());
  if (path.isEmpty()) return;
  const SettingsFileWrite written =
      writeSettingsFile(path, settingsFileText(settingsGainsOf(view)));
  if (!written.ok) platform.messageBox(notSavedText(path, written.error));
}

void LoadSettings(EqualizerView& view, Platform& platform) {
  const QString path = platform.openFileName(settingsDialogSetup());
  if (path.isEmpty()) return;
  SettingsFileRead read;
  {
    BusyCursor busy(platform);
    read = readSettingsFile(path);
    if (read.ok) applyGains(view, parseSettingsText(read.text));
  }
  // The box waits for the operator, so the busy cursor is already gone.
  if (!read.ok) platform.messageBox(notReadText(path, read.error));
}
