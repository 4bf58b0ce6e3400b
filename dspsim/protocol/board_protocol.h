#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The messages between libRUDEVOVED and the board service `zirovivizur-dsp`
// on the board's local socket. Every message, request or reply, is one frame:
//
//   magic     4 bytes  "CVZB"
//   version   2 bytes  kProtocolVersion
//   operation 2 bytes  one of Operation
//   length    4 bytes  payload size in bytes, at most kMaxPayload
//   payload   length bytes
//
// Integers are little-endian. A frame whose header or payload breaks these
// rules is malformed: the receiver drops the connection it came on.
namespace dspsim::board {

inline constexpr uint32_t kMagic = 0x425A5643;  // "CVZB" read as little-endian bytes
inline constexpr uint16_t kProtocolVersion = 1;
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kMaxPayload = 1024;
inline constexpr std::size_t kMaxPathBytes = 255;
inline constexpr std::size_t kMaxVersionBytes = 255;
// What one VX_PutIntArray can stage.
inline constexpr std::size_t kMaxPutWords = 32;
// A reply block is at most this long; VX_GetIntArray pads past it with zeros.
inline constexpr std::size_t kMaxGetWords = kMaxPayload / 4;

// One per library operation.
enum class Operation : uint16_t {
  kInitialize = 1,
  kClose = 2,
  kVersion = 3,
  kTransmit = 4,
  kReceive = 5,
  kPut = 6,
  kGet = 7,
};

// A library operation with its arguments. Which fields count depends on the
// operation: `path` for kInitialize, `code` and `argument` for kTransmit,
// `code` for kReceive, `words` for kPut, `count` for kGet.
struct Request {
  Operation operation = Operation::kClose;
  std::string path;
  int32_t code = 0;
  int32_t argument = 0;
  int32_t count = 0;
  std::vector<uint32_t> words;
  bool operator==(const Request&) const = default;
};

// The board's answer: `text` for kVersion, `size` for kReceive, `words` for
// kGet; the other operations answer with an empty payload.
struct Reply {
  Operation operation = Operation::kClose;
  std::string text;
  int32_t size = 0;
  std::vector<uint32_t> words;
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
// to them, so every encoded message decodes again.
std::vector<uint8_t> EncodeRequest(const Request& request);
std::vector<uint8_t> EncodeReply(const Reply& reply);

}  // namespace dspsim::board
