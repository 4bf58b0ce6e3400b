#include "dspsim/protocol/board_protocol.h"

#include <gtest/gtest.h>

#include <cstdint>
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

std::vector<Request> SampleRequests() {
  std::vector<Request> requests(7);
  requests[0] = InitializeRequest(std::string("/tmp/a\0\xFF", 8));
  requests[1] = CloseRequest();
  requests[2] = VersionRequest();
  requests[3] = TransmitRequest(100, -128);
  requests[4] = ReceiveRequest(201);
  requests[5] = PutRequest(std::vector<uint32_t>(32, 0x3F800000u));
  requests[6] = GetRequest(-5);
  return requests;
}

TEST(BoardProtocolTest, EveryRequestAndReplyDecodesToItself) {
  for (const Request& request : SampleRequests()) {
    const auto bytes = EncodeRequest(request);
    const auto decoded = DecodeFrame(bytes);
    ASSERT_EQ(decoded.status, FrameStatus::kComplete);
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
  replies[3].operation = Operation::kPut;
  for (const Reply& reply : replies) {
    const auto bytes = EncodeReply(reply);
    const auto decoded = DecodeFrame(bytes);
    ASSERT_EQ(decoded.status, FrameStatus::kComplete);
    EXPECT_EQ(ParseReply(decoded.frame), reply);
  }
}

TEST(BoardProtocolTest, FrameLayoutIsLittleEndianWithMagicAndVersion) {
  const auto bytes = EncodeRequest(TransmitRequest(100, 128));
  const std::vector<uint8_t> expected = {'C', 'V', 'Z', 'B', 1, 0, 4,   0, 8, 0,
                                         0,   0,   100, 0,   0, 0, 128, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
}

TEST(BoardProtocolTest, EveryShorterPrefixIsIncomplete) {
  const auto bytes = EncodeRequest(SampleRequests()[5]);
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
  EXPECT_EQ(decoded.size, first_size);
}

TEST(BoardProtocolTest, BrokenHeadersAreMalformedAsSoonAsTheyShow) {
  const auto good = EncodeRequest(VersionRequest());
  struct Case {
    const char* name;
    std::size_t at;
    uint8_t value;
    std::size_t shown;  // bytes handed to the decoder
  };
  const Case cases[] = {
      {"first magic byte", 0, 'X', 1}, {"last magic byte", 3, 'X', 4},
      {"version 2", 4, 2, 12},         {"operation 0", 6, 0, 12},
      {"operation 8", 6, 8, 12},       {"length 1025, before any payload", 9, 4, 12},
      {"length 2^24", 11, 1, 12},
  };
  for (const Case& c : cases) {
    auto bytes = good;
    bytes[c.at] = c.value;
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
  const std::vector<uint8_t> odd(6, 0);
  EXPECT_FALSE(ParseReply({Operation::kGet, odd}).has_value());
  EXPECT_FALSE(ParseReply({Operation::kTransmit, odd}).has_value());
}

TEST(BoardProtocolTest, EncodingCutsFieldsToTheLimits) {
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

}  // namespace
