#include "tray/tray_look.h"

#include "control/path_text.h"

namespace tray {
namespace {

// Linked to an output and run by the graph whenever something plays: the
// curve (or the bypass) is what the output hears.
bool InPath(const PathStatus& path) {
  return path.sound_server && !path.output.empty() && (path.streams == 0 || path.cycles);
}

TrayIcon IconOf(const PathStatus& path) {
  if (!InPath(path)) return TrayIcon::kNotInPath;
  // Limiting changes the sound whether the curve plays or not: it goes first.
  if (path.limiting) return TrayIcon::kLimiting;
  return path.bypass ? TrayIcon::kBypassed : TrayIcon::kPlaying;
}

}  // namespace

TrayLook LookOf(const std::optional<PathStatus>& path) {
  TrayLook look;
  if (!path) {
    look.tooltip =
        "Equalizer board: not running, so the sound plays without the curve "
        "(start it with: systemctl --user start zirovivizur-dsp)";
    return look;
  }
  look.icon = IconOf(*path);
  look.tooltip = "Equalizer board: " + control::PathText(*path);
  look.board = true;
  look.bypass = path->bypass;
  look.minimum_phase = path->minimum_phase;
  return look;
}

}  // namespace tray
