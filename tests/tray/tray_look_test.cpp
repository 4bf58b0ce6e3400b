// What the tray shows for each state of the board.
#include "tray/tray_look.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using tray::LookOf;
using tray::PathStatus;
using tray::TrayIcon;
using tray::TrayLook;

// Starting point for each row of the table below: a row changes only the fields it is about, so an
// edit here can shift the expected look of many rows.
PathStatus Playing() {
  PathStatus path;
  path.sound_server = true;
  path.output = "alsa_output.pci-0000_00_1f.3.analog-stereo";
  path.output_description = "Speakers";
  path.wanted_description = "Speakers";
  path.streams = 2;
  path.cycles = true;
  // 20 * log10(0.125) is about -18.06, which the tooltip shows as the whole number -18.
  path.peak_out = 0.125f;  // -18 dBFS
  return path;
}

TEST(TrayLookTest, ShowsTheBoardsState) {
  struct Case {
    std::function<void(PathStatus&)> change;
    // The three flags at the end of each row are board, bypass and minimum_phase, in that order.
    TrayLook look;
  };
  const char* playing = "Equalizer board: in the path: 2 streams playing, out -18 dBFS to Speakers";
  const Case cases[] = {
      {[](PathStatus&) {}, {TrayIcon::kPlaying, playing, true, false, false}},
      {[](PathStatus& p) {
         // With no streams, a stopped cycle counts as idle and keeps the playing icon. The later
         // row that stops the cycles but leaves 2 streams expects kNotInPath.
         p.streams = 0;
         p.cycles = false;
       },
       {TrayIcon::kPlaying, "Equalizer board: nothing plays (in the path to Speakers)", true, false,
        false}},
      {[](PathStatus& p) { p.bypass = true; },
       {TrayIcon::kBypassed, std::string(playing) + " (bypassed)", true, true, false}},
      {[](PathStatus& p) { p.limiting = true; },
       {TrayIcon::kLimiting, std::string(playing) + " (limiting)", true, false, false}},
      {[](PathStatus& p) {
         // Limiting wins the icon when both are set, yet the tooltip names both and the bypass
         // flag stays true.
         p.bypass = true;
         p.limiting = true;
       },
       {TrayIcon::kLimiting, std::string(playing) + " (bypassed) (limiting)", true, true, false}},
      {[](PathStatus& p) { p.minimum_phase = true; },
       {TrayIcon::kPlaying, playing, true, false, true}},
      {[](PathStatus& p) { p.cycles = false; },
       {TrayIcon::kNotInPath,
        "Equalizer board: no sound reaches it: 2 streams linked, but the sound server does not "
        "run it (output Speakers)",
        true, false, false}},
      {[](PathStatus& p) {
         // The sound server is still up here, so the text blames the missing link. The bypass flag
         // must survive although the tooltip leaves it out.
         p.output.clear();
         p.bypass = true;
       },
       {TrayIcon::kNotInPath,
        "Equalizer board: not linked to any output: the sound server has not linked it to "
        "Speakers (yet)",
        true, true, false}},
      {[](PathStatus& p) { p.sound_server = false; },
       {TrayIcon::kNotInPath,
        "Equalizer board: not linked to any output: no sound server to play through", true, false,
        false}},
  };
  for (const Case& c : cases) {
    // A fresh status each round keeps one row's change out of the next.
    PathStatus path = Playing();
    c.change(path);
    const TrayLook look = LookOf(path);
    // The expected tooltip names the failing row, as the loop goes on after a mismatch.
    EXPECT_EQ(look.icon, c.look.icon) << c.look.tooltip;
    EXPECT_EQ(look.tooltip, c.look.tooltip);
    EXPECT_EQ(look.board, c.look.board) << c.look.tooltip;
    EXPECT_EQ(look.bypass, c.look.bypass) << c.look.tooltip;
    EXPECT_EQ(look.minimum_phase, c.look.minimum_phase) << c.look.tooltip;
  }
}

TEST(TrayLookTest, SaysPlainlyThatNoBoardRuns) {
  // An absent status means no board, unlike a missing sound server, where board stays true.
  const TrayLook look = LookOf(std::nullopt);
  EXPECT_EQ(look.icon, TrayIcon::kNotInPath);
  EXPECT_FALSE(look.board);
  EXPECT_EQ(look.tooltip,
            "Equalizer board: not running, so the sound plays without the curve (start it "
            "with: systemctl --user start zirovivizur-dsp)");
}

}  // namespace
