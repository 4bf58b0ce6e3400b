#pragma once

#include "equalizer/equalizer.h"
#include "platform/platform.h"
#include "settings/settings_text.h"

// The "Save Settings" and "Load Settings" commands of the Settings menu.

// Both file dialogs are set up alike, afresh before every showing.
Platform::FileDialogSetup settingsDialogSetup();

// The 32 gains in file order: the negated band positions, right bands
// 1..16, then left bands 1..16.
SettingsGains settingsGainsOf(const Equalizer& equalizer);

// Writes the bands' gains to the file the operator chooses. A failed save
// is told in a message box and leaves an existing file as it was.
void SaveSettings(const Equalizer& equalizer, Platform& platform);

// Moves the 32 bands to the file the operator chooses, one after the other
// in file order, as the operator's moves would (Equalizer::load). A file that
// cannot be read is told in a message box and moves nothing.
void LoadSettings(Equalizer& equalizer, Platform& platform);
