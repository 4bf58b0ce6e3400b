#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "dspsim/board/board_service.h"

namespace dspsim::board {

// The board's state file: $XDG_STATE_HOME/zirovivizur/dsp-state, with
// XDG_STATE_HOME defaulting to ~/.local/state. Empty when neither is known.
std::filesystem::path StateFilePath();

// The text of a state file and back. Parsing refuses anything but what
// FormatState writes.
std::string FormatState(const SavedState& state);
std::optional<SavedState> ParseState(const std::string& text);

// The system calls that write the state file. The store goes through them so
// that a test can follow what reaches the disk, and in which order.
struct StateFileCalls {
  std::function<int(int folder, const char* name, int flags, mode_t mode)> open_at;
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int folder, const char* from, const char* to)> rename_at;

  static StateFileCalls System();
};

// Where the board keeps its state across restarts. The folder of the state
// file is opened once and used only when it is a real folder of this user
// that nobody else may write in: anyone who could write there could hand the
// board gains of their choosing, or a link that makes it overwrite one of the
// user's files. Otherwise the state stays in memory, and the store says so
// once through `say`. Every file in the folder is reached through the opened
// folder, never through its path again, and never through a link.
class StateStore {
 public:
  using Say = std::function<void(const std::string&)>;

  // Opens the folder of `file`, making it (0700) and its missing parents
  // when needed. A folder that is there already keeps its mode.
  StateStore(std::filesystem::path file, Say say, StateFileCalls calls = StateFileCalls::System());
  ~StateStore();
  StateStore(const StateStore&) = delete;
  StateStore& operator=(const StateStore&) = delete;

  // True when the state is kept in the folder, false when only in memory.
  bool onDisk() const { return folder_ >= 0; }
  const std::filesystem::path& file() const { return file_; }

  // The saved state; nullopt when there is none. A state file that cannot be
  // read (not a regular file, a link, cut short, not a state file) is
  // reported with the reason and moved aside to dsp-state.bad, so that the
  // next save does not wipe out what may still be of use to the user.
  std::optional<SavedState> load();
  // Writes the state file atomically: a reader, or a crash at any moment,
  // sees the old file or the new one whole. A write that fails is reported
  // with the system's reason, once until writing works again. False when the
  // state was not written.
  bool save(const SavedState& state);

 private:
  // The system's reason when the state could not be written; empty when it was.
  std::string write(const SavedState& state);

  std::filesystem::path file_;
  Say say_;
  StateFileCalls calls_;
  int folder_ = -1;
  std::string last_write_error_;
};

}  // namespace dspsim::board
