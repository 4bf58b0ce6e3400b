#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dspsim/filter/gain_words.h"
#include "dspsim/filter/phase_mode.h"
#include "dspsim/protocol/board_protocol.h"

// The board's control commands (`zirovivizur-dsp status`, `bypass`, `set`,
// `load`, `save`, `phase`, `preamp`, `import`) in the program's terms: reading the command line
// (bands, dB steps, settings files) and writing the board's answers for
// people and for scripts. The board knows none of this; it hears only the
// protocol's frames. No I/O here; the commands' run is board_control_client.*.
namespace control {

// The board's words, as its protocol carries them.
using dspsim::GainBlock;
using dspsim::kBandsPerChannel;
using dspsim::kGainWordCount;
using dspsim::PhaseMode;
using dspsim::board::BandWord;
using dspsim::board::BoardStatus;
using dspsim::board::BypassChange;
using dspsim::board::Preamp;
using dspsim::board::PreampMode;

enum class ControlKind { kStatus, kBypass, kSet, kLoad, kSave, kPhase, kPreamp, kImport };

struct ControlCommand {
  ControlKind kind = ControlKind::kStatus;
  bool json = false;                            // status --json
  BypassChange bypass = BypassChange::kToggle;  // bypass
  bool matched = false;                         // bypass on|toggle --matched
  PhaseMode phase = PhaseMode::linear;          // phase
  std::vector<BandWord> bands;                  // set
  std::string file;                             // load, save, import
  Preamp preamp;                                // preamp
  bool operator==(const ControlCommand&) const = default;
};

// The command the words after the program's name ask for, or what is wrong
// with them, in words that name the faulty one.
std::variant<ControlCommand, std::string> ParseControl(const std::vector<std::string>& words);

// One BAND=GAIN of `set`: BAND is R1..R16 or L1..L16 (either case), GAIN a
// whole number of dB from -20 to +60 (as the program's sliders) or "mute".
// The gain word is the one the program sends for that slider position.
std::variant<BandWord, std::string> ParseBandSetting(std::string_view text);

// What `preamp` takes: "off", "auto", or a cut in dB from -30 to 0 with at
// most two decimals ("-6", "-4.5").
std::variant<Preamp, std::string> ParsePreamp(std::string_view text);

// The preamp for people: "off", "-6 dB", "auto (-12 dB now)".
std::string PreampText(const BoardStatus& status);

// The bypass for people: "off", "on", "on (matched, +6 dB)".
std::string BypassText(const BoardStatus& status);

// "R1".."R16" for indexes 0..15, "L1".."L16" for 16..31.
std::string BandName(std::size_t index);

// A gain word in dB for people: whole dB with their sign ("+12", "0",
// "-20"), one decimal when between ("+3.5"), "Mute" for a muted band (a
// word that is not a number above 0).
std::string GainText(uint32_t word);

// `text` as a JSON string: UTF-8 as it is, controls escaped, a byte of no
// character as U+FFFD.
std::string JsonString(std::string_view text);

// The board's status as `status` prints it, and as `status --json` does.
std::string StatusText(const BoardStatus& status);
std::string StatusJson(const BoardStatus& status);

// The gains a settings file's 32 values program, by the program's loading
// rules (values above +60 dB are +60, below -20 dB are Mute).
std::vector<BandWord> BandsFromSettings(const std::array<int, kGainWordCount>& values);
// The 32 values a settings file keeps for the gains the board holds: each
// the nearest slider position's gain, as the program reads gains back; a
// muted band is -21, which loads as Mute.
std::array<int, kGainWordCount> SettingsFromGains(const GainBlock& gains);

}  // namespace control
