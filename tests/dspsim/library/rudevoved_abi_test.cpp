/*
 * Drives the library's C functions in one process and checks both their replies and the trace text
 * they leave behind. A global environment names a fresh trace file before the first call. The
 * tests share that file and the library's single state, so the trace test notes the file's length
 * first and reads only what its own calls append.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/rudevoved.h"

namespace {

// The library reads RUDEVOVED_TRACE once, at its first call, so the variable
// is set for the whole program before any test runs.
class TraceFileEnvironment : public ::testing::Environment {
 public:
  static std::filesystem::path path() {
    // The static keeps one random name for the whole run. Without it, SetUp, ReadTrace and
    // TearDown would each get a different file.
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("dspsim_abi_" + std::to_string(std::random_device()()) + ".trace");
    return file;
  }

  void SetUp() override {
#if defined(_WIN32)
    _putenv_s("RUDEVOVED_TRACE", path().string().c_str());
#else
    setenv("RUDEVOVED_TRACE", path().c_str(), 1);
#endif
  }
  void TearDown() override {
    // The error_code overload reports a failed removal without throwing.
    std::error_code ignored;
    std::filesystem::remove(path(), ignored);
  }
};

// This initialiser exists for its side effect: it registers the environment before the tests run.
// GoogleTest then owns the object and deletes it.
const auto* const kTraceEnvironment = ::testing::AddGlobalTestEnvironment(new TraceFileEnvironment);

std::string ReadTrace() {
  std::ifstream in(TraceFileEnvironment::path(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<int32_t> Words(std::initializer_list<uint32_t> values) {
  std::vector<int32_t> words;
  for (uint32_t v : values) words.push_back(static_cast<int32_t>(v));
  return words;
}

TEST(DspsimAbiTest, VersionText) {
  const char* version = VX_DLLVer();
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version, "RUDEVOVED software DSP 1.0.0 (in-process)");
}

TEST(DspsimAbiTest, ProgramAndReadBack) {
  const uint8_t path[] = {4, 'd', 'a', 't', 'a'};
  VX_Initialize(path);
  std::vector<int32_t> gains(32);
  // Each gain gets its own bit pattern, from 2.0f upwards, so a lost or swapped word shows in the
  // comparison.
  for (int i = 0; i < 32; ++i) gains[i] = 0x40000000 + i;
  VX_PutIntArray(gains.data(), 32);
  VX_DSPFuncTx(VX_FUNC_PROGRAM, 128);

  ASSERT_EQ(VX_DSPFuncRx(VX_FUNC_READ_GAINS), 128);
  // The reply is 128 bytes, or 32 words. Asking for 34 with a fill of -1 shows that the two
  // surplus words are overwritten with zero.
  std::vector<int32_t> reply(34, -1);
  VX_GetIntArray(reply.data(), 34);
  EXPECT_EQ(std::vector<int32_t>(reply.begin(), reply.begin() + 32), gains);
  EXPECT_EQ(reply[32], 0);
  EXPECT_EQ(reply[33], 0);
  VX_Close();
}

TEST(DspsimAbiTest, AnyArgumentIsSafe) {
  VX_Initialize(nullptr);
  VX_PutIntArray(nullptr, 32);
  VX_PutIntArray(nullptr, -1);
  VX_GetIntArray(nullptr, 32);
  VX_GetIntArray(nullptr, INT32_MAX);
  VX_DSPFuncTx(-1, -1);
  VX_DSPFuncTx(VX_FUNC_PROGRAM, INT32_MIN);
  EXPECT_EQ(VX_DSPFuncRx(-1), 0);
  EXPECT_EQ(VX_DSPFuncRx(VX_FUNC_READ_TRANSFER), 256);
  VX_Close();
  VX_Close();

  // Still answering after the session ended.
  VX_DSPFuncTx(VX_FUNC_UNITY, 0);
  EXPECT_EQ(VX_DSPFuncRx(VX_FUNC_READ_GAINS), 128);
  int32_t first = 0;
  VX_GetIntArray(&first, 1);
  EXPECT_EQ(static_cast<uint32_t>(first), 0x3F800000u);
}

TEST(DspsimAbiTest, TraceHasOneLinePerCall) {
  const std::size_t before = ReadTrace().size();

  const uint8_t path[] = {6, 'a', '\t', 'b', '\\', 0xC3, 0x7F, 'X'};  // 'X' is not part of it
  VX_Initialize(path);
  const auto staged = Words({0x3F800000, 0x3F000000});
  VX_PutIntArray(staged.data(), 2);
  VX_DSPFuncTx(VX_FUNC_PROGRAM, 8);
  VX_DSPFuncRx(VX_FUNC_READ_GAINS);
  std::vector<int32_t> reply(3);
  // Only two gains were programmed (8 bytes), so the third word read here is an untouched gain of
  // 1.0, 3F800000.
  VX_GetIntArray(reply.data(), 3);
  VX_PutIntArray(nullptr, 5);
  VX_DLLVer();
  VX_Close();

  const std::string expected[] = {
      "VX_Initialize\ta\\x09b\\x5C\\xC3\\x7F",
      "VX_PutIntArray\t2\t3F800000 3F000000",
      "VX_DSPFuncTx\t100\t8",
      "VX_DSPFuncRx\t200\t128",
      "VX_GetIntArray\t3\t3F800000 3F000000 3F800000",
      "VX_PutIntArray\t5\t",
      "VX_DLLVer",
      "VX_Close",
  };

  const std::string text = ReadTrace().substr(before);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::istringstream lines(text);
  const std::regex time_field("[0-9]+\\.[0-9]{3}");
  double previous_time = 0.0;
  std::size_t n = 0;
  for (std::string line; std::getline(lines, line); ++n) {
    // This must stop the test before expected[n] is indexed past its end; the count after the loop
    // catches missing lines.
    ASSERT_LT(n, std::size(expected)) << "extra line: " << line;
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string time = line.substr(0, tab);
    EXPECT_TRUE(std::regex_match(time, time_field)) << time;
    // Equal times are allowed, because two calls can fall within the same microsecond.
    EXPECT_GE(std::stod(time), previous_time) << line;
    previous_time = std::stod(time);
    EXPECT_EQ(line.substr(tab + 1), expected[n]);
  }
  EXPECT_EQ(n, std::size(expected));
}

}  // namespace
