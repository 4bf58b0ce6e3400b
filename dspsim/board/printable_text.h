#pragma once

#include <string>
#include <string_view>

namespace dspsim::board {

// `text` as the board and its commands may print it: every control
// character shown as an escape instead of reaching the terminal or the log.
// Names and paths come from outside (a sink's description, a file named on
// the command line, an environment variable), and a newline in one would
// forge a log line, an escape sequence retitle or recolour the terminal.
// C0 controls, DEL and bytes that are not UTF-8 become \xHH, C1 controls
// (U+0080..U+009F, as UTF-8) \u00HH, and a backslash \\, so that an escape
// shown is never the text's own. Everything else, other UTF-8 included,
// stays as it is.
std::string PrintableText(std::string_view text);

}  // namespace dspsim::board
