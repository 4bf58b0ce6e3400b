/*
 * Turns requests and replies for the board into byte frames and back. A sender fills a Request or
 * Reply, and the encoder starts a header, appends the payload for that operation and then writes
 * the payload's length back into the header. A receiver first calls DecodeFrame on the bytes it
 * has gathered; once a frame is complete, ParseRequest or ParseReply reads its payload according
 * to the operation. Writers cut or clamp many fields to their limits, while readers refuse a
 * payload that breaks the rules and do not repair it. The functions share no mutable state, so the
 * contract between the two sides lies in matching field order, sizes and limits.
 */
#include "dspsim/protocol/board_protocol.h"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "dspsim/protocol/utf8_prefix.h"

namespace dspsim::board {
namespace {

// Little-endian, whatever the host's byte order: bytes 01 02 00 00 give 513. There is no bounds
// check, so callers must know that at + 4 bytes exist. Each byte is widened to unsigned before its
// shift, because a high byte moved by 24 would not fit a signed int.
uint32_t ReadU32(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t ReadU16(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Same bits read as two's complement, so FF FF FF FF gives -1. Signed fields are written by
// casting to uint32_t, which this reverses.
int32_t ReadI32(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<int32_t>(ReadU32(bytes, at));
}

// Lowest byte first, the order ReadU32 expects: 513 is appended as 01 02 00 00.
void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// DecodeFrame asks this before it casts the number to Operation. An operation added after kPreamp
// needs its own term here, or its frames are refused as malformed.
bool KnownOperation(uint16_t value) {
  return (value >= static_cast<uint16_t>(Operation::kInitialize) &&
          value <= static_cast<uint16_t>(Operation::kPreamp)) ||
         value == static_cast<uint16_t>(Operation::kPathStatus) ||
         value == static_cast<uint16_t>(Operation::kWatch);
}

void AppendNames(std::vector<uint8_t>& out, std::initializer_list<const std::string*> texts) {
  for (const std::string* text : texts) {
    // Cut before the length byte is written, so that the byte and the text that follows agree.
    // That byte can count to 255 at most, which also bounds what kMaxNameBytes may be.
    const std::string_view kept = Utf8Prefix(*text, kMaxNameBytes);
    out.push_back(static_cast<uint8_t>(kept.size()));
    out.insert(out.end(), kept.begin(), kept.end());
  }
}

// Reads length-prefixed texts from `at` on; false when they do not fit.
bool ReadNames(std::span<const uint8_t> payload, std::size_t& at,
               std::initializer_list<std::string*> texts) {
  // On success `at` ends just past the last text, where the caller goes on reading. On failure the
  // earlier texts are already filled in and `at` has moved, so the caller has to drop the whole
  // result.
  for (std::string* text : texts) {
    // The first test keeps the subtraction from wrapping below zero. With 10 bytes and `at` 6,
    // three bytes follow the length byte, so a length of 3 fits and 4 is refused. A length of 0 is
    // an empty text.
    if (at >= payload.size() || payload.size() - at - 1 < payload[at]) return false;
    const std::size_t n = payload[at];
    text->assign(payload.begin() + static_cast<std::ptrdiff_t>(at + 1),
                 payload.begin() + static_cast<std::ptrdiff_t>(at + 1 + n));
    at += 1 + n;
  }
  return true;
}

// The status: rate, delay, limiter actions (low and high halves), phase,
// bypass, two bytes of nothing, the 32 gain words, then the output's name
// and description, each a length byte and its bytes; then, from a board
// that has a preamp, its mode, its fixed cut and the level it plays at now;
// then, from one that has the matched bypass, whether the bypass is matched
// and the level it plays at; then, from one that tells, whether a change is
// still being designed.
constexpr std::size_t kStatusFixedBytes = 4 + 4 + 8 + 4 + 4 * kStatusGains;
constexpr std::size_t kStatusPreampBytes = 4 + 4 + 4;
constexpr std::size_t kStatusMatchedBytes = 4 + 4;
constexpr std::size_t kStatusSettlingBytes = 4;
// The most the matched bypass may raise or lower the sound, in hundredths
// of a dB: what a reader takes.
constexpr int32_t kMaxMatchedCentiDb = 6000;

// The cut means something in fixed mode only; in the other modes it has to be 0. The return after
// the switch catches a mode value that is none of the three.
bool ValidPreamp(const Preamp& preamp) {
  switch (preamp.mode) {
    case PreampMode::kFixed:
      return preamp.centi_db >= kMinPreampCentiDb && preamp.centi_db <= kMaxPreampCentiDb;
    case PreampMode::kOff:
    case PreampMode::kAuto:
      return preamp.centi_db == 0;
  }
  return false;
}

// Reads 8 bytes, mode then cut, and leaves it to the caller to check that they are there.
std::optional<Preamp> ReadPreamp(std::span<const uint8_t> bytes, std::size_t at) {
  // Compared as a raw number before the cast, so that no undeclared mode gets into a Preamp. This
  // counts on kAuto being the highest mode value.
  if (ReadU32(bytes, at) > static_cast<uint32_t>(PreampMode::kAuto)) return std::nullopt;
  const Preamp preamp{static_cast<PreampMode>(ReadU32(bytes, at)), ReadI32(bytes, at + 4)};
  if (!ValidPreamp(preamp)) return std::nullopt;
  return preamp;
}

// Cut to what ReadPreamp takes, like every other field.
void AppendPreamp(std::vector<uint8_t>& out, const Preamp& preamp) {
  // A mode other than auto or fixed goes out as off, and the cut is 0 unless the mode is fixed.
  const bool fixed = preamp.mode == PreampMode::kFixed;
  const PreampMode mode = preamp.mode == PreampMode::kAuto ? PreampMode::kAuto
                          : fixed                          ? PreampMode::kFixed
                                                           : PreampMode::kOff;
  const int32_t cut = fixed ? std::clamp(preamp.centi_db, kMinPreampCentiDb, kMaxPreampCentiDb) : 0;
  AppendU32(out, static_cast<uint32_t>(mode));
  AppendU32(out, static_cast<uint32_t>(cut));
}

// Writes the optional sections too, whatever the values; only ReadStatus deals with shorter forms.
// The order here is the order of its offsets, so a change has to be made in both.
void AppendStatus(std::vector<uint8_t>& out, const BoardStatus& status) {
  AppendU32(out, status.rate);
  AppendU32(out, status.delay_frames);
  AppendU32(out, static_cast<uint32_t>(status.limiter_actions));
  AppendU32(out, static_cast<uint32_t>(status.limiter_actions >> 32));
  out.push_back(status.minimum_phase ? 1 : 0);
  out.push_back(status.bypass ? 1 : 0);
  // Two zero bytes after the two flag bytes bring the gain words to offset 20 (4 + 4 + 8 + 2 + 2),
  // where ReadStatus looks for them.
  AppendU16(out, 0);
  for (const uint32_t word : status.gains) AppendU32(out, word);
  AppendNames(out, {&status.output, &status.output_description});
  AppendPreamp(out, status.preamp);
  // A level above 0 is sent as 0, since ReadStatus refuses a status with a positive one.
  AppendU32(out, static_cast<uint32_t>(std::min(status.preamp_now_centi_db, 0)));
  AppendU32(out, status.bypass_matched ? 1 : 0);
  // Without the matched bypass the level must be 0, or the reader refuses the status. With it, the
  // level is held to the reader's range: 7000 goes out as 6000.
  AppendU32(out, static_cast<uint32_t>(status.bypass_matched
                                           ? std::clamp(status.matched_centi_db,
                                                        -kMaxMatchedCentiDb, kMaxMatchedCentiDb)
                                           : 0));
  AppendU32(out, status.settling ? 1 : 0);
}

std::optional<BoardStatus> ReadStatus(std::span<const uint8_t> payload) {
  // Covers the fixed reads below, up to the last gain word; with 32 gains that is 20 + 128 = 148
  // bytes.
  if (payload.size() < kStatusFixedBytes) return std::nullopt;
  BoardStatus status;
  status.rate = ReadU32(payload, 0);
  status.delay_frames = ReadU32(payload, 4);
  status.limiter_actions = static_cast<uint64_t>(ReadU32(payload, 8)) |
                           static_cast<uint64_t>(ReadU32(payload, 12)) << 32;
  // Flag bytes have to be exactly 0 or 1 and the filler 0; other values are refused, not taken as
  // true.
  if (payload[16] > 1 || payload[17] > 1 || ReadU16(payload, 18) != 0) return std::nullopt;
  status.minimum_phase = payload[16] == 1;
  status.bypass = payload[17] == 1;
  for (std::size_t i = 0; i < status.gains.size(); ++i)
    status.gains[i] = ReadU32(payload, 20 + 4 * i);
  std::size_t at = kStatusFixedBytes;
  if (!ReadNames(payload, at, {&status.output, &status.output_description})) return std::nullopt;
  // A status may end after the names. The fields of the later sections then keep the values a new
  // BoardStatus starts with.
  if (at == payload.size()) return status;
  // What is left must be whole sections in order: 12 bytes, 12 + 8 = 20, or 20 + 4 = 24. This
  // check also bounds the reads that follow, so a new section needs its sum added here.
  const std::size_t rest = payload.size() - at;
  if (rest != kStatusPreampBytes && rest != kStatusPreampBytes + kStatusMatchedBytes &&
      rest != kStatusPreampBytes + kStatusMatchedBytes + kStatusSettlingBytes) {
    return std::nullopt;
  }
  const auto preamp = ReadPreamp(payload, at);
  const int32_t now = ReadI32(payload, at + 8);
  if (!preamp || now > 0) return std::nullopt;
  status.preamp = *preamp;
  status.preamp_now_centi_db = now;
  at += kStatusPreampBytes;
  if (at == payload.size()) return status;
  const uint32_t matched = ReadU32(payload, at);
  const int32_t level = ReadI32(payload, at + 4);
  // Mirrors what AppendStatus writes: a level other than 0 is accepted only along with the matched
  // flag, and only within 6000 either way.
  if (matched > 1 || (matched == 0 && level != 0) || level < -kMaxMatchedCentiDb ||
      level > kMaxMatchedCentiDb) {
    return std::nullopt;
  }
  status.bypass_matched = matched == 1;
  status.matched_centi_db = level;
  at += kStatusMatchedBytes;
  if (at == payload.size()) return status;
  // Only the 24-byte form gets this far, so exactly four bytes are left.
  const uint32_t settling = ReadU32(payload, at);
  if (settling > 1) return std::nullopt;
  status.settling = settling == 1;
  return status;
}

// The path status: flags (sound server, cycles, bypass, minimum phase,
// limiting; the other bits 0), streams, generation, the four levels as
// single-precision words, then the linked output's name and description and
// the wanted output's description, each a length byte and its bytes.
enum PathFlag : uint32_t {
  kSoundServer = 1u << 0,
  kCycles = 1u << 1,
  kBypassFlag = 1u << 2,
  kMinimumPhase = 1u << 3,
  kLimiting = 1u << 4,
};
// The five flags make 0x1F. ReadPath refuses a status with a bit outside this mask, so a new flag
// has to be added here as well, and readers without it will turn the status down.
constexpr uint32_t kAllPathFlags = kSoundServer | kCycles | kBypassFlag | kMinimumPhase | kLimiting;
constexpr std::size_t kPathFixedBytes = 4 + 4 + 4 + 4 * 4;

void AppendPath(std::vector<uint8_t>& out, const PathStatus& path) {
  uint32_t flags = 0;
  if (path.sound_server) flags |= kSoundServer;
  if (path.cycles) flags |= kCycles;
  if (path.bypass) flags |= kBypassFlag;
  if (path.minimum_phase) flags |= kMinimumPhase;
  if (path.limiting) flags |= kLimiting;
  AppendU32(out, flags);
  AppendU32(out, path.streams);
  AppendU32(out, path.generation);
  // Levels travel as their bit patterns, not as converted numbers: 1.0 is 0x3F800000. The order
  // must match the pointer list in ReadPath.
  for (const float level : {path.peak_in, path.rms_in, path.peak_out, path.rms_out}) {
    AppendU32(out, std::bit_cast<uint32_t>(level));
  }
  AppendNames(out, {&path.output, &path.output_description, &path.wanted_description});
}

std::optional<PathStatus> ReadPath(std::span<const uint8_t> payload) {
  if (payload.size() < kPathFixedBytes) return std::nullopt;
  const uint32_t flags = ReadU32(payload, 0);
  if ((flags & ~kAllPathFlags) != 0) return std::nullopt;
  PathStatus path;
  path.sound_server = (flags & kSoundServer) != 0;
  path.cycles = (flags & kCycles) != 0;
  path.bypass = (flags & kBypassFlag) != 0;
  path.minimum_phase = (flags & kMinimumPhase) != 0;
  path.limiting = (flags & kLimiting) != 0;
  path.streams = ReadU32(payload, 4);
  path.generation = ReadU32(payload, 8);
  float* const levels[] = {&path.peak_in, &path.rms_in, &path.peak_out, &path.rms_out};
  // The words start at offset 12, after flags, streams and generation. Their values are not
  // checked, so a NaN or an infinity passes through to the caller.
  for (std::size_t i = 0; i < 4; ++i)
    *levels[i] = std::bit_cast<float>(ReadU32(payload, 12 + 4 * i));
  std::size_t at = kPathFixedBytes;
  // The names must end exactly where the payload does. Unlike the board status, this one has no
  // optional sections, so extra bytes make it invalid.
  if (!ReadNames(payload, at, {&path.output, &path.output_description, &path.wanted_description}) ||
      at != payload.size()) {
    return std::nullopt;
  }
  return path;
}

std::vector<uint32_t> ReadWords(std::span<const uint8_t> payload) {
  std::vector<uint32_t> words;
  words.reserve(payload.size() / 4);
  // Stops before an incomplete last word, which would be dropped silently. Callers therefore check
  // that the size is a multiple of 4 first.
  for (std::size_t at = 0; at + 4 <= payload.size(); at += 4) words.push_back(ReadU32(payload, at));
  return words;
}

// The header with the payload's length filled in once the payload is there.
std::vector<uint8_t> StartFrame(Operation operation) {
  // Twelve bytes in all: magic at 0, version at 4, operation at 6, and at 8 a length of 0 that
  // FinishFrame overwrites.
  std::vector<uint8_t> out;
  AppendU32(out, kMagic);
  AppendU16(out, VersionOf(operation));
  AppendU16(out, static_cast<uint16_t>(operation));
  AppendU32(out, 0);
  return out;
}

// Expects a vector begun by StartFrame; a shorter one would make the subtraction wrap. For a
// payload of 8 bytes, bytes 8 to 11 become 08 00 00 00.
std::vector<uint8_t> FinishFrame(std::vector<uint8_t> out) {
  const auto length = static_cast<uint32_t>(out.size() - kHeaderSize);
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(length >> (8 * i));
  return out;
}

// No length byte here, unlike AppendNames: the text is the whole payload, so the header's length
// already marks its end.
void AppendText(std::vector<uint8_t>& out, const std::string& text, std::size_t limit) {
  const std::string_view kept = Utf8Prefix(text, limit);
  out.insert(out.end(), kept.begin(), kept.end());
}

// Words past the limit are dropped without notice.
void AppendWords(std::vector<uint8_t>& out, const std::vector<uint32_t>& words, std::size_t limit) {
  const std::size_t n = std::min(words.size(), limit);
  for (std::size_t i = 0; i < n; ++i) AppendU32(out, words[i]);
}

}  // namespace

// The lowest protocol version that has the operation. StartFrame sends it and DecodeFrame refuses
// a frame that claims less. The comparisons rest on the numeric order of the enum, and an
// operation numbered above kSetGains counts as version 3.
uint16_t VersionOf(Operation operation) {
  const auto value = static_cast<uint16_t>(operation);
  if (value <= static_cast<uint16_t>(Operation::kGet)) return 1;
  return value <= static_cast<uint16_t>(Operation::kSetGains) ? 2 : 3;
}

Request InitializeRequest(std::string path) {
  Request request;
  request.operation = Operation::kInitialize;
  request.path = std::move(path);
  return request;
}

// Sets no operation itself, so it depends on the one a default Request starts with; changing that
// default would change what is sent here.
Request CloseRequest() { return Request{}; }

Request VersionRequest() {
  Request request;
  request.operation = Operation::kVersion;
  return request;
}

Request TransmitRequest(int32_t code, int32_t argument) {
  Request request;
  request.operation = Operation::kTransmit;
  request.code = code;
  request.argument = argument;
  return request;
}

Request ReceiveRequest(int32_t code) {
  Request request;
  request.operation = Operation::kReceive;
  request.code = code;
  return request;
}

// Accepts a list of any length; EncodeRequest sends only the first kMaxPutWords words.
Request PutRequest(std::vector<uint32_t> words) {
  Request request;
  request.operation = Operation::kPut;
  request.words = std::move(words);
  return request;
}

Request GetRequest(int32_t count) {
  Request request;
  request.operation = Operation::kGet;
  request.count = count;
  return request;
}

Request StatusRequest() {
  Request request;
  request.operation = Operation::kStatus;
  return request;
}

Request BypassRequest(BypassChange change, bool matched) {
  Request request;
  request.operation = Operation::kBypass;
  request.bypass = change;
  request.matched = matched;
  return request;
}

Request PhaseRequest(bool minimum_phase) {
  Request request;
  request.operation = Operation::kPhase;
  request.minimum_phase = minimum_phase;
  return request;
}

// An empty list, or a band index of kStatusGains or more, can be encoded, but ParseRequest on the
// other side refuses it.
Request SetGainsRequest(std::vector<BandWord> bands) {
  Request request;
  request.operation = Operation::kSetGains;
  request.bands = std::move(bands);
  return request;
}

Request PreampRequest(Preamp preamp) {
  Request request;
  request.operation = Operation::kPreamp;
  request.preamp = preamp;
  return request;
}

Request PathStatusRequest() {
  Request request;
  request.operation = Operation::kPathStatus;
  return request;
}

Request WatchRequest(uint32_t seen) {
  Request request;
  request.operation = Operation::kWatch;
  request.generation = seen;
  return request;
}

// A frame still missing bytes comes back with the status a new DecodedFrame has, and the caller
// tries again with more. A complete one may be followed by further bytes; `size` says how many
// belong to it. The payload is a view into `bytes`, so that buffer must stay unchanged until the
// frame has been parsed.
DecodedFrame DecodeFrame(std::span<const uint8_t> bytes) {
  DecodedFrame decoded;
  if (bytes.size() < kHeaderSize) {
    // A wrong magic is known from its first differing byte; no need to wait.
    for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 4); ++i) {
      // Compares with the magic's bytes lowest first, as AppendU32 sends them. Empty input runs no
      // comparison and simply counts as not yet complete.
      if (bytes[i] != static_cast<uint8_t>(kMagic >> (8 * i))) {
        decoded.status = FrameStatus::kMalformed;
      }
    }
    return decoded;
  }
  const uint16_t operation = ReadU16(bytes, 6);
  const uint32_t length = ReadU32(bytes, 8);
  const uint16_t version = ReadU16(bytes, 4);
  // The operation is checked before it is cast for VersionOf. A newer version than the operation
  // needs is accepted up to kProtocolVersion. An excessive length is refused here, from the header
  // alone, so a receiver does not go on collecting a payload that would be turned down.
  if (ReadU32(bytes, 0) != kMagic || !KnownOperation(operation) ||
      version < VersionOf(static_cast<Operation>(operation)) || version > kProtocolVersion ||
      length > kMaxPayload) {
    decoded.status = FrameStatus::kMalformed;
    return decoded;
  }
  // Cannot wrap, since a full header is known to be there. A length of 8 needs 20 bytes in all;
  // with 19 the frame is still incomplete.
  if (bytes.size() - kHeaderSize < length) return decoded;
  decoded.status = FrameStatus::kComplete;
  decoded.frame.operation = static_cast<Operation>(operation);
  decoded.frame.payload = bytes.subspan(kHeaderSize, length);
  decoded.size = kHeaderSize + length;
  return decoded;
}

// Checks the payload's size for each operation before reading from it, as the read helpers do not.
// Use it on a frame DecodeFrame reported complete.
std::optional<Request> ParseRequest(const Frame& frame) {
  const auto payload = frame.payload;
  Request request;
  request.operation = frame.operation;
  switch (frame.operation) {
    case Operation::kInitialize:
      if (payload.size() > kMaxPathBytes) return std::nullopt;
      // Raw bytes, possibly none; neither their encoding nor the file's existence is checked.
      request.path.assign(payload.begin(), payload.end());
      return request;
    case Operation::kClose:
    case Operation::kVersion:
      if (!payload.empty()) return std::nullopt;
      return request;
    case Operation::kTransmit:
      if (payload.size() != 8) return std::nullopt;
      request.code = ReadI32(payload, 0);
      request.argument = ReadI32(payload, 4);
      return request;
    case Operation::kReceive:
      if (payload.size() != 4) return std::nullopt;
      request.code = ReadI32(payload, 0);
      return request;
    case Operation::kPut:
      // An empty list passes and gives no words.
      if (payload.size() % 4 != 0 || payload.size() / 4 > kMaxPutWords) return std::nullopt;
      request.words = ReadWords(payload);
      return request;
    case Operation::kGet:
      if (payload.size() != 4) return std::nullopt;
      // The count is passed on as sent, so 0 and negative values reach whoever carries out the
      // request.
      request.count = ReadI32(payload, 0);
      return request;
    case Operation::kStatus:
    case Operation::kPathStatus:
      if (!payload.empty()) return std::nullopt;
      return request;
    case Operation::kWatch:
      if (payload.size() != 4) return std::nullopt;
      request.generation = ReadU32(payload, 0);
      return request;
    case Operation::kBypass:
      // The second word, 1, asks for the matched bypass; a plain one leaves
      // it out, as boards from before the matched bypass expect.
      if ((payload.size() != 4 && payload.size() != 8) || ReadU32(payload, 0) > 2 ||
          (payload.size() == 8 && ReadU32(payload, 4) != 1)) {
        return std::nullopt;
      }
      // Values above 2 were refused above, which is what makes this cast valid.
      request.bypass = static_cast<BypassChange>(ReadU32(payload, 0));
      request.matched = payload.size() == 8;
      return request;
    case Operation::kPhase:
      // The size test comes first so that ReadU32 runs only when its four bytes exist.
      if (payload.size() != 4 || ReadU32(payload, 0) > 1) return std::nullopt;
      request.minimum_phase = ReadU32(payload, 0) == 1;
      return request;
    case Operation::kSetGains:
      // Each band takes 8 bytes, index then word, so three bands are 24 bytes. At least one is
      // required. The same index may come twice; both entries are kept, in the order sent.
      if (payload.empty() || payload.size() % 8 != 0 || payload.size() / 8 > kStatusGains) {
        return std::nullopt;
      }
      for (std::size_t at = 0; at < payload.size(); at += 8) {
        const BandWord band{ReadU32(payload, at), ReadU32(payload, at + 4)};
        if (band.index >= kStatusGains) return std::nullopt;
        request.bands.push_back(band);
      }
      return request;
    case Operation::kPreamp: {
      if (payload.size() != 8) return std::nullopt;
      const auto preamp = ReadPreamp(payload, 0);
      if (!preamp) return std::nullopt;
      request.preamp = *preamp;
      return request;
    }
  }
  // Reached only with an operation value that has no case above.
  return std::nullopt;
}

// The reply's layout follows from the operation in its own header. Whether that is the operation
// that was asked for is not checked here.
std::optional<Reply> ParseReply(const Frame& frame) {
  const auto payload = frame.payload;
  Reply reply;
  reply.operation = frame.operation;
  switch (frame.operation) {
    case Operation::kVersion:
      if (payload.size() > kMaxVersionBytes) return std::nullopt;
      reply.text.assign(payload.begin(), payload.end());
      return reply;
    case Operation::kReceive:
      if (payload.size() != 4) return std::nullopt;
      reply.size = ReadI32(payload, 0);
      return reply;
    case Operation::kGet:
      // Only whole words are required; the count is not compared with kMaxGetWords, so a caller
      // has to go by the size of `words`.
      if (payload.size() % 4 != 0) return std::nullopt;
      reply.words = ReadWords(payload);
      return reply;
    case Operation::kInitialize:
    case Operation::kClose:
    case Operation::kTransmit:
    case Operation::kPut:
      if (!payload.empty()) return std::nullopt;
      return reply;
    // Requests that change a setting are answered with the full status, in the same form as a
    // status request.
    case Operation::kStatus:
    case Operation::kBypass:
    case Operation::kPhase:
    case Operation::kSetGains:
    case Operation::kPreamp: {
      auto status = ReadStatus(payload);
      if (!status) return std::nullopt;
      reply.status = std::move(*status);
      return reply;
    }
    case Operation::kPathStatus:
    case Operation::kWatch: {
      auto path = ReadPath(payload);
      if (!path) return std::nullopt;
      reply.path = std::move(*path);
      return reply;
    }
  }
  return std::nullopt;
}

// ParseRequest must accept the same layout, so a change to a case here needs the matching change
// there.
std::vector<uint8_t> EncodeRequest(const Request& request) {
  std::vector<uint8_t> out = StartFrame(request.operation);
  switch (request.operation) {
    case Operation::kInitialize:
      AppendText(out, request.path, kMaxPathBytes);
      break;
    case Operation::kTransmit:
      AppendU32(out, static_cast<uint32_t>(request.code));
      AppendU32(out, static_cast<uint32_t>(request.argument));
      break;
    case Operation::kReceive:
      AppendU32(out, static_cast<uint32_t>(request.code));
      break;
    case Operation::kPut:
      AppendWords(out, request.words, kMaxPutWords);
      break;
    case Operation::kGet:
      AppendU32(out, static_cast<uint32_t>(request.count));
      break;
    case Operation::kBypass:
      AppendU32(out, static_cast<uint32_t>(request.bypass));
      // Only the matched form has this word, making the payload 8 bytes instead of 4. ParseRequest
      // tells the two apart by size and refuses a second word of 0.
      if (request.matched) AppendU32(out, 1);
      break;
    case Operation::kPhase:
      AppendU32(out, request.minimum_phase ? 1 : 0);
      break;
    case Operation::kSetGains:
      // Bands beyond kStatusGains are left out, since ParseRequest would refuse the whole request
      // for having too many.
      for (std::size_t i = 0; i < std::min(request.bands.size(), kStatusGains); ++i) {
        AppendU32(out, request.bands[i].index);
        AppendU32(out, request.bands[i].word);
      }
      break;
    case Operation::kPreamp:
      AppendPreamp(out, request.preamp);
      break;
    case Operation::kWatch:
      AppendU32(out, request.generation);
      break;
    // These carry nothing but the header, with a length of 0. They are listed by name and there is
    // no default case, so a compiler can warn when a new operation is missing.
    case Operation::kClose:
    case Operation::kVersion:
    case Operation::kStatus:
    case Operation::kPathStatus:
      break;
  }
  return FinishFrame(std::move(out));
}

// The counterpart of ParseReply. The fields the operation does not use are ignored, so a caller
// fills in only those that belong to it.
std::vector<uint8_t> EncodeReply(const Reply& reply) {
  std::vector<uint8_t> out = StartFrame(reply.operation);
  switch (reply.operation) {
    case Operation::kVersion:
      AppendText(out, reply.text, kMaxVersionBytes);
      break;
    case Operation::kReceive:
      AppendU32(out, static_cast<uint32_t>(reply.size));
      break;
    case Operation::kGet:
      AppendWords(out, reply.words, kMaxGetWords);
      break;
    // An empty reply still tells the sender that the request was answered.
    case Operation::kInitialize:
    case Operation::kClose:
    case Operation::kTransmit:
    case Operation::kPut:
      break;
    case Operation::kStatus:
    case Operation::kBypass:
    case Operation::kPhase:
    case Operation::kSetGains:
    case Operation::kPreamp:
      AppendStatus(out, reply.status);
      break;
    case Operation::kPathStatus:
    case Operation::kWatch:
      AppendPath(out, reply.path);
      break;
  }
  return FinishFrame(std::move(out));
}

}  // namespace dspsim::board
