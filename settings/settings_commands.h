#pragma once

#include "equalizer/equalizer.h"
#include "platform/platform.h"
#include "settings/settings_text.h"

// The "Save Settings" and "Load Settings" commands of the Settings menu.

// Both file dialogs are set up alike, afresh before every showing.
Platform::FileDialogSetup settingsDialogSetup();

// The 32 gains in file order: the negated slider positions, right bands
// 1..16, then left bands 1..16.
SettingsGains settingsGainsOf(const EqualizerView& view);

// Writes the sliders' gains to the file the operator chooses. A failed save
// is told in a message box and leaves an existing file as it was.
void SaveSettings(EqualizerView& view, Platform& platform);

// Sets the 32 sliders from the file the operator chooses, one after the other
// in file order. Every set that moves a slider runs that channel's whole
// change path (coupling, one programming) before the next set. A file that
// cannot be read is told in a message box and moves nothing.
void LoadSettings(EqualizerView& view, Platform& platform);
