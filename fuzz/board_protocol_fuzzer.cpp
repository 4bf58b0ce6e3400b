// Any bytes as what arrives on the board's socket, or on the library's side
// of it. The decoder takes frames off the front one by one: a complete frame
// is exactly its header and payload, never past the bytes given, and a
// request or reply it accepts encodes back to the very same bytes, but for
// the version, which the encoder sets to the one that brought the operation
// in and a newer peer may give higher (and a status of an older board, which
// gains the words it lacked); anything it leaves incomplete is a
// valid header still waiting for its payload.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dspsim/protocol/board_protocol.h"
#include "fuzz/fuzz_check.h"

namespace board = dspsim::board;

namespace {

uint16_t FrameVersion(const std::vector<uint8_t>& frame) { return frame[4] | frame[5] << 8; }

// The same frame, the version aside; the one encoded never newer than the one read.
bool SameButVersion(std::vector<uint8_t> encoded, std::vector<uint8_t> frame) {
  if (encoded.size() != frame.size() || FrameVersion(encoded) > FrameVersion(frame)) return false;
  encoded[4] = frame[4];
  encoded[5] = frame[5];
  return encoded == frame;
}

// A reply read back encodes to the very same bytes, or, for a status from a
// board older than the preamp or the matched bypass, to those bytes with the
// words it lacked after them at their defaults: the bytes read come first,
// the header says the longer length, and the longer frame reads back as
// itself.
bool SameOrExtended(const std::vector<uint8_t>& encoded, const std::vector<uint8_t>& frame) {
  if (SameButVersion(encoded, frame)) return true;
  if (encoded.size() <= frame.size()) return false;
  if (!std::equal(encoded.begin(), encoded.begin() + 4, frame.begin()) ||
      !std::equal(encoded.begin() + 6, encoded.begin() + 8, frame.begin() + 6) ||
      !std::equal(frame.begin() + board::kHeaderSize, frame.end(),
                  encoded.begin() + board::kHeaderSize)) {
    return false;
  }
  const board::DecodedFrame longer = board::DecodeFrame(encoded);
  if (longer.status != board::FrameStatus::kComplete || longer.size != encoded.size()) return false;
  const auto again = board::ParseReply(longer.frame);
  return again && SameButVersion(board::EncodeReply(*again), encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> rest(data, size);
  for (;;) {
    const board::DecodedFrame decoded = board::DecodeFrame(rest);
    if (decoded.status == board::FrameStatus::kMalformed) break;
    if (decoded.status == board::FrameStatus::kIncomplete) {
      if (rest.size() >= board::kHeaderSize) {
        const uint32_t length = rest[8] | rest[9] << 8 | rest[10] << 16 | uint32_t{rest[11]} << 24;
        ZV_FUZZ_CHECK(length <= board::kMaxPayload);
        ZV_FUZZ_CHECK(rest.size() < board::kHeaderSize + length);
      }
      break;
    }
    ZV_FUZZ_CHECK(decoded.size <= rest.size());
    ZV_FUZZ_CHECK(decoded.size == board::kHeaderSize + decoded.frame.payload.size());
    ZV_FUZZ_CHECK(decoded.frame.payload.size() <= board::kMaxPayload);
    ZV_FUZZ_CHECK(decoded.frame.payload.data() == rest.data() + board::kHeaderSize);
    const std::vector<uint8_t> frame(rest.begin(), rest.begin() + decoded.size);
    if (const auto request = board::ParseRequest(decoded.frame)) {
      ZV_FUZZ_CHECK(SameButVersion(board::EncodeRequest(*request), frame));
    }
    if (const auto reply = board::ParseReply(decoded.frame)) {
      ZV_FUZZ_CHECK(SameOrExtended(board::EncodeReply(*reply), frame));
    }
    rest = rest.subspan(decoded.size);
  }
  return 0;
}
