#pragma once

#include <QString>
#include <optional>

#include "equalizer/target_curve.h"
#include "settings/graphic_eq.h"
#include "settings/settings_text.h"

// What an import of a curve file makes of it, and the report of how closely
// the sixteen bands follow it: the same for "Import Curve..." and for
// `zirovivizur-dsp import`.

// What an import brought: the curves, the gains they gave and how closely
// those follow them.
struct GraphicEqImport {
  GraphicEqTarget target;
  SettingsGains gains{};
  band::CurveFit leftFit;
  band::CurveFit rightFit;
};

// nullopt when the curves add up to no finite gain (see gainsOf).
std::optional<GraphicEqImport> importOf(const GraphicEqTarget& target);

// The box after an import: the fit of each channel and why it is what it
// is, and the filters left out, when any were. Lines end in CR, as in every
// box of the program.
QString fitReportText(const GraphicEqImport& imported);
// One line of both channels' fit figures, for the response window.
QString fitSummary(const GraphicEqImport& imported);
