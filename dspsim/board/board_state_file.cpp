#include "dspsim/board/board_state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

namespace dspsim::board {
namespace {

constexpr char kFirstLine[] = "zirovivizur-dsp state 1";
// The same, followed by the output device the gains are for and the other
// devices' sets: written only by a board that has kept a curve per output,
// so that a board which never did writes what older boards read.
constexpr char kFirstLineWithDevices[] = "zirovivizur-dsp state 2";

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

std::optional<std::string> FromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    for (std::size_t j = i; j < i + 2; ++j) {
      const char c = hex[j];
      unsigned digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
      value = value * 16 + digit;
    }
    out += static_cast<char>(value);
  }
  return out;
}

std::string WordsText(const GainBlock& words) {
  std::string out;
  char word[9];
  for (const uint32_t w : words) {
    std::snprintf(word, sizeof word, "%08X", static_cast<unsigned>(w));
    out += ' ';
    out += word;
  }
  return out;
}

bool ReadWords(std::istringstream& line, GainBlock& words) {
  for (uint32_t& w : words) {
    std::string token;
    if (!(line >> token) || token.size() != 8) return false;
    const auto bytes = FromHex(token);
    if (!bytes) return false;
    w = 0;
    for (const char c : *bytes) w = w << 8 | static_cast<unsigned char>(c);
  }
  std::string extra;
  return !(line >> extra);
}

// The line after `key` and one space; nullopt when the line has another key.
std::optional<std::string> Field(std::istream& in, const std::string& key) {
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  if (line == key) return std::string();
  if (line.rfind(key + ' ', 0) != 0) return std::nullopt;
  return line.substr(key.size() + 1);
}

// The preamp as a state file keeps it: "auto", or the fixed cut in dB with
// two decimals ("-6.00"). Off is not written.
std::string PreampText(const Preamp& preamp) {
  if (preamp.mode == PreampMode::kAuto) return "auto";
  const int32_t magnitude = preamp.centi_db < 0 ? -preamp.centi_db : preamp.centi_db;
  char text[16];
  std::snprintf(text, sizeof text, "%s%d.%02d", preamp.centi_db < 0 ? "-" : "",
                static_cast<int>(magnitude / 100), static_cast<int>(magnitude % 100));
  return text;
}

// Only what PreampText writes, within the range a board takes.
std::optional<Preamp> ReadPreampText(const std::string& text) {
  if (text == "auto") return Preamp{PreampMode::kAuto, 0};
  if (text.size() < 4 || text.size() > 6) return std::nullopt;
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.size() < 3 || digits.size() > 4) return std::nullopt;
  const Preamp fixed{PreampMode::kFixed, -std::stoi(digits)};
  if (fixed.centi_db < kMinPreampCentiDb || PreampText(fixed) != text) return std::nullopt;
  return fixed;
}

// " preamp TEXT" after a set's gains, when the set has one.
std::string SetPreampText(const Preamp& preamp) {
  return preamp.mode == PreampMode::kOff ? "" : " preamp " + PreampText(preamp);
}

// "set NAME bypass 0|1 gains WORDS [preamp TEXT]", NAME in hex.
std::optional<DeviceSets::Kept> ReadSet(const std::string& line) {
  DeviceSets::Kept kept;
  const std::size_t preamp_at = line.find(" preamp ");
  if (preamp_at != std::string::npos) {
    const auto preamp = ReadPreampText(line.substr(preamp_at + 8));
    if (!preamp) return std::nullopt;
    kept.set.preamp = *preamp;
  }
  std::istringstream fields(line.substr(0, preamp_at));
  std::string key;
  std::string name;
  std::string bypass_key;
  std::string bypass;
  std::string gains_key;
  if (!(fields >> key >> name >> bypass_key >> bypass >> gains_key) || key != "set" ||
      bypass_key != "bypass" || (bypass != "0" && bypass != "1") || gains_key != "gains") {
    return std::nullopt;
  }
  const auto device = FromHex(name);
  if (!device || !ReadWords(fields, kept.set.gains)) return std::nullopt;
  kept.device = *device;
  kept.set.bypass = bypass == "1";
  // Only what FormatState writes: one space between fields.
  std::string written = "set " + name + " bypass " + bypass + " gains" + WordsText(kept.set.gains) +
                        SetPreampText(kept.set.preamp);
  if (written != line) return std::nullopt;
  return kept;
}

// The lines that follow the staged words in a file of a board with a curve
// per output, to the end.
std::optional<DeviceSets> ReadDevices(std::istream& in) {
  const auto output = Field(in, "output");
  if (!output) return std::nullopt;
  const auto device = FromHex(*output);
  if (!device) return std::nullopt;
  std::vector<DeviceSets::Kept> others;
  std::string line;
  while (std::getline(in, line)) {
    auto kept = ReadSet(line);
    if (!kept || others.size() == DeviceSets::kMaxDevices) return std::nullopt;
    others.push_back(std::move(*kept));
  }
  return DeviceSets::fromKept(*device, std::move(others));
}

}  // namespace

std::filesystem::path StateFilePath() {
  std::filesystem::path base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    base = std::filesystem::path(home) / ".local" / "state";
  } else {
    return {};
  }
  return base / "zirovivizur" / "dsp-state";
}

std::string FormatState(const SavedState& state) {
  const bool with_devices = state.devices != DeviceSets();
  std::string text = with_devices ? kFirstLineWithDevices : kFirstLine;
  text += "\nsession ";
  text += state.session_open ? '1' : '0';
  text += "\npath";
  if (!state.path.empty()) text += ' ' + Hex(state.path);
  text += "\ngains" + WordsText(state.gains);
  text += "\nstaged" + WordsText(state.staged);
  text += '\n';
  // Only when on: a board that is not bypassed writes the file boards wrote
  // before the bypass, which they can still read.
  if (state.bypass) text += "bypass 1\n";
  // Likewise the preamp, only when there is one.
  if (state.preamp.mode != PreampMode::kOff) text += "preamp " + PreampText(state.preamp) + '\n';
  if (!with_devices) return text;
  text += "output " + Hex(state.devices.device()) + '\n';
  for (const auto& [device, set] : state.devices.others()) {
    text += "set " + Hex(device) + " bypass " + (set.bypass ? '1' : '0') + " gains" +
            WordsText(set.gains) + SetPreampText(set.preamp) + '\n';
  }
  return text;
}

std::optional<SavedState> ParseState(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || (line != kFirstLine && line != kFirstLineWithDevices)) {
    return std::nullopt;
  }
  const bool with_devices = line == kFirstLineWithDevices;
  SavedState state;
  const auto session = Field(in, "session");
  if (!session || (*session != "0" && *session != "1")) return std::nullopt;
  state.session_open = *session == "1";
  const auto path_hex = Field(in, "path");
  if (!path_hex) return std::nullopt;
  const auto path = FromHex(*path_hex);
  if (!path || path->size() > kMaxPathBytes) return std::nullopt;
  state.path = *path;
  for (auto [key, words] : {std::pair{"gains", &state.gains}, std::pair{"staged", &state.staged}}) {
    const auto field = Field(in, key);
    if (!field) return std::nullopt;
    std::istringstream fields(*field);
    if (!ReadWords(fields, *words)) return std::nullopt;
  }
  // No bypass line: not bypassed, as with a board from before the bypass.
  const auto after_staged = in.tellg();
  if (std::getline(in, line) && line.starts_with("bypass")) {
    if (line != "bypass 1") return std::nullopt;
    state.bypass = true;
  } else {
    in.clear();
    in.seekg(after_staged);
  }
  // No preamp line: none, as with a board from before the preamp.
  const auto after_bypass = in.tellg();
  if (std::getline(in, line) && line.starts_with("preamp")) {
    const auto preamp = line.starts_with("preamp ") ? ReadPreampText(line.substr(7)) : std::nullopt;
    if (!preamp) return std::nullopt;
    state.preamp = *preamp;
  } else {
    in.clear();
    in.seekg(after_bypass);
  }
  if (with_devices) {
    const auto devices = ReadDevices(in);
    // A board with no device to name writes the first kind of file.
    if (!devices || *devices == DeviceSets()) return std::nullopt;
    state.devices = *devices;
  }
  if (std::getline(in, line)) return std::nullopt;
  return state;
}

namespace {

constexpr char kStateName[] = "dsp-state";
constexpr char kNewName[] = "dsp-state.new";
constexpr char kBadName[] = "dsp-state.bad";
// A state file is a few hundred bytes, some kilobytes with a set for each of
// the most devices kept; anything much larger is not one.
constexpr std::size_t kMaxStateBytes = 256 * 1024;

// Makes each missing folder on the way to `folder`, private to the user.
// Folders that are there already are left as they are.
void MakeFolders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    ::mkdir(partial.c_str(), 0700);
  }
}

// Why the state folder cannot be trusted; empty when it can.
std::string FolderFault(const std::filesystem::path& folder, int fd, int open_error) {
  if (fd < 0) {
    // A link is refused as ELOOP or, asked for a folder, as ENOTDIR.
    struct stat link {};
    if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      return "it is a symbolic link";
    }
    return std::strerror(open_error);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::strerror(errno);
  if (info.st_uid != ::getuid()) return "it belongs to another user";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "other users may write in it";
  return {};
}

// Reads the whole of an open state file; the reason when it is not one.
std::string ReadStateText(int fd, std::string& text) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "it is not a regular file";
  if (info.st_uid != ::getuid()) return "it belongs to another user";
  char chunk[1024];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    if (n == 0) return {};
    text.append(chunk, static_cast<std::size_t>(n));
    if (text.size() > kMaxStateBytes) return "it is too large to be a state file";
  }
}

}  // namespace

StateFileCalls StateFileCalls::System() {
  return {[](int folder, const char* name, int flags, mode_t mode) {
            return ::openat(folder, name, flags, mode);
          },
          ::write, ::fsync,
          [](int folder, const char* from, const char* to) {
            return ::renameat(folder, from, folder, to);
          }};
}

StateStore::StateStore(std::filesystem::path file, Say say, StateFileCalls calls)
    : file_(std::move(file)), say_(std::move(say)), calls_(std::move(calls)) {
  if (file_.empty()) {
    say_("no folder for the state (neither XDG_STATE_HOME nor HOME is set); keeping it in memory");
    return;
  }
  const auto folder = file_.parent_path();
  MakeFolders(folder);
  folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const std::string fault = FolderFault(folder, folder_, errno);
  if (fault.empty()) return;
  say_("not keeping the state in " + folder.string() + ": " + fault + "; keeping it in memory");
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

StateStore::~StateStore() {
  if (folder_ >= 0) ::close(folder_);
}

std::optional<SavedState> StateStore::load() {
  if (folder_ < 0) return std::nullopt;
  // Without blocking: a FIFO put in its place must not hang the start.
  const int fd = ::openat(folder_, kStateName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  std::string reason;
  std::string text;
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    reason = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
  } else {
    reason = ReadStateText(fd, text);
    ::close(fd);
  }
  if (reason.empty()) {
    if (auto state = ParseState(text)) return state;
    if (text.empty()) {
      reason = "it is empty";
    } else if (text.back() != '\n') {
      reason = "it is cut short";
    } else {
      reason = "it is not a state file of this board";
    }
  }
  std::string what = "cannot read " + file_.string() + " (" + reason + ")";
  if (::renameat(folder_, kStateName, folder_, kBadName) == 0) {
    say_(what + "; moved it aside to " + kBadName + " and starting from unity gains");
  } else {
    say_(what + " nor move it aside: " + std::strerror(errno));
  }
  return std::nullopt;
}

bool StateStore::save(const SavedState& state) {
  if (folder_ < 0) return false;
  const std::string error = write(state);
  if (!error.empty() && error != last_write_error_) {
    say_("cannot write " + file_.string() + ": " + error);
  }
  last_write_error_ = error;
  return error.empty();
}

std::string StateStore::write(const SavedState& state) {
  const std::string text = FormatState(state);
  // A file of that name is what a crash mid-write left; it is removed, and a
  // link is removed as a link, never followed.
  ::unlinkat(folder_, kNewName, 0);
  const int fd =
      calls_.open_at(folder_, kNewName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  std::size_t written = 0;
  int error = 0;
  while (written < text.size()) {
    const ssize_t n = calls_.write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename makes it the state file.
  if (error == 0 && calls_.fsync(fd) != 0) error = errno;
  ::close(fd);
  if (error == 0 && calls_.rename_at(folder_, kNewName, kStateName) != 0) error = errno;
  if (error != 0) {
    ::unlinkat(folder_, kNewName, 0);
    return std::strerror(error);
  }
  // And the rename must be on disk before the board counts the state as kept.
  if (calls_.fsync(folder_) != 0) return std::strerror(errno);
  return {};
}

}  // namespace dspsim::board
