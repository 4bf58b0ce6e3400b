/*
 * Turns the service's process into the control tool: the tool's path is derived from the service's
 * own program file, the words are copied into a new argument list, and execv replaces the process.
 * Whatever follows execv therefore runs only when it failed. The usage text for the same commands
 * is kept here as a constant.
 */
#include "dspsim/board/control_handoff.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "dspsim/board/printable_text.h"

namespace dspsim::board {

const char kControlUsage[] =
    "Control of the running board (through its socket):\n"
    "  zirovivizur-dsp status [--json]\n"
    "      the output device, rate, phase mode, declared delay, bypass, preamp,\n"
    "      how often the limiter acted since the board started, and the 32\n"
    "      gains in dB\n"
    "  zirovivizur-dsp bypass on|off|toggle [--matched]\n"
    "      the sound passes unchanged, as late as with the gains; the gains stay\n"
    "      (kept across restarts; prints the bypass as it is now); --matched\n"
    "      plays it at the level the curve played the last seconds at, so that\n"
    "      an A/B compares the curve, not loudness\n"
    "  zirovivizur-dsp set BAND=GAIN...\n"
    "      BAND R1..R16 or L1..L16, GAIN whole dB from -20 to +60 or mute,\n"
    "      e.g. set R3=+12 L9=mute\n"
    "  zirovivizur-dsp load FILE.HAL\n"
    "  zirovivizur-dsp save FILE.HAL\n"
    "      the 32 gains from or to a settings file of the Coravel Equalizer\n"
    "  zirovivizur-dsp phase linear|minimum\n"
    "      switches while playing, with a crossfade (until the board stops)\n"
    "  zirovivizur-dsp preamp DB|auto|off\n"
    "      lowers the output by DB (-30 to 0), or by the loudest band's boost\n"
    "      (auto, following the gains), so that a boost leaves room before the\n"
    "      limiter; off by default (kept across restarts like the bypass)\n"
    "  zirovivizur-dsp import FILE\n"
    "      the 32 gains that follow a curve (AutoEq's GraphicEQ.txt or\n"
    "      ParametricEQ.txt, Equalizer APO, REW), and how closely they do\n"
    "Exit status: 0 done, 1 no board or the board did not do it, 2 a wrong\n"
    "command line (the message says which word), a file to load without a\n"
    "single number in it, or a file to import without a usable curve.\n";

// Joins by text alone, without looking at the disk, and folds the dots: were the macro
// ../libexec/tool, /opt/x/bin/board would give /opt/x/libexec/tool.
std::filesystem::path ControlToolPath(const std::filesystem::path& board_program) {
  return (board_program.parent_path() / ZV_CONTROL_TOOL_FROM_BOARD).lexically_normal();
}

int HandToControlTool(char** words) {
  // The service's own file, links resolved: a link to the service elsewhere
  // still finds the tool installed with it.
  std::error_code error;
  // The overload with an error code reports a failed read there instead of throwing, so the user
  // gets a message and status 1.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "zirovivizur-dsp: cannot find its own program file: %s\n",
                 error.message().c_str());
    return 1;
  }
  const std::string tool = ControlToolPath(self).string();
  // The tool's path takes the place of the program name, so status --json becomes the path,
  // status, --json and a closing null pointer. The cast is needed because execv takes plain char
  // pointers, though it leaves the strings unchanged; tool must outlive the call.
  std::vector<char*> arguments{const_cast<char*>(tool.c_str())};
  for (char** word = words; *word != nullptr; ++word) arguments.push_back(*word);
  arguments.push_back(nullptr);
  ::execv(tool.c_str(), arguments.data());
  // Saved at once, since building the message may change errno.
  const int why = errno;
  std::fprintf(stderr, "zirovivizur-dsp: cannot run the control commands' program %s: %s\n",
               PrintableText(tool).c_str(), std::strerror(why));
  return 1;
}

}  // namespace dspsim::board
