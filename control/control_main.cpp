// zirovivizur-dsp-control: one control command for the running board, as
// `zirovivizur-dsp COMMAND ...` hands it here. The messages name
// zirovivizur-dsp, the program the user typed.
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "control/board_control.h"
#include "control/board_control_client.h"
#include "dspsim/board/printable_text.h"
#include "dspsim/protocol/board_socket.h"

int main(int argc, char** argv) {
  const auto parsed = control::ParseControl(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "zirovivizur-dsp: %s\nTry 'zirovivizur-dsp --help'.\n",
                 dspsim::board::PrintableText(*error).c_str());
    return 2;
  }
  return control::RunControl(std::get<control::ControlCommand>(parsed),
                             dspsim::board::BoardSocketPath(), stdout, stderr);
}
