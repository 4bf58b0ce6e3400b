/*
 * Checks the byte format that the library, the control and the board exchange, without any socket.
 * A request or reply is encoded to a frame, DecodeFrame checks the header and says how many bytes
 * the frame takes, and ParseRequest or ParseReply then checks the payload against its operation.
 * The round trips show that nothing is lost, while hand-written bytes pin the layout that both
 * ends must share. Other tests cover refusal of bad input, clamping on encoding, and the shorter
 * payloads and lower version numbers that keep older peers working.
 */
#include "dspsim/protocol/board_protocol.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace dspsim::board;  // NOLINT: the protocol's names throughout
using dspsim::board::EncodeReply;
using dspsim::board::EncodeRequest;
using dspsim::board::FrameStatus;
using dspsim::board::Operation;
using dspsim::board::ParseReply;
using dspsim::board::ParseRequest;
using dspsim::board::Reply;
using dspsim::board::Request;

// One request for each library operation. Other tests pick entries by index (1 has no payload, 3
// is a transmit, 5 is the largest put), so the order matters.
std::vector<Request> SampleRequests() {
  std::vector<Request> requests(7);
  // The explicit length keeps the embedded zero byte and the 0xFF after it, which shows that a
  // path within the limit travels as raw bytes, neither ended at a zero nor checked as text.
  requests[0] = InitializeRequest(std::string("/tmp/a\0\xFF", 8));
  requests[1] = CloseRequest();
  requests[2] = VersionRequest();
  // The negative argument here and in the get below checks that signs survive the trip through
  // 32-bit words.
  requests[3] = TransmitRequest(100, -128);
  requests[4] = ReceiveRequest(201);
  requests[5] = PutRequest(std::vector<uint32_t>(32, 0x3F800000u));
  requests[6] = GetRequest(-5);
  return requests;
}

TEST(BoardProtocolTest, EveryRequestAndReplyDecodesToItself) {
  for (const Request& request : SampleRequests()) {
    const auto bytes = EncodeRequest(request);
    // The decoded frame's payload is a view into the encoded buffer, so the buffer must stay alive
    // until the frame has been parsed.
    const auto decoded = DecodeFrame(bytes);
    ASSERT_EQ(decoded.status, FrameStatus::kComplete);
    // The reported size covers header and payload, which is how a reader of a stream finds the
    // start of the next frame.
    EXPECT_EQ(decoded.size, bytes.size());
    EXPECT_EQ(ParseRequest(decoded.frame), request);
  }
  std::vector<Reply> replies(4);
  replies[0].operation = Operation::kVersion;
  replies[0].text = "RUDEVOVED";
  replies[1].operation = Operation::kReceive;
  replies[1].size = 256;
  replies[2].operation = Operation::kGet;
  replies[2].words = {1, 2, 0xFFFFFFFFu};
  // This reply fills in nothing but its operation, the form an acknowledgement takes.
  replies[3].operation = Operation::kPut;
  for (const Reply& reply : replies) {
    const auto bytes = EncodeReply(reply);
    const auto decoded = DecodeFrame(bytes);
    ASSERT_EQ(decoded.status, FrameStatus::kComplete);
    // The parser returns an optional, so this comparison fails on a refused payload as well as on
    // a differing field.
    EXPECT_EQ(ParseReply(decoded.frame), reply);
  }
}

TEST(BoardProtocolTest, FrameLayoutIsLittleEndianWithMagicAndVersion) {
  const auto bytes = EncodeRequest(TransmitRequest(100, 128));
  // The header takes 12 bytes: four of magic, two of version (1), two of operation (4) and four of
  // payload length (8). The payload is the two arguments as 32-bit words, 100 and 128, low byte
  // first.
  const std::vector<uint8_t> expected = {'C', 'V', 'Z', 'B', 1, 0, 4,   0, 8, 0,
                                         0,   0,   100, 0,   0, 0, 128, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
}

TEST(BoardProtocolTest, EveryShorterPrefixIsIncomplete) {
  const auto bytes = EncodeRequest(SampleRequests()[5]);
  // The frame is 12 + 32 * 4 = 140 bytes, so the prefixes run from 0 to 139 bytes and cover an
  // empty buffer, a cut header and a whole header with part of its payload. All must ask for more
  // bytes rather than report an error.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_EQ(DecodeFrame(std::span(bytes).first(n)).status, FrameStatus::kIncomplete) << n;
  }
}

TEST(BoardProtocolTest, TwoFramesInOneBufferAreTakenOneAtATime) {
  auto bytes = EncodeRequest(SampleRequests()[3]);
  const auto second = EncodeRequest(SampleRequests()[1]);
  const std::size_t first_size = bytes.size();
  bytes.insert(bytes.end(), second.begin(), second.end());
  const auto decoded = DecodeFrame(bytes);
  ASSERT_EQ(decoded.status, FrameStatus::kComplete);
  // The first frame takes 12 + 8 = 20 bytes and the close request behind it must not be counted,
  // or it would be lost when the caller drops the bytes already taken.
  EXPECT_EQ(decoded.size, first_size);
}

TEST(BoardProtocolTest, BrokenHeadersAreMalformedAsSoonAsTheyShow) {
  // A version request has no payload, so these 12 bytes are all header and each case spoils just
  // one of its fields.
  const auto good = EncodeRequest(VersionRequest());
  struct Case {
    const char* name;
    std::size_t at;
    uint8_t value;
    std::size_t shown;  // bytes handed to the decoder
  };
  // The magic is judged byte by byte as it arrives, so one wrong byte is enough; the other fields
  // are judged once the header is whole. An excessive length is refused from the header alone, so
  // a reader never waits for a payload that large.
  const Case cases[] = {
      {"first magic byte", 0, 'X', 1},
      {"last magic byte", 3, 'X', 4},
      {"version 0", 4, 0, 12},
      {"version 4", 4, 4, 12},
      {"operation 0", 6, 0, 12},
      {"operation 15", 6, 15, 12},
      {"length 1025, before any payload", 9, 4, 12},
      {"length 2^24", 11, 1, 12},
  };
  for (const Case& c : cases) {
    auto bytes = good;
    bytes[c.at] = c.value;
    // Byte 9 alone would give 0x0400 = 1024; the low byte raises it to one more than that.
    if (c.at == 9) bytes[8] = 1;  // 0x0401 = 1025
    EXPECT_EQ(DecodeFrame(std::span(bytes).first(c.shown)).status, FrameStatus::kMalformed)
        << c.name;
  }
}

TEST(BoardProtocolTest, PayloadsThatDoNotFitTheirOperationAreRefused) {
  struct Case {
    Operation operation;
    std::size_t payload_size;
  };
  // Each size is wrong for its operation: a path holds at most 255 bytes, close and version carry
  // nothing, transmit takes exactly two words, receive and get exactly one, and put takes whole
  // words, at most 32, so 132 bytes (33 words) is one too many.
  const Case cases[] = {
      {Operation::kInitialize, 256}, {Operation::kClose, 1},     {Operation::kVersion, 4},
      {Operation::kTransmit, 4},     {Operation::kTransmit, 12}, {Operation::kReceive, 0},
      {Operation::kPut, 3},          {Operation::kPut, 132},     {Operation::kGet, 8},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> payload(c.payload_size, 0x41);
    const dspsim::board::Frame frame{c.operation, payload};
    EXPECT_FALSE(ParseRequest(frame).has_value())
        << static_cast<int>(c.operation) << " with " << c.payload_size << " bytes";
  }
  // Six bytes are a word and a half, which a get reply cannot hold; a transmit reply refuses them
  // too.
  const std::vector<uint8_t> odd(6, 0);
  EXPECT_FALSE(ParseReply({Operation::kGet, odd}).has_value());
  EXPECT_FALSE(ParseReply({Operation::kTransmit, odd}).has_value());
}

TEST(BoardProtocolTest, EncodingCutsFieldsToTheLimits) {
  // The encoder shortens what the parser would refuse: 40 words become 32 here and a path of 300
  // bytes becomes 255 below, so an oversized argument still gives a valid frame.
  const Request put = PutRequest(std::vector<uint32_t>(40, 7));
  const auto put_bytes = EncodeRequest(put);
  const auto decoded = DecodeFrame(put_bytes);
  ASSERT_EQ(decoded.status, FrameStatus::kComplete);
  EXPECT_EQ(ParseRequest(decoded.frame)->words.size(), 32u);

  const Request init = InitializeRequest(std::string(300, 'p'));
  const auto init_bytes = EncodeRequest(init);
  const auto init_decoded = DecodeFrame(init_bytes);
  EXPECT_EQ(ParseRequest(init_decoded.frame)->path, std::string(255, 'p'));
}

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Every text a frame bounds is cut before the character its limit falls in:
// 200 "é" (two bytes each) keep 127 of them, 254 bytes, not 255 bytes that
// end in half a character, which a reader that checks (Python's json) takes
// for no text at all.
TEST(BoardProtocolTest, TextsAreCutAtACharacterBoundary) {
  const std::string long_text = Repeated("\xC3\xA9", 200);
  // 255 / 2 leaves room for 127 whole characters.
  const std::string kept = Repeated("\xC3\xA9", 127);

  const auto path_bytes = EncodeRequest(InitializeRequest(long_text));
  EXPECT_EQ(ParseRequest(DecodeFrame(path_bytes).frame)->path, kept);

  Reply version;
  version.operation = Operation::kVersion;
  version.text = long_text;
  const auto version_bytes = EncodeReply(version);
  EXPECT_EQ(ParseReply(DecodeFrame(version_bytes).frame)->text, kept);

  Reply status;
  status.operation = Operation::kStatus;
  // Both texts are overlong at once, which shows that each has a limit of its own and that the
  // first does not use up the second's room.
  status.status.output = long_text;
  status.status.output_description = long_text;
  const auto status_bytes = EncodeReply(status);
  const auto decoded = ParseReply(DecodeFrame(status_bytes).frame);
  EXPECT_EQ(decoded->status.output, kept);
  EXPECT_EQ(decoded->status.output_description, kept);
}

// A status whose values would show a lost field or a narrowed one; the tests for older boards copy
// it and reset the fields that such a board does not send.
BoardStatus SampleStatus() {
  BoardStatus status;
  status.output = "alsa_output.pci-0000_00_1f.3.analog-stereo";
  // The length of 18 takes in the quotes, the newline and the zero byte, none of which may be
  // escaped or end the text.
  status.output_description = std::string("Built-in \"Audio\"\n\0", 18);
  status.rate = 48000;
  status.delay_frames = 1070;
  // The count needs more than 32 bits: cut to its low word it would read 3.
  status.limiter_actions = (uint64_t{1} << 40) + 3;
  status.minimum_phase = true;
  status.bypass = true;
  status.gains[2] = 0x40800000u;
  status.gains[24] = 0;
  // The automatic mode carries no cut of its own, so its second value must be 0; the level in
  // effect is the separate field below, in hundredths of a dB (-1200 is -12 dB).
  status.preamp = {PreampMode::kAuto, 0};
  status.preamp_now_centi_db = -1200;
  status.bypass_matched = true;
  status.matched_centi_db = 612;
  status.settling = true;
  return status;
}

// The payload of the status reply carrying SampleStatus(), as a board
// sends it.
std::vector<uint8_t> SampleStatusPayload() {
  Reply reply;
  reply.operation = Operation::kStatus;
  reply.status = SampleStatus();
  const auto frame = EncodeReply(reply);
  // The bytes are copied out past the header, so the result outlives the local frame and can be
  // cut or altered as a bare payload.
  return {frame.begin() + static_cast<std::ptrdiff_t>(kHeaderSize), frame.end()};
}

TEST(BoardProtocolTest, ControlRequestsAndRepliesDecodeToThemselves) {
  // These include the limits: 32 gains are the most one request carries, 31 is the highest band
  // index, and naming the same band repeatedly is accepted. The fixed preamp is tried at both ends
  // of its range.
  const Request requests[] = {
      StatusRequest(),
      BypassRequest(BypassChange::kOn),
      BypassRequest(BypassChange::kOff),
      BypassRequest(BypassChange::kToggle),
      BypassRequest(BypassChange::kOn, true),
      BypassRequest(BypassChange::kToggle, true),
      PhaseRequest(true),
      PhaseRequest(false),
      SetGainsRequest({{2, 0x41700000u}, {24, 0}}),
      SetGainsRequest(std::vector<BandWord>(32, BandWord{31, 0xFFFFFFFFu})),
      PreampRequest({PreampMode::kOff, 0}),
      PreampRequest({PreampMode::kAuto, 0}),
      PreampRequest({PreampMode::kFixed, -600}),
      PreampRequest({PreampMode::kFixed, kMinPreampCentiDb}),
      PreampRequest({PreampMode::kFixed, 0}),
  };
  for (const Request& request : requests) {
    const auto bytes = EncodeRequest(request);
    const auto decoded = DecodeFrame(bytes);
    ASSERT_EQ(decoded.status, FrameStatus::kComplete);
    EXPECT_EQ(ParseRequest(decoded.frame), request);
  }
  // Each of these operations is answered with the full board status, so one set of checks serves
  // them all.
  for (const Operation operation : {Operation::kStatus, Operation::kBypass, Operation::kPhase,
                                    Operation::kSetGains, Operation::kPreamp}) {
    // The default status covers empty texts and unset flags beside the filled sample.
    for (const BoardStatus& status : {BoardStatus{}, SampleStatus()}) {
      Reply reply;
      reply.operation = operation;
      reply.status = status;
      const auto bytes = EncodeReply(reply);
      const auto decoded = DecodeFrame(bytes);
      ASSERT_EQ(decoded.status, FrameStatus::kComplete);
      EXPECT_EQ(ParseReply(decoded.frame), reply);
    }
  }
}

// A library of the previous version sends its frames with version 1 and
// takes only replies of version 1: both stay as they were, byte for byte.
TEST(BoardProtocolTest, TheLibrarysSevenOperationsStayInVersionOne) {
  // transmit(100, 128) as a version 1 library writes it.
  const std::vector<uint8_t> old_transmit = {'C', 'V', 'Z', 'B', 1, 0, 4,   0, 8, 0,
                                             0,   0,   100, 0,   0, 0, 128, 0, 0, 0};
  // The frame is written out by hand because a round trip alone would miss a change made to
  // encoder and decoder alike.
  const auto decoded = DecodeFrame(old_transmit);
  ASSERT_EQ(decoded.status, FrameStatus::kComplete);
  EXPECT_EQ(ParseRequest(decoded.frame), TransmitRequest(100, 128));
  for (const Request& request : SampleRequests()) {
    Reply reply;
    reply.operation = request.operation;
    for (const auto& bytes : {EncodeRequest(request), EncodeReply(reply)}) {
      // Bytes 4 and 5 are the low and high half of the version, checked in requests and replies
      // both.
      EXPECT_EQ(bytes[4], 1) << static_cast<int>(request.operation);
      EXPECT_EQ(bytes[5], 0) << static_cast<int>(request.operation);
    }
  }
}

// The control's first operations came with version 2, the preamp with
// version 3: a frame saying an older version cannot carry them, and a board
// of an older version drops theirs.
TEST(BoardProtocolTest, ControlOperationsNeedVersionTwo) {
  for (const Request& request : {StatusRequest(), BypassRequest(BypassChange::kOn),
                                 PhaseRequest(false), SetGainsRequest({{0, 0}})}) {
    // Only the version byte changes between the two decodes, so the refusal can come from nothing
    // but the pairing of version and operation. It shows in the header check, before the payload
    // is looked at.
    auto bytes = EncodeRequest(request);
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(DecodeFrame(bytes).status, FrameStatus::kComplete);
    bytes[4] = 1;
    EXPECT_EQ(DecodeFrame(bytes).status, FrameStatus::kMalformed)
        << static_cast<int>(request.operation);
  }
  auto preamp = EncodeRequest(PreampRequest({PreampMode::kAuto, 0}));
  EXPECT_EQ(preamp[4], 3);
  EXPECT_EQ(DecodeFrame(preamp).status, FrameStatus::kComplete);
  preamp[4] = 2;
  EXPECT_EQ(DecodeFrame(preamp).status, FrameStatus::kMalformed);
  // A library operation may come in a frame of a later version too.
  auto version = EncodeRequest(VersionRequest());
  // The version is thus a lower bound for each operation, not an exact match.
  for (const uint8_t later : {2, 3}) {
    version[4] = later;
    EXPECT_EQ(DecodeFrame(version).status, FrameStatus::kComplete);
  }
}

// A board from before the preamp answers without it: its status reads as
// the preamp off. The fixed cut's range and the modes are checked like
// every other field, and encoding cuts to them.
TEST(BoardProtocolTest, ThePreampTravelsWithinItsRange) {
  const std::vector<uint8_t> bytes = SampleStatusPayload();
  const std::span payload(bytes);
  // The last 24 bytes are six words added over time: the preamp's mode and cut, the level in
  // effect, the matched flag, the matched level and the settling flag. Dropping them gives the
  // oldest status still read, and the missing fields must take their defaults.
  const auto older = ParseReply({Operation::kStatus, payload.first(payload.size() - 24)});
  ASSERT_TRUE(older.has_value());
  BoardStatus without = SampleStatus();
  without.preamp = {};
  without.preamp_now_centi_db = 0;
  without.bypass_matched = false;
  without.matched_centi_db = 0;
  without.settling = false;
  EXPECT_EQ(older->status, without);

  // A negative value wraps to its two's complement, so -3000 becomes 0xFFFFF448 and is sent as 48
  // F4 FF FF.
  const auto word = [](int64_t value) {
    const auto v = static_cast<uint32_t>(value);
    return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  };
  // Builds the payload by hand, mode first and then cut, because the encoder would clamp the
  // values that the parser has to refuse.
  const auto preamp = [&](int64_t mode, int64_t cut) {
    auto bytes = word(mode);
    const auto second = word(cut);
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    bool taken;
  };
  // A fixed cut may run from -3000 to 0 inclusive, in hundredths of a dB; with the preamp off or
  // automatic the cut must be exactly 0. Both words are required.
  const Case cases[] = {
      {"fixed -30 dB", preamp(1, -3000), true},
      {"fixed 0 dB", preamp(1, 0), true},
      {"fixed -30.01 dB", preamp(1, -3001), false},
      {"fixed +0.01 dB", preamp(1, 1), false},
      {"auto with a cut", preamp(2, -600), false},
      {"off with a cut", preamp(0, -1), false},
      {"mode 3", preamp(3, 0), false},
      {"no cut", word(1), false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseRequest({Operation::kPreamp, c.payload}).has_value(), c.taken) << c.name;
  }

  // Sends a preamp through encoder and parser and returns what arrives, which shows the clamping
  // on the sending side.
  const auto cut = [](Preamp asked) {
    const auto bytes = EncodeRequest(PreampRequest(asked));
    return ParseRequest(DecodeFrame(bytes).frame)->preamp;
  };
  // A cut that is too deep stops at the minimum, a boost becomes 0, and a cut given with the
  // automatic mode is dropped.
  EXPECT_EQ(cut({PreampMode::kFixed, -4000}), (Preamp{PreampMode::kFixed, kMinPreampCentiDb}));
  EXPECT_EQ(cut({PreampMode::kFixed, 250}), (Preamp{PreampMode::kFixed, 0}));
  EXPECT_EQ(cut({PreampMode::kAuto, -600}), (Preamp{PreampMode::kAuto, 0}));
}

TEST(BoardProtocolTest, ControlPayloadsThatDoNotFitAreRefused) {
  const auto word = [](uint32_t value) {
    return std::vector<uint8_t>{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                static_cast<uint8_t>(value >> 16),
                                static_cast<uint8_t>(value >> 24)};
  };
  // Builds a gains payload of count pairs, each a band index followed by a gain word of 0, eight
  // bytes a pair.
  const auto pairs = [&](std::size_t count, uint32_t index) {
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
      for (const uint32_t value : {index, 0u}) {
        const auto w = word(value);
        bytes.insert(bytes.end(), w.begin(), w.end());
      }
    }
    return bytes;
  };
  struct Case {
    const char* name;
    Operation operation;
    std::vector<uint8_t> payload;
  };
  // Band indexes count from 0, so index 32 would be a 33rd band. A gain needs both of its words,
  // at least one gain must be given, and 33 pairs are one more than a request may hold.
  const Case cases[] = {
      {"status with a payload", Operation::kStatus, {0}},
      {"bypass 3", Operation::kBypass, word(3)},
      {"bypass of 2 bytes", Operation::kBypass, {1, 0}},
      {"phase 2", Operation::kPhase, word(2)},
      {"no gains", Operation::kSetGains, {}},
      {"band 33", Operation::kSetGains, pairs(1, 32)},
      {"33 gains", Operation::kSetGains, pairs(33, 0)},
      {"half a gain", Operation::kSetGains, word(0)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseRequest({c.operation, c.payload}).has_value()) << c.name;
  }
  const std::vector<uint8_t> bytes = SampleStatusPayload();
  const std::span payload(bytes);
  // Every shorter payload but those without the preamp, the matched bypass
  // or the settling word (older boards').
  for (std::size_t n = 0; n < payload.size(); ++n) {
    // These three lengths are the statuses of older boards: without the last six words, the last
    // three, or the last one. Any other cut falls inside a field or between fields that came
    // together, and is refused.
    if (n == payload.size() - 24 || n == payload.size() - 12 || n == payload.size() - 4) continue;
    EXPECT_FALSE(ParseReply({Operation::kStatus, payload.first(n)}).has_value()) << n;
  }
  auto longer = std::vector<uint8_t>(payload.begin(), payload.end());
  // Even one byte beyond the known fields is refused, so a reader does not accept a longer status
  // by ignoring its tail.
  longer.push_back(0);
  EXPECT_FALSE(ParseReply({Operation::kStatus, longer}).has_value());
  auto bad_phase = std::vector<uint8_t>(payload.begin(), payload.end());
  // Byte 16 is the low byte of a flag word, which takes only 0 or 1.
  bad_phase[16] = 2;
  EXPECT_FALSE(ParseReply({Operation::kStatus, bad_phase}).has_value());
  // A preamp said to play above unity.
  auto louder = std::vector<uint8_t>(payload.begin(), payload.end());
  // The level in effect is the fourth word from the end. Setting its four bytes to 1, 0, 0, 0
  // makes it +0.01 dB, just above the highest value allowed.
  louder[louder.size() - 16] = 1;
  louder[louder.size() - 15] = louder[louder.size() - 14] = louder[louder.size() - 13] = 0;
  EXPECT_FALSE(ParseReply({Operation::kStatus, louder}).has_value());
}

}  // namespace

namespace {

// A plain bypass travels as it did before the matched one, so that older
// boards still take it; the matched one adds a word they refuse. A board
// from before the matched bypass reports a plain one.
TEST(BoardProtocolTest, TheMatchedBypassTravelsAsAWordOlderBoardsRefuse) {
  const auto plain = EncodeRequest(BypassRequest(BypassChange::kOn));
  // The plain form is one word after the header, 16 bytes in all, with version 2 and operation 9.
  EXPECT_EQ(plain, (std::vector<uint8_t>{'C', 'V', 'Z', 'B', 2, 0, 9, 0, 4, 0, 0, 0, 1, 0, 0, 0}));
  const auto matched = EncodeRequest(BypassRequest(BypassChange::kOn, true));
  EXPECT_EQ(matched.size(), kHeaderSize + 8);
  EXPECT_EQ(std::vector<uint8_t>(matched.end() - 4, matched.end()),
            (std::vector<uint8_t>{1, 0, 0, 0}));
  // The second word may only be 1. A 0 is refused although it would seem to mean plain, so a plain
  // bypass has just one encoding, the short one.
  for (const uint8_t second : {0, 2}) {
    const std::vector<uint8_t> payload{1, 0, 0, 0, second, 0, 0, 0};
    EXPECT_FALSE(ParseRequest({Operation::kBypass, payload}).has_value()) << int{second};
  }

  Reply reply;
  reply.operation = Operation::kBypass;
  reply.status = SampleStatus();
  const auto bytes = EncodeReply(reply);
  // As a board with the matched bypass and without the settling word sends it.
  const std::span payload = std::span(bytes).subspan(kHeaderSize, bytes.size() - kHeaderSize - 4);
  // The settling word is already gone from this payload, so taking off 8 more bytes removes the
  // matched flag and its level and leaves a status that ends with the preamp.
  const auto older = ParseReply({Operation::kBypass, payload.first(payload.size() - 8)});
  ASSERT_TRUE(older.has_value());
  BoardStatus plain_status = SampleStatus();
  plain_status.bypass_matched = false;
  plain_status.matched_centi_db = 0;
  plain_status.settling = false;
  EXPECT_EQ(older->status, plain_status);

  // Overwrites the last two words, the matched flag and then its level with the low byte first,
  // and parses the result. The level is written past the encoder, which would clamp it.
  const auto with_match = [&](uint8_t flag, int32_t centi_db) {
    std::vector<uint8_t> changed(payload.begin(), payload.end());
    const auto level = static_cast<uint32_t>(centi_db);
    changed[changed.size() - 8] = flag;
    for (int i = 0; i < 4; ++i)
      changed[changed.size() - 4 + i] = static_cast<uint8_t>(level >> (8 * i));
    return ParseReply({Operation::kBypass, changed});
  };
  // The level may reach 60 dB either way, inclusive, and must be 0 when the flag is 0; the flag
  // itself is 0 or 1.
  EXPECT_EQ(with_match(1, -6000)->status.matched_centi_db, -6000);
  EXPECT_EQ(with_match(1, 6000)->status.matched_centi_db, 6000);
  EXPECT_FALSE(with_match(1, 6001).has_value());
  EXPECT_FALSE(with_match(0, 100).has_value());
  EXPECT_FALSE(with_match(2, 0).has_value());
  // Encoding cuts the level to what a reader takes.
  reply.status.matched_centi_db = 9000;
  // The sample has the matched flag set, so its level is kept and only limited, from 9000 to 6000.
  const auto cut = EncodeReply(reply);
  EXPECT_EQ(ParseReply(DecodeFrame(cut).frame)->status.matched_centi_db, 6000);
}

// Whether a change is still being designed: the last word, 0 or 1; a board
// from before it reads as settled.
TEST(BoardProtocolTest, TheSettlingWordIsTheLastAndABoardWithoutItIsSettled) {
  const std::vector<uint8_t> bytes = SampleStatusPayload();
  const std::span payload(bytes);
  EXPECT_TRUE(ParseReply({Operation::kStatus, payload})->status.settling);
  // Without its last four bytes the payload still parses, and every field but this flag must come
  // out as the sample has it.
  const auto older = ParseReply({Operation::kStatus, payload.first(payload.size() - 4)});
  ASSERT_TRUE(older.has_value());
  BoardStatus settled = SampleStatus();
  settled.settling = false;
  EXPECT_EQ(older->status, settled);
  std::vector<uint8_t> changed(payload.begin(), payload.end());
  // The fourth byte from the end is the low byte of the settling word, so this makes it 2, which
  // is neither of its two values.
  changed[changed.size() - 4] = 2;
  EXPECT_FALSE(ParseReply({Operation::kStatus, changed}).has_value());
  changed.push_back(0);
  EXPECT_FALSE(ParseReply({Operation::kStatus, changed}).has_value());
}

// A path status with its flags set and texts, levels and counter filled in, so a field lost or
// swapped on the way would show against the default one.
PathStatus SamplePath() {
  PathStatus path;
  path.sound_server = true;
  path.output = "bluez_output.00_11_22_33_44_55.1";
  // The length of 19 also takes in the literal's own terminator, so the text ends in two zero
  // bytes and both must arrive.
  path.output_description = std::string("Headphones \"Pro\"\n\0", 19);
  path.wanted_description = "Speakers";
  path.streams = 3;
  path.cycles = true;
  path.bypass = true;
  path.minimum_phase = true;
  path.limiting = true;
  path.peak_in = 0.5f;
  path.rms_in = 0.125f;
  path.peak_out = 0.98855f;
  // The levels are compared exactly after the trip, so even a value this small must travel with
  // all its bits, not rounded to a fixed scale.
  path.rms_out = 1e-30f;
  // A generation near the top of the 32-bit range must not be narrowed or taken as negative.
  path.generation = 0xFFFFFFFEu;
  return path;
}

// Writes a value as four bytes, low byte first, the form each payload word has.
std::vector<uint8_t> Word(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

}  // namespace

TEST(BoardProtocolTest, PathRequestsAndRepliesDecodeToThemselves) {
  // The watched generation is tried at 0 and with its top bit set, which a signed reading would
  // turn negative.
  for (const Request& request : {PathStatusRequest(), WatchRequest(0), WatchRequest(0x80000001u)}) {
    const auto bytes = EncodeRequest(request);
    const auto decoded = DecodeFrame(bytes);
    ASSERT_EQ(decoded.status, FrameStatus::kComplete);
    EXPECT_EQ(ParseRequest(decoded.frame), request);
  }
  // Both operations answer with the same path status, which is what lets a watcher read its reply
  // like a plain query.
  for (const Operation operation : {Operation::kPathStatus, Operation::kWatch}) {
    for (const PathStatus& path : {PathStatus{}, SamplePath()}) {
      Reply reply;
      reply.operation = operation;
      reply.path = path;
      const auto bytes = EncodeReply(reply);
      const auto decoded = DecodeFrame(bytes);
      ASSERT_EQ(decoded.status, FrameStatus::kComplete);
      EXPECT_EQ(ParseReply(decoded.frame), reply);
    }
  }
}

// The path status and the watch came with version 3: a board of version 2
// drops their frames, which a watcher reports as an older board.
TEST(BoardProtocolTest, PathOperationsNeedVersionThree) {
  for (const Request& request : {PathStatusRequest(), WatchRequest(7)}) {
    auto bytes = EncodeRequest(request);
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(DecodeFrame(bytes).status, FrameStatus::kComplete);
    // As with the control operations, lowering the version alone makes the header malformed.
    bytes[4] = 2;
    EXPECT_EQ(DecodeFrame(bytes).status, FrameStatus::kMalformed)
        << static_cast<int>(request.operation);
  }
  // The control's first four keep saying 2, so a board of version 2 still
  // takes them from a control of version 3.
  EXPECT_EQ(EncodeRequest(StatusRequest())[4], 2);
}

TEST(BoardProtocolTest, PathPayloadsThatDoNotFitAreRefused) {
  // A path status request carries no payload, so one word is too much; a watch needs exactly one
  // word, so neither nothing nor two bytes will do.
  const std::vector<uint8_t> none, half = {1, 0}, word = Word(0);
  EXPECT_FALSE(ParseRequest({Operation::kPathStatus, word}).has_value());
  EXPECT_FALSE(ParseRequest({Operation::kWatch, none}).has_value());
  EXPECT_FALSE(ParseRequest({Operation::kWatch, half}).has_value());

  Reply reply;
  reply.operation = Operation::kWatch;
  reply.path = SamplePath();
  const auto bytes = EncodeReply(reply);
  const std::span payload = std::span(bytes).subspan(kHeaderSize);
  // Unlike the board status, the path status has no shorter older form, so every cut is refused.
  for (std::size_t n = 0; n < payload.size(); ++n) {
    EXPECT_FALSE(ParseReply({Operation::kWatch, payload.first(n)}).has_value()) << n;
  }
  auto longer = std::vector<uint8_t>(payload.begin(), payload.end());
  longer.push_back(0);
  EXPECT_FALSE(ParseReply({Operation::kWatch, longer}).has_value());
  // A flag this version does not know is no path status it can read.
  auto unknown_flag = std::vector<uint8_t>(payload.begin(), payload.end());
  // The bit is added to the valid flags and all else stays as encoded, so the refusal can only
  // come from that bit.
  unknown_flag[0] |= 0x20;
  EXPECT_FALSE(ParseReply({Operation::kPathStatus, unknown_flag}).has_value());
}
