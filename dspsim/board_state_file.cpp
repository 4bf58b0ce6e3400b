/*
 * Turns a SavedState into a short text file and back. FormatState writes a fixed first line, then
 * one line each for the session flag, the path in hex and the two gain blocks; ParseState reads
 * those lines in the same order and gives up at the first mismatch. The two must therefore change
 * together. LoadState and SaveState add the file access around them, and SaveState goes through a
 * temporary file that it renames over the real one.
 */
#include "dspsim/board_state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace dspsim::board {
namespace {

constexpr char kFirstLine[] = "zirovivizur-dsp state 1";

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    // Where char is signed, a byte from 0x80 up would be negative and its shifted value would
    // index before kDigits.
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// Takes uppercase digits only, as Hex writes them; empty input gives an empty string, not a
// failure.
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
      // The high digit comes first: "2F" gives 2, then 2 * 16 + 15 = 47.
      value = value * 16 + digit;
    }
    out += static_cast<char>(value);
  }
  return out;
}

std::string WordsText(const GainBlock& words) {
  std::string out;
  // Eight hex digits and the terminating null.
  char word[9];
  for (const uint32_t w : words) {
    std::snprintf(word, sizeof word, "%08X", static_cast<unsigned>(w));
    out += ' ';
    out += word;
  }
  return out;
}

// Needs exactly as many words as the block holds. On failure `words` may be partly overwritten, so
// the caller must discard it.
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
  // An empty path is written as the bare key with no space after it, which is a valid empty value.
  if (line == key) return std::string();
  if (line.rfind(key + ' ', 0) != 0) return std::nullopt;
  return line.substr(key.size() + 1);
}

}  // namespace

std::filesystem::path StateFilePath() {
  std::filesystem::path base;
  // An empty or relative value is passed over, and HOME is tried next.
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
  std::string text = kFirstLine;
  text += "\nsession ";
  text += state.session_open ? '1' : '0';
  text += "\npath";
  // Hex keeps a path with spaces or line breaks on its single line.
  if (!state.path.empty()) text += ' ' + Hex(state.path);
  text += "\ngains" + WordsText(state.gains);
  text += "\nstaged" + WordsText(state.staged);
  text += '\n';
  return text;
}

std::optional<SavedState> ParseState(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kFirstLine) return std::nullopt;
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
  // FormatState ends with a newline, so a further line here means extra text.
  if (std::getline(in, line)) return std::nullopt;
  return state;
}

std::optional<SavedState> LoadState(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // A state file is a few hundred bytes; anything much larger is not one.
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Reading a shorter file sets the stream's fail state, yet gcount still tells how many bytes
  // arrived.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return ParseState(text);
}

bool SaveState(const std::filesystem::path& file, const SavedState& state) {
  std::error_code error;
  const auto folder = file.parent_path();
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
  const std::string text = FormatState(state);
  // Being in the same folder keeps the rename within one file system, where it can replace the
  // file in one step.
  const std::filesystem::path temporary = file.string() + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t written = 0;
  // write may take fewer bytes than asked, so the loop continues from where it stopped; an error
  // leaves `written` short, which the check below catches.
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename makes it the state file.
  const bool complete = written == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  // An incomplete temporary file is never renamed, so the previous state file stays in place.
  if (!complete || std::rename(temporary.c_str(), file.c_str()) != 0) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

}  // namespace dspsim::board
