#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dspsim {

// Where the board's sound goes, and who holds the default output: the
// decisions alone, fed with what the sound server's registry and its
// "default" metadata say, answered with what to do. No PipeWire here, so
// every path is a table test.
//
// While the board holds the default, the session manager would send our own
// sound to whichever output ranks highest (ours being the default, it
// cannot be its own target), so the board names its output itself: the
// output that was the default when it started; when that output goes away,
// the one the session manager would make the default then (the highest
// ranked left); when the user picks another default, that one, and the
// default is taken back so the desktop's sound keeps passing the equalizer.
// Outputs that merely appear change nothing. The user's pick is a change of
// the configured default: the default in use also changes on its own while
// our sink is not yet in the graph, and that is nobody's choice.
//
// A program that sets the default back each time the board takes it would
// rewrite it with the board as fast as both can, and keep the session
// manager busy all the while. So when the default is taken from the board
// kTakingsToLeave times within kTakingsWindow, the board leaves it where it
// was put, says why once, and plays to the default in use, as with
// keep_default, until the user chooses our sink as the default again (or
// the session manager starts anew).
//
// With keep_default the session manager links our output to the default,
// whatever it is; the policy only says where that is.
class DefaultOutputPolicy {
 public:
  static constexpr char kOurName[] = "coravel_equalizer";
  static constexpr char kOurDescription[] = "Coravel Equalizer";

  struct Output {
    std::string name;
    std::string description;
    int priority = 0;  // priority.session, as the session manager ranks outputs
  };

  // What the caller must do, in order.
  struct Action {
    enum class Kind {
      set_configured_default,  // default.configured.audio.sink := value (nullopt: remove)
      set_target,              // target.object of our output stream := value (nullopt: remove)
      log,                     // one line for the log: value
    };
    Kind kind;
    std::optional<std::string> value;
    bool operator==(const Action&) const = default;
  };
  using Actions = std::vector<Action>;

  // The takings of the default from the board that make it leave the
  // default alone: this many within this time.
  static constexpr std::size_t kTakingsToLeave = 5;
  static constexpr std::chrono::seconds kTakingsWindow{10};

  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `clock` tells when each event comes (a test's own clock in tests).
  explicit DefaultOutputPolicy(bool keep_default, Clock clock = std::chrono::steady_clock::now)
      : keep_default_(keep_default), clock_(std::move(clock)) {}

  // An audio sink in the graph other than our own (registry id).
  Actions outputAdded(std::uint32_t id, Output output);
  Actions outputRemoved(std::uint32_t id);
  // default.configured.audio.sink changed: its JSON, nullopt when removed.
  Actions configuredDefaultChanged(std::optional<std::string> json);
  // default.audio.sink changed: the JSON naming the default in use.
  Actions defaultChanged(std::optional<std::string> json);
  // Everything the metadata and registry held when we came is known.
  Actions ready();
  // The metadata went away (the session manager stopped).
  void metadataGone();
  // Leaving: the default as the user had it.
  Actions leave();
  // A policy for a new connection to the sound server (after a restart of
  // it): nothing known of the graph, but the user's choice to give back and
  // the output played to (as one gone away, to come back to) stay, even when the restarted session
  // manager remembers our sink as the default.
  DefaultOutputPolicy restarted() const;

  // The node name our sound is sent to; empty when none.
  const std::string& output() const { return output_; }
  // What the user calls that output (its description, else its name).
  std::string outputDescription() const;
  bool holdingDefault() const { return holding_; }
  // The output played to stands in for one that went away while the board
  // played to it, until that one comes back or the user picks an output.
  bool standingIn() const { return !lost_.empty(); }

 private:
  struct Known {
    std::uint32_t id;
    Output output;
  };
  const Output* find(const std::string& name) const;
  // The output the session manager makes the default when the one chosen
  // is missing: the highest priority, the earliest seen among equals.
  const Known* bestOutput() const;
  // What the user calls the output of node name `name`.
  std::string describe(const std::string& name) const;
  // Sends our sound to `name`; logs when it changes.
  void playTo(std::string name, Actions& actions);
  // True when the board names the output its sound goes to: it holds the
  // default, or has left it after too many takings.
  bool choosing() const { return ready_ && (holding_ || left_); }
  // Counts one more taking of the default; true when that makes
  // kTakingsToLeave within kTakingsWindow.
  bool takenTooOften();
  static std::string nameJson(const std::string& name);
  // Our sink is the configured default, yet the session manager has not
  // made it the default in use once since the metadata came: it has not
  // heard the choice. It was written before the session manager listened
  // (it came up after the board, as after a restart of the sound server,
  // and reads only the changes that come after it), and writing the same
  // value again changes nothing, so nobody is told.
  bool choiceUnheard() const;
  // Removes the configured default and writes ours again: two changes the
  // session manager cannot miss.
  void configureOursAgain(Actions& actions);

  bool keep_default_;
  Clock clock_;
  std::vector<Known> outputs_;
  bool ready_ = false;
  bool holding_ = false;
  // The default was taken too often: left to whoever takes it.
  bool left_ = false;
  // When the default was taken from the board lately, the earliest first.
  std::vector<std::chrono::steady_clock::time_point> takings_;
  std::optional<std::string> configured_now_;
  // The user's choice, given back when we leave.
  std::optional<std::string> configured_before_;
  std::string effective_default_;
  // The session manager has made our sink the default in use since the
  // metadata came.
  bool default_was_ours_ = false;
  std::string output_;
  // The output the board played to when it went away; empty when none did.
  std::string lost_;
  // Made by restarted(): what it keeps of the user's is still the user's.
  bool restarted_ = false;
};

}  // namespace dspsim
