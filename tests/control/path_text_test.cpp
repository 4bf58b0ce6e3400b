// Whether the board is in the sound's path, as `status` says it.
#include "control/path_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using control::LevelText;
using control::PathJson;
using control::PathStatus;
using control::PathText;

// Amplitude ratio for a level in decibels. The divisor is 20, not 10, because peaks and RMS are
// amplitudes rather than powers: -20 dB gives 0.1, and 0 dB gives 1.0.
float Db(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// The healthy state that the tests start from and then spoil one part at a time. The levels are
// deliberately not whole numbers, so rounding shows: an output peak of -18.4 reads "-18" in the
// text but stays -18.4 in the JSON.
PathStatus Playing() {
  PathStatus path;
  path.sound_server = true;
  path.output = "alsa_output.pci-0000_00_1f.3.analog-stereo";
  path.output_description = "Speakers";
  path.wanted_description = "Speakers";
  path.streams = 2;
  path.cycles = true;
  path.peak_in = Db(-20.2);
  path.rms_in = Db(-31.04);
  path.peak_out = Db(-18.4);
  path.rms_out = Db(-29.0);
  return path;
}

TEST(PathTextTest, SaysWhereTheBoardStands) {
  struct Case {
    std::function<void(PathStatus&)> change;
    const char* text;
  };
  const Case cases[] = {
      {[](PathStatus&) {}, "in the path: 2 streams playing, out -18 dBFS to Speakers"},
      {[](PathStatus& p) { p.streams = 1; },
       "in the path: 1 stream playing, out -18 dBFS to Speakers"},
      {[](PathStatus& p) { p.peak_out = Db(-95.0); },
       "in the path: 2 streams playing, out silent to Speakers"},
      {[](PathStatus& p) { p.output_description.clear(); },
       "in the path: 2 streams playing, out -18 dBFS to "
       "alsa_output.pci-0000_00_1f.3.analog-stereo"},
      {[](PathStatus& p) {
         p.bypass = true;
         p.limiting = true;
       },
       "in the path: 2 streams playing, out -18 dBFS to Speakers (bypassed) (limiting)"},
      {[](PathStatus& p) { p.streams = 0; }, "nothing plays (in the path to Speakers)"},
      {[](PathStatus& p) { p.cycles = false; },
       "no sound reaches it: 2 streams linked, but the sound server does not run it (output "
       "Speakers)"},
      {[](PathStatus& p) { p.output.clear(); },
       "not linked to any output: the sound server has not linked it to Speakers (yet)"},
      {[](PathStatus& p) {
         // `output_description` still says "Speakers" here, yet the text must not name it: an
         // empty `output` alone makes the board unlinked, and after that only the wanted output
         // counts.
         p.output.clear();
         p.wanted_description.clear();
       },
       "not linked to any output: there is no output to play to"},
      {[](PathStatus& p) { p.sound_server = false; },
       "not linked to any output: no sound server to play through"},
      // Names come from anyone who may make a node: shown, never obeyed.
      {[](PathStatus& p) { p.output_description = "Evil\x1B]0;x\x07"; },
       "in the path: 2 streams playing, out -18 dBFS to Evil\\x1B]0;x\\x07"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so one case's change can't leak into the next.
    PathStatus path = Playing();
    c.change(path);
    EXPECT_EQ(PathText(path), c.text);
  }
}

// Rounds to the nearest whole decibel, so -17.6 gives "-18", and -0.4 gives "0" without a minus
// sign. The switch to "silent" lies between -89 and -90.5; zero, whose logarithm is not finite,
// and NaN must land there too.
TEST(PathTextTest, LevelsInWholeDecibels) {
  EXPECT_EQ(LevelText(1.0f), "0");
  EXPECT_EQ(LevelText(Db(-0.4)), "0");
  EXPECT_EQ(LevelText(Db(-17.6)), "-18");
  EXPECT_EQ(LevelText(Db(-89.0)), "-89");
  EXPECT_EQ(LevelText(Db(-90.5)), "silent");
  EXPECT_EQ(LevelText(0.0f), "silent");
  EXPECT_EQ(LevelText(std::nanf("")), "silent");
}

// Pins the whole string, so field order counts as well. Levels are kept to a tenth with no
// trailing zero: -31.04 is written as -31.
TEST(PathTextTest, FieldsForScripts) {
  EXPECT_EQ(PathJson(Playing()),
            "{\"state\":\"in_path\",\"text\":\"in the path: 2 streams playing, out -18 dBFS to "
            "Speakers\",\"sound_server\":true,\"output\":{\"name\":"
            "\"alsa_output.pci-0000_00_1f.3.analog-stereo\",\"description\":\"Speakers\"},"
            "\"wanted\":\"Speakers\",\"streams\":2,\"cycles\":true,\"limiting\":false,"
            "\"in\":{\"peak_dbfs\":-20.2,\"rms_dbfs\":-31},\"out\":{\"peak_dbfs\":-18.4,"
            "\"rms_dbfs\":-29}}");
  // A default status has no output, so `in` and `out` are null as a whole.
  PathStatus none;
  EXPECT_EQ(PathJson(none),
            "{\"state\":\"not_linked\",\"text\":\"not linked to any output: no sound server to "
            "play through\",\"sound_server\":false,\"output\":null,\"wanted\":null,\"streams\":0,"
            "\"cycles\":false,\"limiting\":false,\"in\":null,\"out\":null}");
  // Linked but silent differs from unlinked: `in` stays an object and only its levels are null, as
  // JSON has no number for minus infinity.
  PathStatus silent = Playing();
  silent.peak_in = silent.rms_in = 0.0f;
  silent.streams = 0;
  EXPECT_NE(PathJson(silent).find("\"state\":\"nothing_plays\""), std::string::npos);
  EXPECT_NE(PathJson(silent).find("\"in\":{\"peak_dbfs\":null,\"rms_dbfs\":null}"),
            std::string::npos)
      << PathJson(silent);
}

}  // namespace
