#include "dspsim/protocol/board_protocol.h"

#include <algorithm>
#include <utility>

namespace dspsim::board {
namespace {

uint32_t ReadU32(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t ReadU16(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

int32_t ReadI32(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<int32_t>(ReadU32(bytes, at));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

bool KnownOperation(uint16_t value) {
  return value >= static_cast<uint16_t>(Operation::kInitialize) &&
         value <= static_cast<uint16_t>(Operation::kGet);
}

std::vector<uint32_t> ReadWords(std::span<const uint8_t> payload) {
  std::vector<uint32_t> words;
  words.reserve(payload.size() / 4);
  for (std::size_t at = 0; at + 4 <= payload.size(); at += 4) words.push_back(ReadU32(payload, at));
  return words;
}

// The header with the payload's length filled in once the payload is there.
std::vector<uint8_t> StartFrame(Operation operation) {
  std::vector<uint8_t> out;
  AppendU32(out, kMagic);
  AppendU16(out, kProtocolVersion);
  AppendU16(out, static_cast<uint16_t>(operation));
  AppendU32(out, 0);
  return out;
}

std::vector<uint8_t> FinishFrame(std::vector<uint8_t> out) {
  const auto length = static_cast<uint32_t>(out.size() - kHeaderSize);
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(length >> (8 * i));
  return out;
}

void AppendBytes(std::vector<uint8_t>& out, const std::string& text, std::size_t limit) {
  const std::size_t n = std::min(text.size(), limit);
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

void AppendWords(std::vector<uint8_t>& out, const std::vector<uint32_t>& words, std::size_t limit) {
  const std::size_t n = std::min(words.size(), limit);
  for (std::size_t i = 0; i < n; ++i) AppendU32(out, words[i]);
}

}  // namespace

Request InitializeRequest(std::string path) {
  Request request;
  request.operation = Operation::kInitialize;
  request.path = std::move(path);
  return request;
}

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

DecodedFrame DecodeFrame(std::span<const uint8_t> bytes) {
  DecodedFrame decoded;
  if (bytes.size() < kHeaderSize) {
    // A wrong magic is known from its first differing byte; no need to wait.
    for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 4); ++i) {
      if (bytes[i] != static_cast<uint8_t>(kMagic >> (8 * i))) {
        decoded.status = FrameStatus::kMalformed;
      }
    }
    return decoded;
  }
  const uint16_t operation = ReadU16(bytes, 6);
  const uint32_t length = ReadU32(bytes, 8);
  if (ReadU32(bytes, 0) != kMagic || ReadU16(bytes, 4) != kProtocolVersion ||
      !KnownOperation(operation) || length > kMaxPayload) {
    decoded.status = FrameStatus::kMalformed;
    return decoded;
  }
  if (bytes.size() - kHeaderSize < length) return decoded;
  decoded.status = FrameStatus::kComplete;
  decoded.frame.operation = static_cast<Operation>(operation);
  decoded.frame.payload = bytes.subspan(kHeaderSize, length);
  decoded.size = kHeaderSize + length;
  return decoded;
}

std::optional<Request> ParseRequest(const Frame& frame) {
  const auto payload = frame.payload;
  Request request;
  request.operation = frame.operation;
  switch (frame.operation) {
    case Operation::kInitialize:
      if (payload.size() > kMaxPathBytes) return std::nullopt;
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
      if (payload.size() % 4 != 0 || payload.size() / 4 > kMaxPutWords) return std::nullopt;
      request.words = ReadWords(payload);
      return request;
    case Operation::kGet:
      if (payload.size() != 4) return std::nullopt;
      request.count = ReadI32(payload, 0);
      return request;
  }
  return std::nullopt;
}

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
      if (payload.size() % 4 != 0) return std::nullopt;
      reply.words = ReadWords(payload);
      return reply;
    case Operation::kInitialize:
    case Operation::kClose:
    case Operation::kTransmit:
    case Operation::kPut:
      if (!payload.empty()) return std::nullopt;
      return reply;
  }
  return std::nullopt;
}

std::vector<uint8_t> EncodeRequest(const Request& request) {
  std::vector<uint8_t> out = StartFrame(request.operation);
  switch (request.operation) {
    case Operation::kInitialize:
      AppendBytes(out, request.path, kMaxPathBytes);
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
    case Operation::kClose:
    case Operation::kVersion:
      break;
  }
  return FinishFrame(std::move(out));
}

std::vector<uint8_t> EncodeReply(const Reply& reply) {
  std::vector<uint8_t> out = StartFrame(reply.operation);
  switch (reply.operation) {
    case Operation::kVersion:
      AppendBytes(out, reply.text, kMaxVersionBytes);
      break;
    case Operation::kReceive:
      AppendU32(out, static_cast<uint32_t>(reply.size));
      break;
    case Operation::kGet:
      AppendWords(out, reply.words, kMaxGetWords);
      break;
    case Operation::kInitialize:
    case Operation::kClose:
    case Operation::kTransmit:
    case Operation::kPut:
      break;
  }
  return FinishFrame(std::move(out));
}

}  // namespace dspsim::board
