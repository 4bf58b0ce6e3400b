#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The messages between libRUDEVOVED and the board service `zirovivizur-dsp`
// on the board's local socket, and those of the board's control commands
// (`zirovivizur-dsp status`, `bypass`, ...). Every message, request or
// reply, is one frame:
//
//   magic     4 bytes  "CVZB"
//   version   2 bytes  the version that brought the operation: 1 for the
//                      library's seven, 2 for the control's first four, 3
//                      for the preamp, the path status and the watch (VersionOf)
//   operation 2 bytes  one of Operation
//   length    4 bytes  payload size in bytes, at most kMaxPayload
//   payload   length bytes
//
// Integers are little-endian. A frame whose header or payload breaks these
// rules is malformed: the receiver drops the connection it came on. A frame
// may carry any version from its operation's up to kProtocolVersion; the
// library's frames keep saying 1, so a library and a board of either version
// understand each other, and an older board drops the control's frames
// (which the control reports) instead of misreading them.
namespace dspsim::board {

inline constexpr uint32_t kMagic = 0x425A5643;  // "CVZB" read as little-endian bytes
inline constexpr uint16_t kProtocolVersion = 3;
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kMaxPayload = 1024;
inline constexpr std::size_t kMaxPathBytes = 255;
inline constexpr std::size_t kMaxVersionBytes = 255;
// What one VX_PutIntArray can stage.
inline constexpr std::size_t kMaxPutWords = 32;
// A reply block is at most this long; VX_GetIntArray pads past it with zeros.
inline constexpr std::size_t kMaxGetWords = kMaxPayload / 4;

// One per library operation (version 1), then the control's (versions 2
// and 3), which only the board's control commands and watchers send.
enum class Operation : uint16_t {
  kInitialize = 1,
  kClose = 2,
  kVersion = 3,
  kTransmit = 4,
  kReceive = 5,
  kPut = 6,
  kGet = 7,
  kStatus = 8,       // what the board plays, and how
  kBypass = 9,       // the equalizer out of the way, or back
  kPhase = 10,       // linear or minimum phase from now on
  kSetGains = 11,    // some of the 32 gains, the others as they are
  kPreamp = 12,      // the level of the board's output stage
  kPathStatus = 13,  // whether the board is in the sound's path, and how loud
  kWatch = 14,       // the path status once it differs from the one seen
};

// The protocol version that brought `operation`.
uint16_t VersionOf(Operation operation);

enum class BypassChange : uint32_t { kOff = 0, kOn = 1, kToggle = 2 };
// A bypass that comes on matched plays the unequalized sound at the level
// the curve played the programme at (raised or lowered by what the curve
// did to it over the last few seconds), so that an A/B compares the curve,
// not loudness. The board's limiter stays in the path.

// The preamp of the board's output stage, ahead of its limiter: off (the
// level as the gains make it), a fixed cut, or automatic (cut by the
// loudest band's boost, following the gains).
enum class PreampMode : uint32_t { kOff = 0, kFixed = 1, kAuto = 2 };
// The fixed cut's range, in hundredths of a dB.
inline constexpr int32_t kMinPreampCentiDb = -3000;
inline constexpr int32_t kMaxPreampCentiDb = 0;
struct Preamp {
  PreampMode mode = PreampMode::kOff;
  // The cut of kFixed in hundredths of a dB, kMinPreampCentiDb..0; 0 else.
  int32_t centi_db = 0;
  bool operator==(const Preamp&) const = default;
};

// One gain of kSetGains: `index` 0..31 in gain-word order (right bands
// 1-16, then left bands 1-16).
struct BandWord {
  uint32_t index = 0;
  uint32_t word = 0;
  bool operator==(const BandWord&) const = default;
};
inline constexpr std::size_t kMaxNameBytes = 255;
// The DSP's gain words: right bands 1-16, then left bands 1-16.
inline constexpr std::size_t kStatusGains = 32;

// What the board reports to its control.
struct BoardStatus {
  // The device our sound plays on (node name and description); empty when
  // there is none, as without PipeWire.
  std::string output;
  std::string output_description;
  // The graph's rate the engine runs at; 0 without sound.
  uint32_t rate = 0;
  // The delay the board declares to the graph, in frames of `rate`.
  uint32_t delay_frames = 0;
  // How often the limiter started lowering the level since the board started.
  uint64_t limiter_actions = 0;
  bool minimum_phase = false;  // else linear phase
  bool bypass = false;
  // The preamp asked for, and the level it plays at now in hundredths of a
  // dB (automatic: what the gains ask for; 0 while off or bypassed). A board
  // from before the preamp reports it off.
  Preamp preamp;
  int32_t preamp_now_centi_db = 0;
  // The gains the DSP holds (and plays unless bypassed).
  std::array<uint32_t, kStatusGains> gains{};
  // Bypassed at the curve's level, and that level against the input's in
  // hundredths of a dB (0 unless matched). A board from before the matched
  // bypass reports it plain.
  bool bypass_matched = false;
  int32_t matched_centi_db = 0;
  // A change asked for is still being designed: the sound is not yet the
  // one the status describes. A board from before reports it settled.
  bool settling = false;
  bool operator==(const BoardStatus&) const = default;
};

// Whether the board is in the sound's path: what the graph links to it,
// whether the graph runs it and how loud the sound was over the last
// second, for `status` and for whoever watches the board (kWatch).
struct PathStatus {
  // Connected to the sound server at all.
  bool sound_server = false;
  // The output device the board's own sound is linked to now (node name and
  // description); empty while it is linked to none.
  std::string output;
  std::string output_description;
  // What the user calls the output the board means to play to, linked or
  // not; empty when it has none.
  std::string wanted_description;
  // Streams linked into the board's sink now.
  uint32_t streams = 0;
  // The graph ran the board during the last second: blocks reach it.
  bool cycles = false;
  bool bypass = false;
  bool minimum_phase = false;
  // The limiter lowered the level during the last second.
  bool limiting = false;
  // Peak and RMS over the last second, both channels together, linear
  // (1 is full scale), into the board and out of it; meaningful while
  // `cycles`.
  float peak_in = 0.0f;
  float rms_in = 0.0f;
  float peak_out = 0.0f;
  float rms_out = 0.0f;
  // Changes whenever the board's path state does (PathWatch): a watcher
  // hands back the one it saw and is answered once it differs.
  uint32_t generation = 0;
  bool operator==(const PathStatus&) const = default;
};

// An operation with its arguments. Which fields count depends on the
// operation: `path` for kInitialize, `code` and `argument` for kTransmit,
// `code` for kReceive, `words` for kPut, `count` for kGet, `bypass` and
// `matched` for kBypass, `minimum_phase` for kPhase, `bands` (1..32 of them) for kSetGains,
// `preamp` for kPreamp.
// `generation` (the one the watcher saw last) for kWatch.
struct Request {
  Operation operation = Operation::kClose;
  std::string path;
  int32_t code = 0;
  int32_t argument = 0;
  int32_t count = 0;
  std::vector<uint32_t> words;
  BypassChange bypass = BypassChange::kOff;
  // A bypass that comes on comes on matched (a second word, which a board
  // from before the matched bypass refuses: it drops the frame).
  bool matched = false;
  bool minimum_phase = false;
  std::vector<BandWord> bands;
  Preamp preamp;
  uint32_t generation = 0;
  bool operator==(const Request&) const = default;
};

// The board's answer: `text` for kVersion, `size` for kReceive, `words` for
// kGet, `status` (after the change) for the control's first four, `path` for
// kPathStatus and kWatch; the other operations answer with an empty payload.
struct Reply {
  Operation operation = Operation::kClose;
  std::string text;
  int32_t size = 0;
  std::vector<uint32_t> words;
  BoardStatus status;
  PathStatus path;
  bool operator==(const Reply&) const = default;
};

// The request of each operation.
Request InitializeRequest(std::string path);
Request CloseRequest();
Request VersionRequest();
Request TransmitRequest(int32_t code, int32_t argument);
Request ReceiveRequest(int32_t code);
Request PutRequest(std::vector<uint32_t> words);
Request GetRequest(int32_t count);
Request StatusRequest();
Request BypassRequest(BypassChange change, bool matched = false);
Request PhaseRequest(bool minimum_phase);
Request SetGainsRequest(std::vector<BandWord> bands);
Request PreampRequest(Preamp preamp);
Request PathStatusRequest();
// Answered once the board's path state is no longer the one of `seen`
// (at once when it already differs; 0 is never a generation the board
// gives, so a first watch is answered at once).
Request WatchRequest(uint32_t seen);

struct Frame {
  Operation operation = Operation::kClose;
  std::span<const uint8_t> payload;
};

enum class FrameStatus { kIncomplete, kMalformed, kComplete };

struct DecodedFrame {
  FrameStatus status = FrameStatus::kIncomplete;
  Frame frame;
  // Bytes the frame takes at the front of the buffer (kComplete only).
  std::size_t size = 0;
};

// Looks for one frame at the front of `bytes`, which may hold less than a
// frame, exactly one or more. A header is judged as soon as it is whole, so
// an oversized length is refused before its payload arrives.
DecodedFrame DecodeFrame(std::span<const uint8_t> bytes);

// The request or reply a complete frame carries; nullopt when its payload
// does not fit its operation.
std::optional<Request> ParseRequest(const Frame& frame);
std::optional<Reply> ParseReply(const Frame& frame);

// The frames for a request or a reply. Fields past the limits above are cut
// to them, so every encoded message decodes again; a text is cut before the
// UTF-8 character its limit falls in (Utf8Prefix).
std::vector<uint8_t> EncodeRequest(const Request& request);
std::vector<uint8_t> EncodeReply(const Reply& reply);

}  // namespace dspsim::board
