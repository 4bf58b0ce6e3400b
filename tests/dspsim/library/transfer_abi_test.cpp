// The transfer function read-back (201) through the library's C functions:
// program the gains, measure, compare with what the gains ask for.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/rudevoved.h"
#include "tests/dspsim/temp_file.h"

namespace {

constexpr int kBands = 16;
constexpr int kPoints = 32;  // per channel, at i * 375 Hz
// This is what 20 * log10(0) gives, so a muted band keeps the same value when a gain is turned
// back into dB.
constexpr double kMute = -std::numeric_limits<double>::infinity();

using ChannelDb = std::array<double, kBands>;

void InitializeWith(const std::string& path) {
  // The length travels in one byte, so 255 is the longest path that can be passed.
  ASSERT_LE(path.size(), 255u) << path;
  std::vector<uint8_t> text{static_cast<uint8_t>(path.size())};
  text.insert(text.end(), path.begin(), path.end());
  VX_Initialize(text.data());
}

// The library takes gains as the bits of a float: 0 dB is 1.0f, or 3F800000, and 20 dB is 10.0f,
// or 41200000.
uint32_t WordOfDb(double db) {
  return db == kMute ? 0u : std::bit_cast<uint32_t>(static_cast<float>(std::pow(10.0, db / 20)));
}

// Programming takes two calls in this order: the first stages the 32 words, the second makes them
// the gains. The 128 is their size in bytes.
void ProgramWords(const std::array<uint32_t, 2 * kBands>& words) {
  std::array<int32_t, 2 * kBands> signed_words{};
  std::transform(words.begin(), words.end(), signed_words.begin(),
                 [](uint32_t w) { return static_cast<int32_t>(w); });
  VX_PutIntArray(signed_words.data(), 2 * kBands);
  VX_DSPFuncTx(VX_FUNC_PROGRAM, 128);
}

// The first 16 words are the right channel and the next 16 the left, each from the lowest band up.
void program(const ChannelDb& right, const ChannelDb& left) {
  std::array<uint32_t, 2 * kBands> words{};
  for (int band = 0; band < kBands; ++band) {
    words[band] = WordOfDb(right[band]);
    words[kBands + band] = WordOfDb(left[band]);
  }
  ProgramWords(words);
}

// The 64 magnitudes of the reply: right channel at i * 375 Hz, i = 1..32, then left.
std::vector<float> ReadTransfer() {
  // The request goes first, then the reply size is asked for (256 bytes, or 64 words), and only
  // then are the words fetched.
  VX_DSPFuncTx(VX_FUNC_READ_TRANSFER, 0);
  EXPECT_EQ(VX_DSPFuncRx(VX_FUNC_READ_TRANSFER), 256);
  std::vector<int32_t> words(2 * kPoints);
  VX_GetIntArray(words.data(), 2 * kPoints);
  std::vector<float> magnitudes;
  for (const int32_t w : words) magnitudes.push_back(std::bit_cast<float>(w));
  return magnitudes;
}

double Db(double magnitude) { return 20 * std::log10(magnitude); }

// The single-precision gain of a slider at dB, in dB.
double RoundedDb(double db) { return Db(std::bit_cast<float>(WordOfDb(db))); }

ChannelDb Flat(double db) {
  ChannelDb channel;
  channel.fill(db);
  return channel;
}

ChannelDb Reversed(ChannelDb channel) {
  std::reverse(channel.begin(), channel.end());
  return channel;
}

// Opens a session on the shipped stimulus before each test and closes it after. Tests on this
// fixture set the gains they need themselves, since the library's state outlives a single test.
class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeWith(ZV_STIMULUS_FILE); }
  void TearDown() override { VX_Close(); }
};

struct FlatCase {
  int right_position;  // slider position: the gain is -position dB
  int left_position;
};

void PrintTo(const FlatCase& c, std::ostream* out) {
  *out << c.right_position << "/" << c.left_position;
}

// TransferTest is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class DspsimFlatTransferTest : public TransferTest,
                               public ::testing::WithParamInterface<FlatCase> {};

TEST_P(DspsimFlatTransferTest, EqualBandsGiveTheirGainEverywhere) {
  const double right_db = -GetParam().right_position;
  const double left_db = -GetParam().left_position;
  program(Flat(right_db), Flat(left_db));
  const std::vector<float> measured = ReadTransfer();
  // Index i stands for (i + 1) * 375 Hz, so the first point is 375 Hz and the last 12000 Hz; 0 Hz
  // is not part of the reply.
  for (int i = 0; i < kPoints; ++i) {
    EXPECT_NEAR(Db(measured[i]), RoundedDb(right_db), 0.01) << "right, " << (i + 1) * 375 << " Hz";
    EXPECT_NEAR(Db(measured[kPoints + i]), RoundedDb(left_db), 0.01)
        << "left, " << (i + 1) * 375 << " Hz";
  }
}

// Right and left differ in each pair, so swapped channels would fail. The sign is that of a
// slider: -60 means +60 dB, a factor of 1000, and 20 means -20 dB, a factor of 0.1.
INSTANTIATE_TEST_SUITE_P(Positions, DspsimFlatTransferTest,
                         ::testing::Values(FlatCase{-60, 20}, FlatCase{-20, 1}, FlatCase{-6, 0},
                                           FlatCase{0, -6}, FlatCase{1, -20}, FlatCase{20, -60}));

struct CurveCase {
  const char* name;
  ChannelDb right;  // the left channel gets the same curve reversed
  double tolerance_db;
};

void PrintTo(const CurveCase& c, std::ostream* out) { *out << c.name; }

class DspsimBandCentreTest : public TransferTest,
                             public ::testing::WithParamInterface<CurveCase> {};

TEST_P(DspsimBandCentreTest, EachBandCentreHasItsBandsGain) {
  const ChannelDb& right = GetParam().right;
  // Reversing the curve gives the channels different gains and puts each step between neighbours
  // at the other end of the band range too.
  const ChannelDb left = Reversed(right);
  program(right, left);
  const std::vector<float> measured = ReadTransfer();
  for (int band = 0; band < kBands; ++band) {
    // Band index 0 uses point 0 at 375 Hz, and band index 15 uses point 30 at 11625 Hz. The odd
    // points lie on the edges between bands and are not checked here.
    const int centre = 2 * band;  // point 2 * band + 1, (band + 0.5) * 750 Hz
    EXPECT_NEAR(Db(measured[centre]), RoundedDb(right[band]), GetParam().tolerance_db)
        << "right band " << band + 1;
    EXPECT_NEAR(Db(measured[kPoints + centre]), RoundedDb(left[band]), GetParam().tolerance_db)
        << "left band " << band + 1;
  }
}

// The tolerance grows with the step between neighbours. Beside a band at 60 dB (1000), one at -20
// dB (0.1) is already 1 dB too high when about 0.00001 of its neighbour's gain leaks in.
INSTANTIATE_TEST_SUITE_P(
    Curves, DspsimBandCentreTest,
    ::testing::Values(
        // Neighbours at most 12 dB apart.
        CurveCase{
            "zigzag_12dB", {0, -12, 0, -12, 0, -12, 0, -12, 0, -12, 0, -12, 0, -12, 0, -12}, 0.1},
        CurveCase{
            "climb_12dB", {-20, -8, 4, 16, 28, 40, 52, 60, 48, 36, 24, 12, 0, -12, -20, -8}, 0.1},
        CurveCase{"walk", {3, -5, 7, 1, -11, -21, -9, 2, 14, 26, 38, 27, 18, 9, 0, -6}, 0.1},
        // Neighbours up to 80 dB apart.
        CurveCase{"alternate_60_minus20",
                  {60, -20, 60, -20, 60, -20, 60, -20, 60, -20, 60, -20, 60, -20, 60, -20},
                  1.0},
        CurveCase{"peak_in_the_middle",
                  {-20, -20, -20, -20, -20, -20, -20, 60, -20, -20, -20, -20, -20, -20, -20, -20},
                  1.0},
        CurveCase{"notch_in_the_middle",
                  {60, 60, 60, 60, 60, 60, 60, -20, 60, 60, 60, 60, 60, 60, 60, 60},
                  1.0},
        CurveCase{
            "scattered", {-20, 55, -3, 60, -20, 17, 41, -13, 60, 0, -20, 33, 8, 60, -18, 21}, 1.0}),
    [](const auto& info) { return info.param.name; });

TEST_F(TransferTest, PresetCurveIsMeasuredAtTheBandCentres) {
  const ChannelDb preset = {6, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 6};
  // No words are staged: the command alone sets the curve, and both channels get the same one.
  VX_DSPFuncTx(VX_FUNC_PRESET, 0);
  const std::vector<float> measured = ReadTransfer();
  for (int band = 0; band < kBands; ++band) {
    EXPECT_NEAR(Db(measured[2 * band]), RoundedDb(preset[band]), 0.1) << "right band " << band + 1;
    EXPECT_NEAR(Db(measured[kPoints + 2 * band]), RoundedDb(preset[band]), 0.1)
        << "left band " << band + 1;
  }
}

struct MuteCase {
  int band;       // 1..16, muted on the right; band 17 - band is muted on the left
  uint32_t word;  // any word that reads as no gain
};

void PrintTo(const MuteCase& c, std::ostream* out) { *out << "band " << c.band; }

class DspsimMutedBandTest : public TransferTest, public ::testing::WithParamInterface<MuteCase> {};

TEST_P(DspsimMutedBandTest, AMutedBandIsAtLeast60DbDown) {
  // Band 1 gives index 0 on the right and index 15 on the left, so each case mutes mirrored bands.
  // The other bands stay at 0 dB, which makes leakage from the neighbours part of what is
  // measured.
  const int right_band = GetParam().band - 1;
  const int left_band = kBands - GetParam().band;
  std::array<uint32_t, 2 * kBands> words{};
  words.fill(WordOfDb(0));
  words[right_band] = GetParam().word;
  words[kBands + left_band] = GetParam().word;
  ProgramWords(words);
  const std::vector<float> measured = ReadTransfer();
  // A reading of exactly zero becomes minus infinity dB and passes as well.
  EXPECT_LE(Db(measured[2 * right_band]), -60.0) << "right";
  EXPECT_LE(Db(measured[kPoints + 2 * left_band]), -60.0) << "left";
}

// The unusual words are spread over the first nine bands and plain zeros fill the rest, so each of
// the 16 bands is muted once per channel.
INSTANTIATE_TEST_SUITE_P(
    Bands, DspsimMutedBandTest,
    ::testing::Values(MuteCase{1, 0x00000000u}, MuteCase{2, 0x80000000u},  // +0, -0
                      MuteCase{3, 0x7FC00000u}, MuteCase{4, 0xFFC00001u},  // NaNs
                      MuteCase{5, 0x7F800000u}, MuteCase{6, 0xFF800000u},  // infinities
                      MuteCase{7, 0xBF800000u}, MuteCase{8, 0x80000001u},  // negative
                      MuteCase{9, 0x00000001u},                            // tiniest denormal
                      MuteCase{10, 0u}, MuteCase{11, 0u}, MuteCase{12, 0u}, MuteCase{13, 0u},
                      MuteCase{14, 0u}, MuteCase{15, 0u}, MuteCase{16, 0u}));

TEST_F(TransferTest, GainsAboveTheLimitAreTakenAsTheLimit) {
  std::array<uint32_t, 2 * kBands> words{};
  words.fill(WordOfDb(0));
  // Word 4 is the fifth band, whose centre is point index 8 at 3375 Hz.
  words[4] = 0x7F7FFFFFu;  // the largest float
  words[kBands + 4] = std::bit_cast<uint32_t>(1e30f);
  ProgramWords(words);
  const std::vector<float> measured = ReadTransfer();
  // Both oversized gains must read as the same limit of 120 dB, a factor of one million.
  EXPECT_NEAR(Db(measured[8]), 120.0, 0.1);
  EXPECT_NEAR(Db(measured[kPoints + 8]), 120.0, 0.1);
}

TEST_F(TransferTest, MuteCommandSilencesEverything) {
  VX_DSPFuncTx(VX_FUNC_MUTE, 0);
  // The comparison is exact: silence must be zero at each point, not just a very low level.
  EXPECT_EQ(ReadTransfer(), std::vector<float>(2 * kPoints, 0.0f));
}

TEST_F(TransferTest, AfterCloseTheImpulseMeasuresTheSame) {
  program(Flat(-7), Flat(13));
  const std::vector<float> in_session = ReadTransfer();
  // The gains must survive this close, as the second reading is made without programming them
  // again. TearDown closes once more afterwards.
  VX_Close();
  const std::vector<float> after = ReadTransfer();
  for (int i = 0; i < 2 * kPoints; ++i) {
    EXPECT_NEAR(Db(after[i]), Db(in_session[i]), 1e-4) << "word " << i;
  }
}

// Data files the library cannot use, or can only partly use. The 201 reply
// stays 64 finite words; where the stimulus still has energy at every
// transfer point, the flat gain is measured.
struct FileCase {
  const char* name;
  enum Kind {
    kMissing,
    kEmpty,
    kBinary,
    kZerosOnly,
    kHugeZeros,
    kHugeLines,
    kHugeValues,
    kFolder
  } kind;
  // When false, as for the huge values, only finite and non-negative words are required.
  bool measures_gain;
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class DspsimDataFileTest : public ::testing::TestWithParam<FileCase> {};

std::string ImpulseTrainLines(std::size_t count) {
  // One pulse every 64 samples: lines at every multiple of 375 Hz.
  std::string lines;
  // A pulse every 64 samples repeats 375 times a second at 24000 samples per second, so its energy
  // falls exactly on the measured points.
  for (std::size_t i = 0; i < count; ++i) lines += i % 64 ? "0\n" : "1\n";
  return lines;
}

TEST_P(DspsimDataFileTest, AnyFileStillAnswers) {
  TempFile file;
  std::string path = file.path().string();
  switch (GetParam().kind) {
    case FileCase::kMissing:
      // Nothing is written, so the path names no file.
      break;
    case FileCase::kEmpty:
      file.write("");
      break;
    case FileCase::kBinary: {
      std::string bytes;
      // The factor is odd, so the bytes run through all 256 values. The first is zero, so the
      // first line is no sample and the impulse stands in.
      for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>((i * 7919) % 256));
      file.write(bytes);
      break;
    }
    case FileCase::kZerosOnly:
      // These lines are valid samples, but with a peak of zero they cannot be scaled, so the
      // impulse is used here too.
      file.write("0\n0.0\n-0\n");
      break;
    case FileCase::kHugeZeros:
      file.WriteWithZeroTail("", 100'000'000);
      break;
    case FileCase::kHugeLines:
      // The file has 128 lines more than the limit of 2^20 samples, so reading must stop before
      // the zero tail. The limit is a multiple of 64, so the samples kept are whole pulse periods.
      file.WriteWithZeroTail(ImpulseTrainLines((std::size_t{1} << 20) + 128), 100'000'000);
      break;
    case FileCase::kHugeValues:
      // Scaling by the peak of 1e300 leaves 1, -1 and a third value too small for a double, which
      // becomes zero.
      file.write("1e300\n-1e300\n1e-310\n");
      break;
    case FileCase::kFolder:
      path = file.path().parent_path().string();
      break;
  }
  InitializeWith(path);
  program(Flat(6), Flat(-20));
  const std::vector<float> measured = ReadTransfer();
  ASSERT_EQ(measured.size(), 2u * kPoints);
  for (int i = 0; i < 2 * kPoints; ++i) {
    EXPECT_TRUE(std::isfinite(measured[i]) && measured[i] >= 0.0f) << "word " << i;
    if (GetParam().measures_gain) {
      // The first 32 words are the right channel at 6 dB, the rest the left at -20 dB.
      EXPECT_NEAR(Db(measured[i]), RoundedDb(i < kPoints ? 6 : -20), 0.01) << "word " << i;
    }
  }
  VX_Close();
}

INSTANTIATE_TEST_SUITE_P(Files, DspsimDataFileTest,
                         ::testing::Values(FileCase{"missing", FileCase::kMissing, true},
                                           FileCase{"empty", FileCase::kEmpty, true},
                                           FileCase{"binary", FileCase::kBinary, true},
                                           FileCase{"zeros_only", FileCase::kZerosOnly, true},
                                           FileCase{"huge_zero_bytes", FileCase::kHugeZeros, true},
                                           FileCase{"huge_after_many_lines", FileCase::kHugeLines,
                                                    true},
                                           FileCase{"huge_values", FileCase::kHugeValues, false},
                                           FileCase{"folder", FileCase::kFolder, true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
