/*
 * Turns the words of a control command into a ControlCommand, and a BoardStatus into text for a
 * person or JSON for a program. ParseControl chooses by the first word and hands the arguments of
 * preamp and set to ParsePreamp and ParseBandSetting; these parsers return either a value or an
 * error message, and the first error ends the parsing. Gains travel as 32-bit words that hold a
 * float, the R bands first and then the L bands, and the last two functions convert between that
 * order and the values of a settings file. Files are not opened here: their names are only passed
 * on in the command.
 */
#include "control/board_control.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "dspsim/board/printable_text.h"
#include "dspsim/protocol/utf8_prefix.h"
#include "equalizer/band_model.h"
#include "settings/settings_text.h"

namespace control {

using dspsim::Utf8CharacterLength;
using dspsim::board::PrintableText;

namespace {

// The parts one after the other. (GCC 12 at -O2 warns, wrongly, of
// overlapping copies in "text" + std::string(...), and warnings are errors.)
std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // The lambda takes an unsigned char because std::tolower is undefined for negative values other
  // than EOF, and a plain char can be negative for bytes above 0x7F.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// A whole number with an optional sign and nothing else; nullopt otherwise
// or when it is far beyond any gain.
std::optional<int> WholeNumber(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Fails on empty text and on a lone sign. At most six digits pass, so the result stays within
  // 999999 either way and the int below cannot overflow. Leading zeros count as digits: "0000012"
  // is refused.
  if (at == text.size() || text.size() - at > 6) return std::nullopt;
  int value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
  }
  return negative ? -value : value;
}

// The gain in dB a word plays with: not a number above 0 is muted (nullopt),
// anything above 10^6 plays as 10^6, as in the equalizer.
std::optional<double> PlayedDb(uint32_t word) {
  const auto gain = std::bit_cast<float>(word);
  // The comparison is negated so that NaN, which compares false with everything, lands here
  // together with zero and negative gains. Infinity is muted too, not capped like other large
  // gains.
  if (!(gain > 0.0f) || !std::isfinite(gain)) return std::nullopt;
  // The word is an amplitude ratio, hence the factor 20: a gain of 2 gives about 6.02 dB, and the
  // cap gives 120 dB.
  return 20.0 * std::log10(std::min(static_cast<double>(gain), 1e6));
}

// Rounded to 0.01 dB, without trailing zeros: 12, -3.5, 0.25.
std::string JsonNumber(double value) {
  double rounded = std::round(value * 100.0) / 100.0;
  // Negative zero compares equal to 0.0, so the assignment drops its sign: -0.004 rounds to -0.0
  // and is written as "0".
  if (rounded == 0.0) rounded = 0.0;  // no "-0"
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", rounded);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  // The point stops the loop above from eating zeros of the whole part: "10.00" shrinks to "10."
  // and then to "10", not to "1".
  if (out.back() == '.') out.pop_back();
  return out;
}

const char* PhaseName(bool minimum_phase) { return minimum_phase ? "minimum" : "linear"; }

// Divides by the rate, so callers must deal with a rate of 0 first. For example, 480 frames at
// 48000 Hz are 10 ms.
double DelayMs(const BoardStatus& status) {
  return 1000.0 * status.delay_frames / static_cast<double>(status.rate);
}

}  // namespace

// Returns the text with its surrounding quotes. It goes through the input one UTF-8 character at a
// time, copying whole characters and escaping quotes, backslashes and control characters, so a
// multi-byte character is not split.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = Utf8CharacterLength(text, i);
    char escape[8];
    if (length == 0) {
      // A byte of no character: JSON is UTF-8, so it stands for what it
      // cannot say.
      out += "\\ufffd";
    } else if (byte == '"' || byte == '\\') {
      out += '\\';
      out += text[i];
    } else if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // C1 controls, which a terminal showing the JSON would obey.
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
      // For the characters C2 80 to C2 9F the second byte equals the code point, so C2 85 is
      // escaped with the digits 0085.
      out += escape;
    } else {
      out.append(text, i, length);
    }
    // A byte that belongs to no character is stepped over alone: the scan still advances, and the
    // byte after it is judged afresh.
    i += length == 0 ? 1 : length;
  }
  return out + "\"";
}

// Counts in whole hundredths of a dB, which avoids floating-point rounding: "-3.5" gives 300 + 5 *
// 10 = 350 and is returned as -350.
std::variant<Preamp, std::string> ParsePreamp(std::string_view text) {
  if (text == "off") return Preamp{};
  if (text == "auto") return Preamp{PreampMode::kAuto, 0};
  const std::string wrong =
      Joined({"preamp takes a cut in dB from -30 to 0, auto or off, not '", text, "'"});
  std::size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  const std::size_t point = text.find('.', at);
  const std::string_view whole =
      text.substr(at, point == std::string_view::npos ? text.npos : point - at);
  const std::string_view decimals =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
  };
  // The digits are checked here because WholeNumber would accept a second sign: "--3" leaves "-3"
  // as the whole part and is refused. One or two digits in each part also guarantee that the
  // optionals dereferenced below hold a value.
  if (whole.empty() || whole.size() > 2 || !digits(whole) || !digits(decimals) ||
      decimals.size() > 2 || (point != std::string_view::npos && decimals.empty())) {
    return wrong;
  }
  int cut = 100 * *WholeNumber(whole);
  // A single decimal means tenths and two mean hundredths: ".5" adds 50, ".05" adds 5.
  if (!decimals.empty()) cut += *WholeNumber(decimals) * (decimals.size() == 1 ? 10 : 1);
  // Zero passes with or without a sign. It gives a fixed preamp of 0 dB, which is a different mode
  // from "off".
  if (cut != 0 && !negative) {
    return Joined({"preamp only lowers the level: '", text, "' is not a cut from -30 to 0 dB"});
  }
  if (-cut < dspsim::board::kMinPreampCentiDb) {
    return Joined({"preamp cuts at most 30 dB, not '", text, "'"});
  }
  return Preamp{PreampMode::kFixed, -cut};
}

std::string PreampText(const BoardStatus& status) {
  std::string text;
  switch (status.preamp.mode) {
    case PreampMode::kOff:
      // Returns at once, so the remark about bypass is added only to a fixed or automatic preamp.
      return "off";
    case PreampMode::kFixed:
      text = JsonNumber(status.preamp.centi_db / 100.0) + " dB";
      break;
    case PreampMode::kAuto:
      text = "auto (" + JsonNumber(status.preamp_now_centi_db / 100.0) + " dB now)";
      break;
  }
  return status.bypass ? text + ", not playing while bypassed" : text;
}

std::string BypassText(const BoardStatus& status) {
  if (!status.bypass) return "off";
  if (!status.bypass_matched) return "on";
  // JsonNumber writes only a minus sign, so the plus is added here: 250 hundredths read "on
  // (matched, +2.5 dB)".
  const std::string db = JsonNumber(status.matched_centi_db / 100.0);
  return "on (matched, " + (status.matched_centi_db > 0 ? "+" + db : db) + " dB)";
}

// Reads one BAND=GAIN argument, split at the first equals sign, into a word index and a gain word.
// Letter case does not matter in the band or in "mute"; the error messages quote the argument as
// it was typed.
std::variant<BandWord, std::string> ParseBandSetting(std::string_view text) {
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) {
    return Joined({"'", text, "' is not BAND=GAIN (for example R3=+12 or L9=mute)"});
  }
  const std::string band = Lower(text.substr(0, equals));
  const std::string_view gain = text.substr(equals + 1);
  const auto number =
      band.size() >= 2 ? WholeNumber(std::string_view(band).substr(1)) : std::nullopt;
  // WholeNumber accepts a sign, so without this check "R+3" would pass as band 3.
  const bool sign = band.size() >= 2 && (band[1] == '+' || band[1] == '-');
  // A missing or unreadable number becomes 0, which the range check refuses with the same message
  // as an unknown letter.
  const int band_number = number.value_or(0);
  if ((band.empty() || (band[0] != 'r' && band[0] != 'l')) || sign || band_number < 1 ||
      band_number > static_cast<int>(kBandsPerChannel)) {
    return Joined({"no band '", text.substr(0, equals), "' (the bands are R1..R16 and L1..L16)"});
  }
  BandWord result;
  // The R bands come first: R1 is index 0, and L9 is 16 + 9 - 1 = 24.
  result.index = static_cast<uint32_t>((band[0] == 'r' ? 0 : kBandsPerChannel) + band_number - 1);
  if (Lower(gain) == "mute") {
    result.word = band::gainWord(band::kMutePosition);
    return result;
  }
  const auto db = WholeNumber(gain);
  if (!db || *db < band::kLowestGainDb || *db > band::kHighestGainDb) {
    return Joined({"'", text, "': the gain is a whole number of dB from -20 to +60, or mute"});
  }
  // Slider positions run opposite to gain, so +12 dB is position -12.
  result.word = band::gainWord(-*db);
  return result;
}

// Checks the number of arguments before reading them, so each words[i] used below exists. Command
// names and options are matched exactly, case included. On an error only the message is returned,
// and the partly filled command is dropped.
std::variant<ControlCommand, std::string> ParseControl(const std::vector<std::string>& words) {
  static const std::string kNoCommand =
      "no control command (status, bypass, set, load, save, phase, preamp or import)";
  if (words.empty()) return kNoCommand;
  ControlCommand command;
  const std::string& name = words[0];
  const std::size_t extra = words.size() - 1;
  if (name == "status") {
    command.kind = ControlKind::kStatus;
    if (extra == 1 && words[1] == "--json") {
      command.json = true;
    } else if (extra > 0) {
      return "status takes only --json, not '" + words[1] + "'";
    }
  } else if (name == "bypass") {
    command.kind = ControlKind::kBypass;
    // --matched after on or toggle: the bypass comes on at the curve's level.
    command.matched = extra == 2 && words[2] == "--matched";
    if (extra == 2 && !command.matched) {
      return "bypass takes only --matched after on or toggle, not '" + words[2] + "'";
    }
    // Since matched requires exactly two arguments, no argument at all or more than two end here.
    // Past this line words[1] exists, and a second argument can only be --matched.
    if (extra != 1 && !command.matched) return "bypass takes one of on, off or toggle";
    if (command.matched && words[1] == "off") {
      return "bypass off takes no --matched (it is for on and toggle)";
    }
    if (words[1] == "on") {
      command.bypass = BypassChange::kOn;
    } else if (words[1] == "off") {
      command.bypass = BypassChange::kOff;
    } else if (words[1] == "toggle") {
      command.bypass = BypassChange::kToggle;
    } else {
      return "bypass takes on, off or toggle, not '" + words[1] + "'";
    }
  } else if (name == "phase") {
    command.kind = ControlKind::kPhase;
    if (extra != 1) return "phase takes one of linear or minimum";
    if (words[1] == "linear") {
      command.phase = PhaseMode::linear;
    } else if (words[1] == "minimum") {
      command.phase = PhaseMode::minimum;
    } else {
      return "phase takes linear or minimum, not '" + words[1] + "'";
    }
  } else if (name == "preamp") {
    command.kind = ControlKind::kPreamp;
    if (extra != 1) return "preamp takes one of a cut in dB from -30 to 0, auto or off";
    auto preamp = ParsePreamp(words[1]);
    if (auto* error = std::get_if<std::string>(&preamp)) return *error;
    command.preamp = std::get<Preamp>(preamp);
  } else if (name == "set") {
    command.kind = ControlKind::kSet;
    if (extra == 0) return "set needs at least one BAND=GAIN (for example R3=+12 L9=mute)";
    // Bands are kept in the order typed, and a band named twice gives two entries. One bad
    // argument rejects the whole command, including the bands already read.
    for (std::size_t i = 1; i < words.size(); ++i) {
      auto band = ParseBandSetting(words[i]);
      if (auto* error = std::get_if<std::string>(&band)) return *error;
      command.bands.push_back(std::get<BandWord>(band));
    }
  } else if (name == "import") {
    command.kind = ControlKind::kImport;
    if (extra != 1 || words[1].empty()) return "import takes one curve file";
    command.file = words[1];
  } else if (name == "load" || name == "save") {
    command.kind = name == "load" ? ControlKind::kLoad : ControlKind::kSave;
    if (extra != 1 || words[1].empty()) return name + " takes one settings file";
    command.file = words[1];
  } else {
    return kNoCommand;
  }
  return command;
}

// The reverse of the index made in ParseBandSetting: 24 is 24 % 16 + 1 = 9 on the left side, "L9".
std::string BandName(std::size_t index) {
  return Joined(
      {index < kBandsPerChannel ? "R" : "L", std::to_string(index % kBandsPerChannel + 1)});
}

std::string GainText(uint32_t word) {
  const auto db = PlayedDb(word);
  if (!db) return "Mute";
  // Rounding comes before the choice of format, so 11.96 dB becomes 120 tenths, counts as whole
  // and shows as "+12" instead of "+12.0".
  const double tenths = std::round(*db * 10.0);
  char text[32];
  if (std::fmod(tenths, 10.0) == 0.0) {
    const auto whole = static_cast<long>(tenths / 10.0);
    // Zero is shown without a sign. The conversion to long has already dropped the sign of a
    // negative zero, so -0.04 dB shows as "0".
    std::snprintf(text, sizeof text, whole == 0 ? "%ld" : "%+ld", whole);
  } else {
    std::snprintf(text, sizeof text, "%+.1f", tenths / 10.0);
  }
  return text;
}

std::string StatusText(const BoardStatus& status) {
  std::string text;
  // Holds only the short formatted pieces. The output's names are appended to text directly, so
  // their length is not limited by this buffer.
  char line[512];
  // The output's names are the sound server's, which anyone may give a
  // sink: shown, never obeyed by the terminal.
  const std::string output = PrintableText(status.output);
  const std::string description = PrintableText(status.output_description);
  if (status.output.empty()) {
    text += "Output:          none (no sound connected)\n";
  } else if (status.output_description.empty() || status.output_description == status.output) {
    text += "Output:          " + output + "\n";
  } else {
    text += "Output:          " + description + " (" + output + ")\n";
  }
  if (status.rate == 0) {
    text += "Rate:            none\n";
  } else {
    std::snprintf(line, sizeof line, "Rate:            %u Hz\n", status.rate);
    text += line;
  }
  text += std::string("Phase:           ") + PhaseName(status.minimum_phase) + "\n";
  if (status.rate == 0) {
    text += "Declared delay:  none\n";
  } else {
    std::snprintf(line, sizeof line, "Declared delay:  %u frames (%.1f ms)\n", status.delay_frames,
                  DelayMs(status));
    text += line;
  }
  text += "Bypass:          " + BypassText(status) + "\n";
  text += "Preamp:          " + PreampText(status) + "\n";
  std::snprintf(line, sizeof line, "Limiter:         acted %llu %s since the board started\n",
                static_cast<unsigned long long>(status.limiter_actions),
                status.limiter_actions == 1 ? "time" : "times");
  text += line;
  text += status.bypass ? "Gains in dB (kept, not playing while bypassed):\n" : "Gains in dB:\n";
  text += "  Band ";
  for (int band = 1; band <= kBandsPerChannel; ++band) {
    std::snprintf(line, sizeof line, "%6d", band);
    text += line;
  }
  text += '\n';
  // The number is the index of the side's first gain word. "Left " carries a space to match the
  // width of "Right", and the gains use the same six-character columns as the band numbers above
  // them.
  for (const auto& [name, first] : {std::pair{"Right", 0}, std::pair{"Left ", kBandsPerChannel}}) {
    text += std::string("  ") + name;
    for (int band = 0; band < kBandsPerChannel; ++band) {
      std::snprintf(line, sizeof line, "%6s", GainText(status.gains[first + band]).c_str());
      text += line;
    }
    text += '\n';
  }
  return text;
}

// Writes one JSON object on a single line. Values that do not exist in the present state are null,
// so the keys stay the same: without an output the name is null, and without a rate so are the
// rate and both delays.
std::string StatusJson(const BoardStatus& status) {
  std::string json = "{\"output\":";
  if (status.output.empty()) {
    json += "null";
  } else {
    json += "{\"name\":" + JsonString(status.output) +
            ",\"description\":" + JsonString(status.output_description) + "}";
  }
  json += ",\"rate\":" + (status.rate == 0 ? std::string("null") : std::to_string(status.rate));
  json += std::string(",\"phase\":\"") + PhaseName(status.minimum_phase) + "\"";
  json += ",\"delay_frames\":" +
          (status.rate == 0 ? std::string("null") : std::to_string(status.delay_frames));
  // The test for a rate of 0 also keeps DelayMs from dividing by zero.
  json += ",\"delay_ms\":" + (status.rate == 0 ? std::string("null") : JsonNumber(DelayMs(status)));
  json += std::string(",\"bypass\":") + (status.bypass ? "true" : "false");
  // The level a matched bypass plays at; null unless bypassed matched.
  json +=
      ",\"bypass_matched_db\":" +
      (status.bypass_matched ? JsonNumber(status.matched_centi_db / 100.0) : std::string("null"));
  // Indexed by the numeric value of PreampMode, so the names must stay in the order of its
  // enumerators, with one for each mode.
  static constexpr const char* kPreampModes[] = {"off", "fixed", "auto"};
  // cut_db is the cut that was set, and null unless the mode is fixed; db is the preamp's present
  // level, written in every mode.
  json += std::string(",\"preamp\":{\"mode\":\"") +
          kPreampModes[static_cast<std::size_t>(status.preamp.mode)] + "\",\"cut_db\":" +
          (status.preamp.mode == PreampMode::kFixed ? JsonNumber(status.preamp.centi_db / 100.0)
                                                    : std::string("null")) +
          ",\"db\":" + JsonNumber(status.preamp_now_centi_db / 100.0) + "}";
  json += ",\"limiter_actions\":" + std::to_string(status.limiter_actions);
  // A change asked for that the sound does not carry yet.
  json += std::string(",\"settling\":") + (status.settling ? "true" : "false");
  json += ",\"gains\":{";
  for (std::size_t i = 0; i < status.gains.size(); ++i) {
    // Gains keep two decimals here, against one in StatusText. A muted band is the string "Mute",
    // so a reader of the JSON must expect a number or a string.
    const auto db = PlayedDb(status.gains[i]);
    if (i > 0) json += ',';
    json += Joined({"\"", BandName(i), "\":", db ? JsonNumber(*db) : std::string("\"Mute\"")});
  }
  json += "}}\n";
  return json;
}

// A value's place in the settings becomes its band index, so both must share the order R1 to R16,
// then L1 to L16. The result has an entry for every band, whether or not its gain changes.
std::vector<BandWord> BandsFromSettings(const std::array<int, kGainWordCount>& values) {
  std::vector<BandWord> bands;
  for (std::size_t i = 0; i < values.size(); ++i) {
    bands.push_back({static_cast<uint32_t>(i), band::gainWord(sliderPositionOf(values[i]))});
  }
  return bands;
}

// The sign turns a slider position back into a gain, as position -12 stands for +12 dB. Settings
// hold whole numbers, so a gain between two positions does not come back exactly after saving and
// loading.
std::array<int, kGainWordCount> SettingsFromGains(const GainBlock& gains) {
  std::array<int, kGainWordCount> values{};
  for (std::size_t i = 0; i < gains.size(); ++i) values[i] = -band::nearestPosition(gains[i]);
  return values;
}

}  // namespace control
