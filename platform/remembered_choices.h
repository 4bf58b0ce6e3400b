#pragma once

#include <QSettings>

// The operator's choices the program keeps between runs (the DSP's gains
// kept at start, the response window's place and axis), all in one file:
// $XDG_CONFIG_HOME/Coravel/ZiroviVizur.conf on Linux, the user's registry on
// Windows. Every choice is read and written through here, so none of them
// can end up in a file of its own.
QSettings rememberedChoices();
