/*
 * Rates how closely whole-number band gains follow an imported curve and words the result.
 * importOf gets the gains from gainsOf, then compares each channel's target curve with that
 * channel's own gains. fitSummary and fitReportText only format the two fits stored there, so both
 * show the same figures.
 */
#include "settings/curve_import.h"

#include <QStringList>
#include <cmath>

namespace {

// Bands count from 1 and the array from 0, hence k - 1; wordIndex finds the band's place in the
// settings' order.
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
  // The sign is dropped, and the test below is made on the rounded text: 0.04 dB prints as "0.0"
  // and counts as exact, 0.06 dB prints as "0.1" and does not.
  const QString largest = QString::number(std::abs(fit.largestDb), 'f', 1);
  // Nothing stands off by as much as the figures show: no place to name.
  if (largest == QStringLiteral("0.0")) return QStringLiteral("exact");
  return QStringLiteral("RMS %1 dB, largest %2 dB at %3 Hz")
      .arg(QString::number(fit.rmsDb, 'f', 1), largest)
      .arg(std::lround(fit.largestHz));
}

// "BP (line 7), NO (line 9) and 3 more": a file of thousands names a few.
QString unreadList(const std::vector<UnreadFilter>& unread) {
  // The list must not be empty, since takeLast needs an element. One filter stands alone, two to
  // five are joined with "and" before the last, and eight give five names "and 3 more".
  constexpr size_t kNamed = 5;
  QStringList named;
  for (size_t i = 0; i < unread.size() && i < kNamed; ++i)
    named << QStringLiteral("%1 (line %2)").arg(unreadTypeText(unread[i].type)).arg(unread[i].line);
  if (unread.size() > kNamed)
    return named.join(QStringLiteral(", ")) +
           QStringLiteral(" and %1 more").arg(unread.size() - kNamed);
  if (named.size() == 1) return named.front();
  const QString last = named.takeLast();
  return named.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

std::optional<GraphicEqImport> importOf(const GraphicEqTarget& target) {
  const std::optional<SettingsGains> gains = gainsOf(target);
  if (!gains) return std::nullopt;
  GraphicEqImport imported{target, *gains, {}, {}};
  // The fit is taken against the gains after rounding and limiting, so what those steps cost shows
  // in the figures.
  imported.leftFit = band::fitOf(target.left, channelGains(imported.gains, band::Channel::Left));
  imported.rightFit = band::fitOf(target.right, channelGains(imported.gains, band::Channel::Right));
  return imported;
}

QString fitSummary(const GraphicEqImport& imported) {
  return QStringLiteral("Target fit %1: left %2; right %3")
      .arg(fitRangeText(), fitText(imported.leftFit), fitText(imported.rightFit));
}

QString fitReportText(const GraphicEqImport& imported) {
  QString text =
      QStringLiteral(
          "The bands now follow the imported curve as closely as sixteen bands of 750 Hz "
          "can. Their fit to it from %1, where the DSP measures:\r"
          "Left: %2\rRight: %3\r\r"
          "Band 1 covers everything up to 750 Hz with one gain, so the bass and most of a "
          "headphone correction below 750 Hz cannot be followed.")
          .arg(fitRangeText(), fitText(imported.leftFit), fitText(imported.rightFit));
  const std::vector<UnreadFilter>& unread = imported.target.unread;
  // One arg call fills all three places at once, so a filter type from the file that contains "%3"
  // is not filled in again.
  if (!unread.empty())
    text += QStringLiteral(
                "\r\rThe import does not read filters of the type%1 %2: the curve is the file "
                "without %3.")
                .arg(unread.size() == 1 ? QString() : QStringLiteral("s"), unreadList(unread),
                     unread.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
  return text;
}
