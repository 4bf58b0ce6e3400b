#include "settings/graphic_eq_commands.h"

#include <QDir>
#include <cmath>

#include "platform/busy_cursor.h"
#include "settings/settings_commands.h"
#include "settings/settings_file.h"

namespace {

band::BandLevels channelGains(const SettingsGains& gains, band::Channel channel) {
  band::BandLevels levels{};
  for (int k = 1; k <= band::kBandsPerChannel; ++k)
    levels[k - 1] = gains[band::wordIndex(channel, k)];
  return levels;
}

// The range the fit looks at, in whole Hz as the plot and the table give
// frequencies.
QString fitRangeText() {
  return QStringLiteral("%1 to %2 Hz")
      .arg(std::lround(band::kFitLowestHz))
      .arg(std::lround(band::kFitHighestHz));
}

QString fitText(const band::CurveFit& fit) {
  const QString largest = QString::number(std::abs(fit.largestDb), 'f', 1);
  // Nothing stands off by as much as the figures show: no place to name.
  if (largest == QStringLiteral("0.0")) return QStringLiteral("exact");
  return QStringLiteral("RMS %1 dB, largest %2 dB at %3 Hz")
      .arg(QString::number(fit.rmsDb, 'f', 1), largest)
      .arg(std::lround(fit.largestHz));
}

QString notReadText(const QString& path, const QString& reason) {
  return QStringLiteral("No curve was imported from %1:\r%2")
      .arg(QDir::toNativeSeparators(path), reason);
}

}  // namespace

Platform::FileDialogSetup graphicEqDialogSetup() {
  return {QStringLiteral("*.txt"), QStringLiteral("txt"), QStringLiteral("GraphicEQ.txt")};
}

std::optional<GraphicEqImport> importOf(const GraphicEqTarget& target) {
  const std::optional<SettingsGains> gains = gainsOf(target);
  if (!gains) return std::nullopt;
  GraphicEqImport imported{target, *gains, {}, {}};
  imported.leftFit = band::fitOf(target.left, channelGains(imported.gains, band::Channel::Left));
  imported.rightFit = band::fitOf(target.right, channelGains(imported.gains, band::Channel::Right));
  return imported;
}

QString fitSummary(const GraphicEqImport& imported) {
  return QStringLiteral("Target fit %1: left %2; right %3")
      .arg(fitRangeText(), fitText(imported.leftFit), fitText(imported.rightFit));
}

QString fitReportText(const GraphicEqImport& imported) {
  return QStringLiteral(
             "The bands now follow the imported curve as closely as sixteen bands of 750 Hz "
             "can. Their fit to it from %1, where the DSP measures:\r"
             "Left: %2\rRight: %3\r\r"
             "Band 1 covers everything up to 750 Hz with one gain, so the bass and most of a "
             "headphone correction below 750 Hz cannot be followed.")
      .arg(fitRangeText(), fitText(imported.leftFit), fitText(imported.rightFit));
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
  const std::optional<GraphicEqImport> result = importOf(curve.target);
  if (!result) {
    platform.messageBox(
        notReadText(path, QStringLiteral("its levels add up to more than a number holds")));
    return;
  }
  {
    BusyCursor busy(platform);
    band::Positions positions{};
    for (int n = 0; n < band::kBandCount; ++n) positions[n] = sliderPositionOf(result->gains[n]);
    equalizer.load(positions);
  }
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
