#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "equalizer/equalizer.h"
#include "equalizer/target_curve.h"
#include "platform/platform.h"
#include "settings/curve_import.h"
#include "settings/graphic_eq.h"

// The "Import Curve..." (GraphicEQ and parametric curves) and "Export
// GraphicEQ..." commands of the Settings menu.

Platform::FileDialogSetup graphicEqDialogSetup();

// Reads the file the operator chooses and moves the 32 bands to its gains
// as "Load Settings" does (Equalizer::load). A file without a usable curve
// is told in a box, with the line and position of the fault, and moves
// nothing. After a load `imported` hears of it, then the fit is told in a box.
void ImportGraphicEq(Equalizer& equalizer, Platform& platform,
                     const std::function<void(const GraphicEqImport&)>& imported);

// Writes the bands' gains as an Equalizer APO configuration to the file the
// operator chooses; a failed write is told and leaves an existing file.
void ExportGraphicEq(const Equalizer& equalizer, Platform& platform);
