// The board against another user of the same machine: what that user plants
// in a folder others may write in must neither reach the board nor make it
// touch the user's own files. Run as root, with the attacker a child process
// as `nobody`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dspsim/board/board_server.h"
#include "dspsim/board/board_state_file.h"
#include "tests/dspsim/board/board_fixture.h"

namespace {

namespace fs = std::filesystem;
using dspsim::board::SavedState;
using dspsim::board::StateStore;

// Lays a trap at the path the board will use, lets the board's own code meet it, then checks both
// what was refused and what stayed unchanged. AsNobody forks a child that gives up root and plants
// the trap; the parent, still root, then opens a StateStore or calls BoardServer::listen on that
// path. Canary remembers the content and mode a file must still have, and Said gathers the store's
// lines. The tests outside BoardAttackTest need no root: they cover the user's own folders,
// leftover files, unreadable state files and failing writes.
constexpr uid_t kNobody = 65534;
constexpr uint32_t kPlus120dB = 0x49742400u;  // 10^6

// A file that cannot be opened reads as an empty string, so a canary that was deleted fails its
// content check.
std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// lstat looks at the path itself, so a link gives its own mode and not its target's. The mask
// drops the file type, so 0100644 becomes 0644; 0 means there is nothing at the path.
mode_t Mode(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// A link that points nowhere still counts as existing here, which a check with stat would miss.
bool Exists(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A file of the user's that nothing of the board may change.
struct Canary {
  fs::path path;
  std::string content;
  mode_t mode;

  // The temporary stream closes at the end of its statement, so the content is written before the
  // mode is set. The chmod is needed because the umask would trim a mode given at creation.
  Canary(fs::path where, std::string text, mode_t file_mode)
      : path(std::move(where)), content(std::move(text)), mode(file_mode) {
    std::ofstream(path) << content;
    ::chmod(path.c_str(), mode);
  }
  // Mode does not follow links, so a canary swapped for a link fails too: on Linux a link's own
  // mode is 0777, which no canary here has.
  bool Intact() const { return Contents(path) == content && Mode(path) == mode; }
};

// Runs `plant` in a child process as `nobody`; true when it did all it meant to.
bool AsNobody(const std::function<bool()>& plant) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, since after setuid the process may no longer change it. The child
    // leaves by _exit so that it does not run the parent's test teardown, which would remove the
    // folder under test.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    ::_exit(plant() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal counts as a failure, as does exit code 1 for a plant that failed or
  // 2 for root not given up.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the board says, gathered for the checks.
struct Said {
  std::vector<std::string> lines;
  // The returned function keeps a pointer to this object, so a Said must be declared before the
  // store that uses it and outlive it.
  StateStore::Say Sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
  bool Has(const std::string& words) const {
    for (const auto& line : lines) {
      if (line.find(words) != std::string::npos) return true;
    }
    return false;
  }
  std::string All() const {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
  }
};

// 20*log10(10^6) is 120 dB, a state that must not come from a planted file. The write failure test
// also uses it as a second state, different from Quiet.
SavedState Loud() {
  SavedState state;
  state.session_open = true;
  state.gains.fill(kPlus120dB);
  return state;
}

// As a single, 0x3F000000 is 0.5, about -6 dB.
SavedState Quiet() {
  SavedState state;
  state.gains.fill(0x3F000000u);
  return state;
}

// A victim's home beside a state folder that everybody may write in, as a
// careless XDG_STATE_HOME or a shared temporary folder would be.
class BoardAttackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from here, before any folder is made, and the test body does not run.
    if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ::chmod(folder_.path().c_str(), 0755);
    // mkdtemp makes the outer folder 0700, so it was opened to 0755 first, or the child could not
    // get through it to the state folder. Home stays closed to the child's writes. Each chmod
    // follows its create call because the umask applies only at creation.
    fs::create_directory(home_);
    ::chmod(home_.c_str(), 0755);
    fs::create_directory(state_home_);
    ::chmod(state_home_.c_str(), 0777);
  }

  // Declared first because the paths below are built from it.
  TempFolder folder_;
  fs::path home_ = folder_.path() / "home";
  fs::path state_home_ = folder_.path() / "state";
  // SetUp leaves this one unmade: who makes it, and as what, is what the cases vary.
  fs::path state_folder_ = state_home_ / "zirovivizur";
  fs::path state_file_ = state_folder_ / "dsp-state";
};

TEST_F(BoardAttackTest, NothingPlantedInTheStateFolderReachesTheBoardOrTheUsersFiles) {
  const Canary profile(home_ / ".profile", "PATH=$HOME/bin:$PATH\n", 0644);
  struct Attack {
    const char* name;
    std::function<bool()> plant;
    // Words that must stand in the single line the store says.
    const char* said;
  };
  const Attack attacks[] = {
      {"a folder of the attacker's, with a link for the new file and loud gains",
       [&] {
         // The chain stops at the first step that fails, and the ASSERT_TRUE on AsNobody then ends
         // the test, so a refusal is not credited to a trap that was not fully laid.
         return ::mkdir(state_folder_.c_str(), 0777) == 0 &&
                ::chmod(state_folder_.c_str(), 0777) == 0 &&
                ::symlink(profile.path.c_str(), (state_folder_ / "dsp-state.new").c_str()) == 0 &&
                ::symlink(profile.path.c_str(), (state_folder_ / "dsp-state.bad").c_str()) == 0 &&
                (std::ofstream(state_file_) << dspsim::board::FormatState(Loud())).good();
       },
       "belongs to another user"},
      {"a link to the user's home in place of the folder",
       [&] { return ::symlink(home_.c_str(), state_folder_.c_str()) == 0; }, "symbolic link"},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.name);
    ASSERT_TRUE(AsNobody(attack.plant));
    Said said;
    {
      // The inner block ends the store before the files are checked, so anything done on its
      // destruction is covered as well.
      StateStore store(state_file_, said.Sink());
      EXPECT_FALSE(store.onDisk());
      EXPECT_TRUE(said.Has(attack.said)) << said.All();
      EXPECT_TRUE(said.Has("keeping it in memory")) << said.All();
      // With one line in all, the reason and the fall back to memory must be in the same line.
      EXPECT_EQ(said.lines.size(), 1u) << said.All();
      // In the first case a well-formed file with loud gains lies at this path, so an empty result
      // shows it was not read.
      EXPECT_FALSE(store.load().has_value());
      EXPECT_FALSE(store.save(Quiet()));
    }
    EXPECT_TRUE(profile.Intact());
    // A chmod through the planted link would show here, and a file written through it would show
    // in the two checks below.
    EXPECT_EQ(Mode(home_), 0755u);
    EXPECT_FALSE(Exists(home_ / "dsp-state"));
    EXPECT_FALSE(Exists(home_ / "dsp-state.new"));
    // The next plant would fail if the name were still taken. remove_all deletes a link itself and
    // leaves the home it points to.
    fs::remove_all(state_folder_);
  }
}

TEST_F(BoardAttackTest, NothingPlantedAtTheSocketPathIsTouched) {
  const Canary notes(home_ / "notes.txt", "meeting at ten\n", 0640);
  struct Case {
    const char* name;
    std::string socket;
    std::function<bool()> plant;
    const char* refusal;
  };
  const fs::path shared = state_home_ / "zirovivizur";
  // Made once by root and shared by the cases; the check at the end of each round sees that listen
  // did not remove it.
  ASSERT_EQ(::symlink(notes.path.c_str(), (home_ / "board.socket").c_str()), 0);
  const Case cases[] = {
      {"a file of the user's named as the socket", (home_ / "notes.txt").string(),
       [] { return true; }, "is not a socket"},
      {"a link to the user's file named as the socket", (home_ / "board.socket").string(),
       [] { return true; }, "is not a socket"},
      {"a folder of the attacker's with a link to the user's file",
       (shared / "dsp.socket").string(),
       [&] {
         // Root passes the 0700 bits, so the refusal has to come from the check of the owner and
         // not from a denied access.
         return ::mkdir(shared.c_str(), 0700) == 0 &&
                ::symlink(notes.path.c_str(), (shared / "dsp.socket").c_str()) == 0;
       },
       "belongs to another user"},
      {"a link to the user's home in place of the socket's folder",
       (shared / "dsp.socket").string(),
       [&] { return ::symlink(home_.c_str(), shared.c_str()) == 0; }, "symbolic link"},
      {"a folder everybody may write in", (state_home_ / "dsp.socket").string(),
       [] { return true; }, "other users may write in it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(AsNobody(c.plant));
    std::string error;
    EXPECT_EQ(dspsim::board::BoardServer::listen(c.socket, error), nullptr);
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    EXPECT_TRUE(notes.Intact());
    EXPECT_EQ(Mode(home_), 0755u);
    // The open folder is refused as it is, not tightened to make it fit.
    EXPECT_EQ(Mode(state_home_), 0777u);
    // With the folder replaced by a link to home, a socket bound through it would appear under
    // this name.
    EXPECT_FALSE(Exists(home_ / "dsp.socket"));
    EXPECT_TRUE(Exists(home_ / "board.socket"));
    // The cases that plant nothing have no such folder; remove_all takes a missing path without an
    // error.
    fs::remove_all(shared);
  }
}

// The user's own folders are used as the user left them: a folder the board
// did not make keeps its mode.
TEST(BoardStateFolderTest, AFolderOfTheUsersOwnKeepsItsMode) {
  TempFolder folder;
  const auto state_folder = folder.path() / "zirovivizur";
  ASSERT_EQ(::mkdir(state_folder.c_str(), 0755), 0);
  // A umask of 077 would have left mkdir's folder at 0700, so the mode is set again.
  ASSERT_EQ(::chmod(state_folder.c_str(), 0755), 0);
  Said said;
  StateStore store(state_folder / "dsp-state", said.Sink());
  EXPECT_TRUE(store.onDisk()) << said.All();
  EXPECT_TRUE(store.save(Quiet()));
  EXPECT_EQ(store.load(), Quiet());
  EXPECT_EQ(Mode(state_folder), 0755u);
  EXPECT_TRUE(said.lines.empty()) << said.All();

  ASSERT_EQ(::chmod(state_folder.c_str(), 0777), 0);
  // The same folder, now writable by all, is turned down by a new store. The earlier checks left
  // the list of lines empty, so the message comes from this one.
  StateStore open_to_all(state_folder / "dsp-state", said.Sink());
  EXPECT_FALSE(open_to_all.onDisk());
  EXPECT_TRUE(said.Has("other users may write in it")) << said.All();
  EXPECT_EQ(Mode(state_folder), 0777u);
}

TEST(BoardSocketFolderTest, AFolderOfTheUsersOwnKeepsItsMode) {
  TempFolder folder;
  const auto socket_folder = folder.path() / "zirovivizur";
  ASSERT_EQ(::mkdir(socket_folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(socket_folder.c_str(), 0755), 0);
  {
    // The mode is checked while the board listens and again after the block has closed its socket.
    RunningBoard board((socket_folder / "dsp.socket").string());
    EXPECT_EQ(Mode(socket_folder), 0755u);
  }
  EXPECT_EQ(Mode(socket_folder), 0755u);
}

// Whatever is left at the new file's name, a link above all, is replaced and
// never written through.
TEST(BoardStateFolderTest, ALeftoverNewFileIsReplacedNotFollowed) {
  TempFolder folder;
  const Canary canary(folder.path() / "canary", "keep me\n", 0600);
  const auto state_folder = folder.path() / "zirovivizur";
  Said said;
  StateStore store(state_folder / "dsp-state", said.Sink());
  ASSERT_TRUE(store.onDisk()) << said.All();
  // Planted after the store is built, so that it is the save that meets the link.
  ASSERT_EQ(::symlink(canary.path.c_str(), (state_folder / "dsp-state.new").c_str()), 0);
  EXPECT_TRUE(store.save(Quiet())) << said.All();
  EXPECT_TRUE(canary.Intact());
  EXPECT_EQ(store.load(), Quiet());
  // A finished save leaves nothing under the temporary name, neither the link nor a new file.
  EXPECT_FALSE(Exists(state_folder / "dsp-state.new"));
}

// A state file that cannot be read is kept for the user, out of the way,
// and the reason is told.
TEST(BoardStateFolderTest, AnUnreadableStateFileIsMovedAsideWithItsReason) {
  const std::string good = dspsim::board::FormatState(Quiet());
  struct Case {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& canary)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"corrupt",
       [&](auto& f, auto&) { std::ofstream(f) << "zirovivizur-dsp state 1\nsession 7\n"; },
       "not a state file"},
      {"truncated", [&](auto& f, auto&) { std::ofstream(f) << good.substr(0, good.size() / 2); },
       "cut short"},
      {"empty", [&](auto& f, auto&) { std::ofstream{f}; }, "empty"},
      {"too large", [&](auto& f, auto&) { std::ofstream(f) << std::string(1 << 20, '0'); },
       "too large"},
      {"a FIFO", [&](auto& f, auto&) { ::mkfifo(f.c_str(), 0600); }, "not a regular file"},
      {"a folder", [&](auto& f, auto&) { fs::create_directory(f); }, "not a regular file"},
      {"a link", [&](auto& f, auto& canary) { fs::create_symlink(canary, f); }, "symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    // The canary holds a valid state, so a load that followed the link would succeed and fail the
    // has_value check below.
    const Canary canary(folder.path() / "canary", good, 0600);
    const auto file = folder.path() / "zirovivizur" / "dsp-state";
    Said said;
    StateStore store(file, said.Sink());
    ASSERT_TRUE(store.onDisk()) << said.All();
    // The store comes first because it makes the folder that the file is put in.
    c.make(file, canary.path);
    EXPECT_FALSE(store.load().has_value());
    EXPECT_TRUE(said.Has(c.reason)) << said.All();
    EXPECT_TRUE(said.Has("moved it aside to dsp-state.bad")) << said.All();
    EXPECT_FALSE(Exists(file));
    // Exists does not follow links, so in the link case this finds the moved link itself, while
    // the canary stays where it was.
    EXPECT_TRUE(Exists(file.parent_path() / "dsp-state.bad"));
    EXPECT_TRUE(canary.Intact());
    // The next save makes a new state file and leaves the bad one be.
    EXPECT_TRUE(store.save(Quiet()));
    EXPECT_EQ(store.load(), Quiet());
    EXPECT_TRUE(Exists(file.parent_path() / "dsp-state.bad"));
  }
}

TEST(BoardStateFolderTest, AWriteThatFailsSaysWhyOnce) {
  TempFolder folder;
  const auto file = folder.path() / "zirovivizur" / "dsp-state";
  Said said;
  StateStore store(file, said.Sink());
  // A folder that is not empty takes the state file's name, so no file can be put in its place.
  fs::create_directories(file / "in the way");
  EXPECT_FALSE(store.save(Quiet()));
  // A second failure with a different state adds no line.
  EXPECT_FALSE(store.save(Loud()));
  ASSERT_EQ(said.lines.size(), 1u) << said.All();
  EXPECT_EQ(said.lines[0], "cannot write " + file.string() + ": " + std::strerror(EISDIR));
  fs::remove_all(file);
  // The failure does not stick: once the path is free, the same store writes again.
  EXPECT_TRUE(store.save(Quiet()));
  EXPECT_EQ(store.load(), Quiet());
}

}  // namespace
