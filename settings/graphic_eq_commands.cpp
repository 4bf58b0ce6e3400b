/*
 * Moves curves between files and the 32 bands, one command for each direction. An import reads the
 * file, parses its text and fits gains to the curve; a step that fails tells its reason in a box
 * and returns, so the equalizer is loaded only after all of them have succeeded. An export needs
 * only the current gains and a path.
 */
#include "settings/graphic_eq_commands.h"

#include <QDir>

#include "platform/busy_cursor.h"
#include "settings/settings_commands.h"
#include "settings/settings_file.h"

namespace {

QString notReadText(const QString& path, const QString& reason) {
  return QStringLiteral("No curve was imported from %1:\r%2")
      .arg(QDir::toNativeSeparators(path), reason);
}

}  // namespace

Platform::FileDialogSetup graphicEqDialogSetup() {
  return {QStringLiteral("*.txt"), QStringLiteral("txt"), QStringLiteral("GraphicEQ.txt")};
}

void ImportGraphicEq(Equalizer& equalizer, Platform& platform,
                     const std::function<void(const GraphicEqImport&)>& imported) {
  const QString path = platform.openFileName(graphicEqDialogSetup());
  if (path.isEmpty()) return;
  const SettingsFileRead read = readSettingsFile(path);
  if (!read.ok) {
    platform.messageBox(notReadText(path, read.error));
    return;
  }
  // Nothing beyond the read limit is looked at: a file that large is no curve.
  if (read.text.size() >= kSettingsReadLimit) {
    platform.messageBox(notReadText(path, QStringLiteral("the file is larger than 1 MiB")));
    return;
  }
  const GraphicEqRead curve = readGraphicEq(read.text);
  if (!curve.ok) {
    platform.messageBox(notReadText(path, graphicEqErrorText(curve.error)));
    return;
  }
  // The last step that can refuse the file: past it the bands move.
  const std::optional<GraphicEqImport> result = importOf(curve.target);
  if (!result) {
    platform.messageBox(
        notReadText(path, QStringLiteral("its levels add up to more than a number holds")));
    return;
  }
  {
    // The block destroys `busy` before the callback and the report run, so its lifetime covers the
    // load alone.
    BusyCursor busy(platform);
    band::Positions positions{};
    for (int n = 0; n < band::kBandCount; ++n) positions[n] = sliderPositionOf(result->gains[n]);
    equalizer.load(positions);
  }
  // Calling an empty std::function throws, so a caller that wants no notice may pass an empty one.
  if (imported) imported(*result);
  platform.messageBox(fitReportText(*result));
}

void ExportGraphicEq(const Equalizer& equalizer, Platform& platform) {
  const QString path = platform.saveFileName(graphicEqDialogSetup());
  if (path.isEmpty()) return;
  const SettingsFileWrite written =
      writeSettingsFile(path, graphicEqText(settingsGainsOf(equalizer)));
  if (!written.ok)
    platform.messageBox(QStringLiteral("The GraphicEQ was not saved to %1:\r%2")
                            .arg(QDir::toNativeSeparators(path), written.error));
}
