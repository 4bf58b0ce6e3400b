#pragma once

#include <QIcon>

#include "tray/tray_look.h"

// The tray's pictures, drawn here so that they look alike on every desktop
// and need no icon theme: a rounded square in the state's colour with the
// curve in white (a flat line when bypassed, a ceiling over it when
// limiting, struck through when no sound passes through the board).
QIcon TrayIconPicture(tray::TrayIcon icon);
