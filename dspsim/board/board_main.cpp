// zirovivizur-dsp: the software DSP as a board that keeps running. It holds
// the DSP's state for every libRUDEVOVED that connects to its socket, plays
// the desktop's sound through the equalizer in PipeWire, and keeps its gains
// across its own restarts. Started with a control command (status, bypass,
// set, load, save, phase, preamp), it hands the command to the control tool
// installed beside it, which controls the board that runs.
#include <malloc.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "dspsim/board/board_log.h"
#include "dspsim/board/board_server.h"
#include "dspsim/board/board_service.h"
#include "dspsim/board/board_state_file.h"
#include "dspsim/board/board_state_keeper.h"
#include "dspsim/board/control_handoff.h"
#include "dspsim/board/path_watch.h"
#include "dspsim/board/pipewire/pipewire_sink.h"
#include "dspsim/board/printable_text.h"
#include "dspsim/protocol/board_socket.h"

namespace {

namespace board = dspsim::board;

constexpr char kUsage[] =
    "Usage: zirovivizur-dsp [--keep-default] [--phase linear|minimum] [--no-limiter]\n"
    "                       [--per-device [--new-device flat|current]]\n"
    "       zirovivizur-dsp status [--json] | bypass on|off|toggle [--matched]\n"
    "       zirovivizur-dsp set BAND=GAIN...\n"
    "       zirovivizur-dsp load FILE.HAL | save FILE.HAL | phase linear|minimum\n"
    "       zirovivizur-dsp preamp DB|auto|off\n"
    "       zirovivizur-dsp --help | --version\n"
    "\n"
    "The Coravel Equalizer's software DSP as a service: programmed through\n"
    "libRUDEVOVED, it equalizes what is played to the \"Coravel Equalizer\"\n"
    "output and plays it on to the default output.\n"
    "\n"
    "  --keep-default   leave the default output as it is (by default the\n"
    "                   equalizer becomes the default while it runs)\n"
    "  --phase MODE     linear (the default: no phase distortion, 21.3 ms of\n"
    "                   delay) or minimum (a few ms of delay, phase distortion)\n"
    "  --no-limiter     no peak limiter on the output (by default nothing leaves\n"
    "                   above -0.1 dBFS, for 1 ms more delay); loud gains clip\n"
    "  --per-device     a curve per output device: the gains set while the sound\n"
    "                   goes to a device are that device's and play again\n"
    "                   whenever the sound goes back there\n"
    "  --new-device WHAT  with --per-device, what a device never played to\n"
    "                   starts with: current (the default: the curve in use) or\n"
    "                   flat (every band at 0 dB)\n"
    "\n"
    "Socket: $RUDEVOVED_SOCKET, else $XDG_RUNTIME_DIR/zirovivizur/dsp.socket.\n"
    "State:  $XDG_STATE_HOME/zirovivizur/dsp-state.\n"
    "The user unit adds the options in ZIROVIVIZUR_DSP_OPTIONS, set in\n"
    "$XDG_CONFIG_HOME/zirovivizur/dsp.conf, e.g. ZIROVIVIZUR_DSP_OPTIONS=--per-device\n"
    "\n";

// How soon a board that lost PipeWire looks for it again: a restarted
// server is back within a second or so, and the sound should be too; each
// look that finds none waits twice as long, up to kReconnectInterval, as
// long as no PipeWire runs at all.
constexpr auto kFirstReconnect = std::chrono::milliseconds(100);
constexpr auto kReconnectInterval = std::chrono::milliseconds(2000);

// While the graph runs the board, it looks at how many blocks came, the
// limiter and the levels this often (the first time sooner, so that sound
// starting shows at once); while the graph does not, never.
constexpr auto kPathLook = std::chrono::seconds(1);
constexpr auto kFirstPathLook = std::chrono::milliseconds(250);

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

struct Arguments {
  dspsim::PipeWireSink::Options sound;
  bool per_device = false;
  board::BoardService::NewDevice new_device = board::BoardService::NewDevice::current;
  bool new_device_given = false;
  bool help = false;
  bool version = false;
};

// Says which argument is wrong and why, on stderr: a service started from a
// unit file with a typing error should leave a journal line that names it.
std::optional<Arguments> Refuse(const std::string& why) {
  std::fprintf(stderr, "zirovivizur-dsp: %s\nTry 'zirovivizur-dsp --help'.\n",
               board::PrintableText(why).c_str());
  return std::nullopt;
}

std::optional<Arguments> ParseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--keep-default") {
      arguments.sound.keep_default = true;
    } else if (argument == "--phase") {
      if (i + 1 == argc) return Refuse("option '--phase' needs a mode: linear or minimum");
      const std::string mode = argv[++i];
      if (mode == "linear") {
        arguments.sound.phase = dspsim::PhaseMode::linear;
      } else if (mode == "minimum") {
        arguments.sound.phase = dspsim::PhaseMode::minimum;
      } else {
        return Refuse("option '--phase' takes linear or minimum, not '" + mode + "'");
      }
    } else if (argument == "--no-limiter") {
      arguments.sound.limiter = false;
    } else if (argument == "--per-device") {
      arguments.per_device = true;
    } else if (argument == "--new-device") {
      if (i + 1 == argc) return Refuse("option '--new-device' needs flat or current");
      const std::string start = argv[++i];
      if (start == "flat") {
        arguments.new_device = board::BoardService::NewDevice::flat;
      } else if (start == "current") {
        arguments.new_device = board::BoardService::NewDevice::current;
      } else {
        return Refuse("option '--new-device' takes flat or current, not '" + start + "'");
      }
      arguments.new_device_given = true;
    } else if (argument == "--help" || argument == "-h") {
      arguments.help = true;
    } else if (argument == "--version") {
      arguments.version = true;
    } else if (!argument.starts_with('-')) {
      return Refuse("unknown command '" + argument +
                    "' (the commands are status, bypass, set, load, save, phase and preamp)");
    } else {
      return Refuse("unknown option '" + argument + "'");
    }
  }
  if (arguments.new_device_given && !arguments.per_device) {
    return Refuse("option '--new-device' goes with '--per-device'");
  }
  return arguments;
}

// The board stays resident for the whole session, so what its heap keeps
// counts for as long. One arena for every thread: the data thread never
// allocates and the others seldom do, so they never wait for each other,
// and the memory one thread frees is the next one's. A fixed threshold for
// taking large blocks straight from the system: glibc raises it after each
// large block freed, after which every design's buffers of a few hundred kB
// would stay in the heap between slider moves.
void KeepTheHeapSmall() {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

// SIGTERM and SIGINT arrive as readable data, so the loop ends between two
// operations and everything is put back in order.
int StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  // A client that goes away while its reply is written is no reason to stop.
  signal(SIGPIPE, SIG_IGN);
  return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

class Board {
 public:
  Board(board::BoardLog& log, std::filesystem::path state_file, dspsim::PipeWireSink::Options sound,
        bool per_device, board::BoardService::NewDevice new_device)
      : log_(log),
        state_(std::move(state_file), sayer()),
        keeper_(state_),
        service_(per_device, sound.phase, new_device),
        sound_(sound, sayer()) {}

  void loadState() {
    if (const auto saved = state_.load()) {
      service_.restore(*saved);
      say("gains restored from " + state_.file().string() + (saved->bypass ? " (bypassed)" : ""));
    }
    sound_.setGains(service_.playedGains());
    sound_.setPreamp(service_.playedPreamp());
  }

  // nullopt: a watch of the path state the watcher has seen, answered
  // once it changes (the main loop hands it over again after each change).
  std::optional<board::Reply> handle(const board::Request& request) {
    const bool path = request.operation == board::Operation::kPathStatus ||
                      request.operation == board::Operation::kWatch;
    if (path) lookAtPath();
    if (request.operation == board::Operation::kWatch &&
        request.generation == watch_.state().generation) {
      return std::nullopt;
    }
    const board::SavedState before = service_.saved();
    const dspsim::PhaseMode phase_before = service_.phase();
    const bool matched_before = service_.bypassMatched();
    board::Reply reply = service_.handle(request);
    changed(before, matched_before);
    if (service_.phase() != phase_before) {
      sound_.setPhaseMode(service_.phase());
      say(service_.phase() == dspsim::PhaseMode::linear ? "switching to linear phase"
                                                        : "switching to minimum phase");
    }
    if (board::VersionOf(request.operation) > 1) {
      const auto sound = sound_.status();
      reply.status.output = sound.output;
      reply.status.output_description = sound.output_description;
      reply.status.rate = sound.rate;
      reply.status.delay_frames = sound.delay_frames;
      reply.status.limiter_actions = sound.limiter_actions;
      reply.status.settling = sound.settling;
      if (reply.status.bypass_matched) {
        reply.status.matched_centi_db = static_cast<int32_t>(std::lround(100.0 * sound.matched_db));
      }
    }
    if (path) reply.path = watch_.state();
    return reply;
  }

  // Where the board stands in the sound's path, looked at again: at once
  // for what the sound server tells (links, the graph starting or stopping
  // our nodes) and the board's own changes; for the blocks that reach it,
  // the limiter and the levels, at each look due while the graph runs it.
  void lookAtPath() {
    uint64_t events = 0;
    [[maybe_unused]] const auto read = ::read(sound_.pathFd(), &events, sizeof events);
    const auto now = Clock::now();
    const dspsim::PipeWireSink::Path sound = sound_.path();
    if (!sound.connected || !sound.streaming) {
      cycles_ = false;
      limiting_ = false;
      next_look_ = {};
    } else if (next_look_ == Clock::time_point{}) {
      next_look_ = now + kFirstPathLook;
      looked_blocks_ = sound.blocks;
      looked_actions_ = sound.limiter_actions;
    } else if (now >= next_look_) {
      cycles_ = sound.blocks != looked_blocks_;
      limiting_ = sound.limiter_actions != looked_actions_;
      looked_blocks_ = sound.blocks;
      looked_actions_ = sound.limiter_actions;
      next_look_ = now + kPathLook;
    }
    board::PathStatus path;
    path.sound_server = sound.connected;
    path.output = sound.output;
    path.output_description = sound.output_description;
    path.wanted_description = sound.wanted_description;
    path.streams = sound.streams;
    path.cycles = cycles_;
    path.bypass = service_.bypass();
    path.minimum_phase = service_.phase() == dspsim::PhaseMode::minimum;
    path.limiting = limiting_;
    if (cycles_) {
      path.peak_in = sound.in.peak;
      path.rms_in = sound.in.rms;
      path.peak_out = sound.out.peak;
      path.rms_out = sound.out.rms;
    }
    if (watch_.update(path)) path_changed_ = true;
  }

  // True once after the path state changed: the watchers are to hear of it.
  bool takePathChange() { return std::exchange(path_changed_, false); }

  // The sound went to another output device: with a curve per device, its
  // set plays from now on.
  void followOutput() {
    uint64_t events = 0;
    [[maybe_unused]] const auto read = ::read(sound_.outputFd(), &events, sizeof events);
    const auto [device, standing_in] = sound_.takeOutput();
    if (device.empty() || device == service_.outputDevice()) return;
    const board::SavedState before = service_.saved();
    const bool matched_before = service_.bypassMatched();
    switch (service_.useOutput(device, standing_in)) {
      case board::DeviceSets::Move::none:
        break;
      case board::DeviceSets::Move::own_set:
        say("playing the curve kept for " + device);
        break;
      case board::DeviceSets::Move::first_seen:
        switch (service_.lastStart()) {
          case board::BoardService::Start::curve_in_use:
            say("keeping the curve in use for " + device + ", new to the board");
            break;
          case board::BoardService::Start::flat:
            say("starting " + device + " flat, new to the board");
            break;
          case board::BoardService::Start::curve_of_device_gone:
            say("playing the curve of the output gone for " + device + ", new to the board");
            break;
        }
        break;
    }
    changed(before, matched_before);
  }

  // Connects to PipeWire when it is not connected, at most every few
  // seconds; says once that it goes on without sound.
  void keepSoundConnected() {
    uint64_t events = 0;
    [[maybe_unused]] const auto read = ::read(sound_.brokenFd(), &events, sizeof events);
    if (sound_.connected()) return;
    const auto now = Clock::now();
    if (now < next_attempt_) return;
    next_attempt_ = now + reconnect_rest_;
    reconnect_rest_ = std::min(2 * reconnect_rest_, kReconnectInterval);
    if (sound_.connect()) {
      say("playing through PipeWire as \"Coravel Equalizer\"");
      told_no_sound_ = false;
      reconnect_rest_ = kFirstReconnect;
      next_attempt_ = {};
    } else if (!told_no_sound_) {
      say("no PipeWire to talk to; serving the library without sound until it appears");
      told_no_sound_ = true;
    }
  }

  // Readable when the sound's connection ends; cleared by KeepSoundConnected.
  int sound_broken_fd() const { return sound_.brokenFd(); }
  // Readable when the sound goes to another output; cleared by FollowOutput.
  int sound_output_fd() const { return sound_.outputFd(); }
  // Readable when the board's place in the graph may have changed; cleared
  // by lookAtPath.
  int sound_path_fd() const { return sound_.pathFd(); }
  // How long the main loop may sleep: until the next look for PipeWire
  // while there is none, until the next look at the path while the graph
  // runs the board, else for good (idle, nothing wakes).
  int pollTimeoutMs() const {
    const auto now = Clock::now();
    int timeout = sound_.connected() ? -1 : MillisecondsUntil(next_attempt_, now);
    if (next_look_ != Clock::time_point{}) {
      const int look = MillisecondsUntil(next_look_, now);
      timeout = timeout < 0 ? look : std::min(timeout, look);
    }
    return timeout;
  }

  // The last state is on disk before this returns.
  void stop() {
    sound_.disconnect();
    keeper_.keep(service_.saved());
    keeper_.finish();
  }

 private:
  void say(const std::string& text) { log_.say(text); }

  // What follows a change of the board's state: the sound plays the gains
  // now held, and the state is kept, written behind the answer.
  void changed(const board::SavedState& before, bool matched_before) {
    const board::SavedState after = service_.saved();
    const bool matched = service_.bypassMatched();
    const bool gains = after.gains != before.gains || after.bypass != before.bypass;
    const bool preamp =
        after.preamp != before.preamp || after.bypass != before.bypass || matched != matched_before;
    // Into a matched bypass the unity gains go first and the matched level
    // after them; out of one the level goes first: the curve never plays at
    // the matched level, which would count its boost twice.
    if (preamp && matched_before) sound_.setPreamp(service_.playedPreamp());
    if (gains) sound_.setGains(service_.playedGains());
    if (preamp && !matched_before) sound_.setPreamp(service_.playedPreamp());
    if (after.bypass != before.bypass || matched != matched_before) {
      say(!after.bypass ? "bypass off" : matched ? "bypass on (matched)" : "bypass on");
    }
    if (after != before) keeper_.keep(after);
  }

  // For the parts that say things on threads of their own.
  std::function<void(const std::string&)> sayer() {
    return [&log = log_](const std::string& text) { log.say(text); };
  }

  board::BoardLog& log_;
  board::StateStore state_;
  board::StateKeeper keeper_;
  board::BoardService service_;
  dspsim::PipeWireSink sound_;
  Clock::time_point next_attempt_{};
  std::chrono::milliseconds reconnect_rest_ = kFirstReconnect;
  bool told_no_sound_ = false;
  // The path state watchers are told of, and what it is made of.
  board::PathWatch watch_;
  bool path_changed_ = false;
  bool cycles_ = false;
  bool limiting_ = false;
  Clock::time_point next_look_{};
  uint64_t looked_blocks_ = 0;
  uint64_t looked_actions_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && board::IsControlCommand(argv[1])) return board::HandToControlTool(argv + 1);
  const auto arguments = ParseArguments(argc, argv);
  if (!arguments) return 2;
  if (arguments->help) {
    std::fputs(kUsage, stdout);
    std::fputs(board::kControlUsage, stdout);
    return 0;
  }
  if (arguments->version) {
    std::printf("zirovivizur-dsp %s\n", ZV_VERSION);
    return 0;
  }
  KeepTheHeapSmall();
  // Before any thread is made, so that every thread has them blocked.
  const int signals = StopSignals();
  if (signals < 0) {
    std::perror("zirovivizur-dsp: signalfd");
    return 1;
  }
  // Everything the running board says goes through its log, which never
  // holds up the answers nor the sound for a reader that does not read.
  board::BoardLog log(STDERR_FILENO);

  Board dsp(log, board::StateFilePath(), arguments->sound, arguments->per_device,
            arguments->new_device);
  dsp.loadState();
  std::string error;
  const auto server = board::BoardServer::listen(board::BoardSocketPath(), error);
  if (!server) {
    log.say(error);
    return 1;
  }
  log.say("serving at " + board::BoardSocketPath());

  std::array<pollfd, 4> wakers{pollfd{signals, POLLIN, 0}, pollfd{dsp.sound_broken_fd(), POLLIN, 0},
                               pollfd{dsp.sound_output_fd(), POLLIN, 0},
                               pollfd{dsp.sound_path_fd(), POLLIN, 0}};
  pollfd& stop = wakers[0];
  const board::BoardServer::Handler handler = [&](const board::Request& request) {
    return dsp.handle(request);
  };
  while ((stop.revents & POLLIN) == 0) {
    dsp.keepSoundConnected();
    dsp.followOutput();
    dsp.lookAtPath();
    if (dsp.takePathChange()) server->answerWaiting(handler);
    server->poll(wakers, dsp.pollTimeoutMs(), handler);
  }
  signalfd_siginfo info{};
  if (::read(signals, &info, sizeof info) == sizeof info) {
    log.say(std::string("stopping on ") + strsignal(static_cast<int>(info.ssi_signo)));
  }
  dsp.stop();
  ::close(signals);
  return 0;
}
