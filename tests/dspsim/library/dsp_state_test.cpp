/*
 * Exercises the state that Dsp keeps between calls. Words go in through put, which only stages
 * them, and transmit turns them into gains or sets all gains by a command. Receive fills a reply
 * block from the current state, and get copies that block out as often as asked. A session adds a
 * path and a stimulus: initialize resets gains and staged words to unity and reads the stimulus,
 * while close drops path, reply and stimulus but leaves the gains alone.
 */
#include "dspsim/library/dsp_state.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "dsp/rudevoved.h"
#include "dspsim/filter/gain_words.h"
#include "dspsim/library/stimulus.h"
#include "tests/dspsim/preset_words.h"
#include "tests/dspsim/temp_file.h"

namespace dspsim {
namespace {

// Fills buffers before a read, so that words get did not write can be told from zeros it did
// write.
constexpr uint32_t kSentinel = 0xDEADBEEFu;

// 32 distinct words, none of them 1.0, so every taken word shows.
std::vector<int32_t> DistinctWords(int count = kGainWordCount) {
  std::vector<int32_t> words;
  // The words count up from the bits of 2.0 in steps of the last float bit, so they are all
  // positive and finite.
  for (int i = 0; i < count; ++i) words.push_back(0x40000000 + i);
  return words;
}

GainBlock AsBlock(const std::vector<int32_t>& words) {
  // The input must hold at least kGainWordCount words; any beyond that are ignored.
  GainBlock block{};
  for (int i = 0; i < kGainWordCount; ++i) block[i] = static_cast<uint32_t>(words[i]);
  return block;
}

TEST(DspsimStateTest, GainsAreUnityBeforeAndAfterInitialize) {
  Dsp dsp;
  EXPECT_EQ(dsp.gains(), FilledGains(kUnityWord));
  EXPECT_FALSE(dsp.sessionOpen());

  // Gains and staged words are both moved away from unity first, so that the reset by initialize
  // can be seen.
  dsp.transmit(VX_FUNC_MUTE, 0);
  const auto words = DistinctWords();
  dsp.put(words.data(), kGainWordCount);
  dsp.initialize("/data/Sample100_Wavelet.OUT");

  EXPECT_TRUE(dsp.sessionOpen());
  EXPECT_EQ(dsp.path(), "/data/Sample100_Wavelet.OUT");
  EXPECT_EQ(dsp.gains(), FilledGains(kUnityWord));
  // The staged words must be reset as well, or the next program command would bring back words
  // from before the session.
  EXPECT_EQ(dsp.staged(), FilledGains(kUnityWord));
}

TEST(DspsimStateTest, ProgramTakesTheStagedWordsAsGains) {
  Dsp dsp;
  dsp.initialize("p");
  const auto words = DistinctWords();
  dsp.put(words.data(), kGainWordCount);
  EXPECT_EQ(dsp.gains(), FilledGains(kUnityWord)) << "staging alone must not program";

  dsp.transmit(VX_FUNC_PROGRAM, 128);
  EXPECT_EQ(dsp.gains(), AsBlock(words));
}

struct PutCase {
  const char* name;
  bool null_words;
  int32_t count;
  int staged;  // leading words that take the new values
};

// Named in test output by its case name, not its bytes.
void PrintTo(const PutCase& c, std::ostream* out) { *out << c.name; }

class DspsimPutTest : public ::testing::TestWithParam<PutCase> {};

TEST_P(DspsimPutTest, StagesAtMost32Words) {
  const PutCase& c = GetParam();
  Dsp dsp;
  // Forty real words back the largest count, so the case that offers too many tests the limit of
  // 32 without reading past the vector.
  const auto words = DistinctWords(40);
  dsp.put(c.null_words ? nullptr : words.data(), c.count);
  for (int i = 0; i < kGainWordCount; ++i) {
    // Words that were not staged keep their starting value of unity; a null pointer or a negative
    // count stages nothing.
    const uint32_t expected = i < c.staged ? static_cast<uint32_t>(words[i]) : kUnityWord;
    EXPECT_EQ(dsp.staged()[i], expected) << "word " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, DspsimPutTest,
    ::testing::Values(PutCase{"all", false, 32, 32}, PutCase{"fewer", false, 3, 3},
                      PutCase{"more", false, 40, 32}, PutCase{"zero", false, 0, 0},
                      PutCase{"negative", false, -1, 0}, PutCase{"null", true, 32, 0}),
    [](const auto& info) { return info.param.name; });

TEST(DspsimStateTest, FewerStagedWordsKeepTheEarlierRest) {
  Dsp dsp;
  const auto first = DistinctWords();
  const std::vector<int32_t> second = {0x3F000000, 0x3F000000};
  dsp.put(first.data(), kGainWordCount);
  // A put writes from word 0 and leaves the rest as staged earlier, so the full program below
  // mixes two new words with thirty old ones.
  dsp.put(second.data(), 2);
  dsp.transmit(VX_FUNC_PROGRAM, 128);

  EXPECT_EQ(dsp.gains()[0], 0x3F000000u);
  EXPECT_EQ(dsp.gains()[1], 0x3F000000u);
  EXPECT_EQ(dsp.gains()[2], static_cast<uint32_t>(first[2]));
  EXPECT_EQ(dsp.gains()[31], static_cast<uint32_t>(first[31]));
}

// The argument counts bytes, four to a word, and a part of a word is dropped: 7 bytes take one
// gain and 3 take none. The result is held between 0 and 32, so 130 takes 32 and negative values
// take none.
struct ProgramCase {
  const char* name;
  int32_t argument;
  int taken;  // leading gains that take the staged words
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

class DspsimProgramTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(DspsimProgramTest, ArgumentIsTheByteCount) {
  const ProgramCase& c = GetParam();
  Dsp dsp;
  const auto words = DistinctWords();
  dsp.put(words.data(), kGainWordCount);
  dsp.transmit(VX_FUNC_PROGRAM, c.argument);
  for (int i = 0; i < kGainWordCount; ++i) {
    const uint32_t expected = i < c.taken ? static_cast<uint32_t>(words[i]) : kUnityWord;
    EXPECT_EQ(dsp.gains()[i], expected) << "gain " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, DspsimProgramTest,
    ::testing::Values(ProgramCase{"full", 128, 32}, ProgramCase{"half", 64, 16},
                      ProgramCase{"partial_word", 7, 1}, ProgramCase{"under_one_word", 3, 0},
                      ProgramCase{"zero", 0, 0}, ProgramCase{"negative", -128, 0},
                      ProgramCase{"over", 130, 32}, ProgramCase{"huge", INT32_MAX, 32},
                      ProgramCase{"most_negative", INT32_MIN, 0}),
    [](const auto& info) { return info.param.name; });

struct CommandCase {
  const char* name;
  int32_t code;
  GainBlock expected;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class DspsimCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(DspsimCommandTest, SetsAllGains) {
  const CommandCase& c = GetParam();
  Dsp dsp;
  // Starting from distinct gains shows up a command that does nothing or reaches only some of the
  // bands.
  const auto words = DistinctWords();
  dsp.put(words.data(), kGainWordCount);
  dsp.transmit(VX_FUNC_PROGRAM, 128);

  // These commands set all 32 gains even with an argument of 0, unlike the program command, where
  // 0 bytes change nothing.
  dsp.transmit(c.code, 0);
  EXPECT_EQ(dsp.gains(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, DspsimCommandTest,
    ::testing::Values(CommandCase{"mute", VX_FUNC_MUTE, FilledGains(0x00000000u)},
                      CommandCase{"unity", VX_FUNC_UNITY, FilledGains(0x3F800000u)},
                      CommandCase{"preset", VX_FUNC_PRESET, kExpectedPresetWords}),
    [](const auto& info) { return info.param.name; });

TEST(DspsimStateTest, UnknownAndReadCodesLeaveTheGainsAlone) {
  Dsp dsp;
  const auto words = DistinctWords();
  dsp.put(words.data(), kGainWordCount);
  dsp.transmit(VX_FUNC_PROGRAM, 128);

  // The two read codes belong to Receive; sent through transmit they must change nothing, just
  // like unknown codes.
  for (const int32_t code : std::initializer_list<int32_t>{0, -1, 7, 99, 103, VX_FUNC_READ_GAINS,
                                                           VX_FUNC_READ_TRANSFER, INT32_MAX}) {
    dsp.transmit(code, 128);
    EXPECT_EQ(dsp.gains(), AsBlock(words)) << "code " << code;
  }
}

struct GetCase {
  const char* name;
  int32_t count;
};

void PrintTo(const GetCase& c, std::ostream* out) { *out << c.name; }

class DspsimReadGainsTest : public ::testing::TestWithParam<GetCase> {};

TEST_P(DspsimReadGainsTest, CopiesTheReplyAndZerosPastIt) {
  const int32_t count = GetParam().count;
  Dsp dsp;
  const auto words = DistinctWords();
  dsp.put(words.data(), kGainWordCount);
  dsp.transmit(VX_FUNC_PROGRAM, 128);
  ASSERT_EQ(dsp.Receive(VX_FUNC_READ_GAINS), 128);

  // The buffer is longer than the largest count, so an overrun shows. With a count of 40, words 0
  // to 31 are gains, 32 to 39 are zeros and 40 to 47 keep the sentinel.
  std::vector<int32_t> buffer(48, static_cast<int32_t>(kSentinel));
  dsp.get(buffer.data(), count);
  for (int i = 0; i < 48; ++i) {
    uint32_t expected = kSentinel;  // beyond the count: untouched
    if (i < count) expected = i < kGainWordCount ? static_cast<uint32_t>(words[i]) : 0u;
    EXPECT_EQ(static_cast<uint32_t>(buffer[i]), expected) << "word " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, DspsimReadGainsTest,
                         ::testing::Values(GetCase{"zero", 0}, GetCase{"negative", -1},
                                           GetCase{"half", 16}, GetCase{"all", 32},
                                           GetCase{"more", 40}),
                         [](const auto& info) { return info.param.name; });

TEST(DspsimStateTest, RepeatedReadsGiveTheSameWords) {
  Dsp dsp;
  dsp.transmit(VX_FUNC_PRESET, 0);
  ASSERT_EQ(dsp.Receive(VX_FUNC_READ_GAINS), 128);
  std::vector<int32_t> first(32), second(32);
  dsp.get(first.data(), 32);
  // Reading does not use up the reply, so a second get starts again from its first word.
  dsp.get(second.data(), 32);
  EXPECT_EQ(first, second);
  // Two buffers of zeros would also be equal, so one word is checked against the preset.
  EXPECT_EQ(static_cast<uint32_t>(second[0]), kExpectedPresetWords[0]);
}

TEST(DspsimStateTest, ReplyIsTheGainsAtTheReadRequest) {
  Dsp dsp;
  ASSERT_EQ(dsp.Receive(VX_FUNC_READ_GAINS), 128);
  // The reply is a copy made by Receive, so muting afterwards must not show in the words read
  // below.
  dsp.transmit(VX_FUNC_MUTE, 0);
  std::vector<int32_t> buffer(32);
  dsp.get(buffer.data(), 32);
  EXPECT_EQ(static_cast<uint32_t>(buffer[0]), kUnityWord);
  EXPECT_EQ(static_cast<uint32_t>(buffer[31]), kUnityWord);
}

TEST(DspsimStateTest, UnknownReadsAnswerAnEmptyReply) {
  for (const int32_t code : std::initializer_list<int32_t>{0, 100, 202, -200, INT32_MIN}) {
    Dsp dsp;
    // A valid reply comes first, to prove that the unknown code clears it rather than leaving old
    // gains to be read.
    ASSERT_EQ(dsp.Receive(VX_FUNC_READ_GAINS), 128);
    EXPECT_EQ(dsp.Receive(code), 0) << "code " << code;
    EXPECT_TRUE(dsp.reply().empty()) << "code " << code;
    std::vector<int32_t> buffer(4, static_cast<int32_t>(kSentinel));
    dsp.get(buffer.data(), 4);
    // An empty reply still writes the caller's whole count, as zeros.
    EXPECT_EQ(buffer, std::vector<int32_t>(4, 0)) << "code " << code;
  }
}

TEST(DspsimStateTest, LargeReadCountsFillTheCallersBuffer) {
  Dsp dsp;
  ASSERT_EQ(dsp.Receive(VX_FUNC_READ_GAINS), 128);
  std::vector<int32_t> buffer(100000, static_cast<int32_t>(kSentinel));
  // The count far exceeds the 32 words of the reply; the rest, up to the last word, must be
  // zeroed.
  dsp.get(buffer.data(), static_cast<int32_t>(buffer.size()));
  EXPECT_EQ(static_cast<uint32_t>(buffer[31]), kUnityWord);
  EXPECT_EQ(buffer[32], 0);
  EXPECT_EQ(buffer.back(), 0);
}

TEST(DspsimStateTest, NullBuffersAreIgnored) {
  Dsp dsp;
  ASSERT_EQ(dsp.Receive(VX_FUNC_READ_GAINS), 128);
  dsp.get(nullptr, 32);
  // The null check has to come before the count is put to use, however large the count is.
  dsp.get(nullptr, INT32_MAX);
  dsp.put(nullptr, INT32_MAX);
  EXPECT_EQ(dsp.staged(), FilledGains(kUnityWord));
  // A get that had nowhere to write leaves the reply in place.
  EXPECT_EQ(dsp.reply().size(), 32u);
}

TEST(DspsimStateTest, CloseEndsTheSessionButKeepsWorking) {
  Dsp dsp;
  dsp.initialize("path");
  dsp.transmit(VX_FUNC_PRESET, 0);
  ASSERT_EQ(dsp.Receive(VX_FUNC_READ_GAINS), 128);
  dsp.close();

  EXPECT_FALSE(dsp.sessionOpen());
  EXPECT_EQ(dsp.path(), "");
  EXPECT_TRUE(dsp.reply().empty());
  // The gains outlive the session; only a later initialize or command changes them.
  EXPECT_EQ(dsp.gains(), kExpectedPresetWords);

  // Closing twice is allowed, and commands and reads still work with no session open.
  dsp.close();
  dsp.transmit(VX_FUNC_MUTE, 0);
  EXPECT_EQ(dsp.Receive(VX_FUNC_READ_GAINS), 128);
  EXPECT_EQ(dsp.reply()[0], kMuteWord);
}

TEST(DspsimStateTest, TransferReplyIs64Magnitudes) {
  Dsp dsp;
  dsp.transmit(VX_FUNC_PRESET, 0);
  ASSERT_EQ(dsp.Receive(VX_FUNC_READ_TRANSFER), 256);
  ASSERT_EQ(dsp.reply().size(), 64u);
  // Right then left, i * 375 Hz; the preset is the same on both channels.
  for (int i = 0; i < 32; ++i) {
    // Entry i stands for (i + 1) * 375 Hz, so 32 entries reach 12000 Hz, and the left channel
    // starts at entry 32.
    const float right = std::bit_cast<float>(dsp.reply()[i]);
    const float left = std::bit_cast<float>(dsp.reply()[32 + i]);
    EXPECT_TRUE(std::isfinite(right) && right > 0.0f) << "point " << i + 1;
    EXPECT_EQ(right, left) << "point " << i + 1;
  }
  // 750 Hz sits on the edge between bands 1 and 2, 375 Hz is band 1's centre.
  EXPECT_NEAR(std::bit_cast<float>(dsp.reply()[0]), std::bit_cast<float>(kExpectedPresetWords[0]),
              1e-3);
  // On an edge the response is the mean of the two neighbouring gains, as the step between bands
  // passes halfway there.
  EXPECT_NEAR(std::bit_cast<float>(dsp.reply()[1]),
              (std::bit_cast<float>(kExpectedPresetWords[0]) +
               std::bit_cast<float>(kExpectedPresetWords[1])) /
                  2,
              1e-3);
}

TEST(DspsimStateTest, StimulusIsReadAtInitializeOnly) {
  Dsp dsp;
  EXPECT_EQ(dsp.stimulus(), std::vector<double>{1.0}) << "before any session";

  TempFile file;
  file.write("0.5\n-2\n1\n");
  dsp.initialize(file.path().string());
  // The samples are scaled so that the largest magnitude is one: dividing 0.5, -2 and 1 by 2 gives
  // 0.25, -1 and 0.5.
  EXPECT_EQ(dsp.stimulus(), (std::vector<double>{0.25, -1.0, 0.5}));

  // The file changes while the session is open. Neither reading the transfer nor programming may
  // load it again, so the old samples must remain.
  file.write("1\n1\n1\n1\n");
  ASSERT_EQ(dsp.Receive(VX_FUNC_READ_TRANSFER), 256);
  dsp.transmit(VX_FUNC_PROGRAM, 128);
  ASSERT_EQ(dsp.Receive(VX_FUNC_READ_TRANSFER), 256);
  EXPECT_EQ(dsp.stimulus(), (std::vector<double>{0.25, -1.0, 0.5}));

  dsp.close();
  // Without a session the stimulus is a single unit sample again, the same as before the first
  // one.
  EXPECT_EQ(dsp.stimulus(), std::vector<double>{1.0});
  dsp.initialize(file.path().string());
  EXPECT_EQ(dsp.stimulus(), (std::vector<double>{1.0, 1.0, 1.0, 1.0}));
  // A file that cannot be found gives the unit sample too, and must not leave the four samples of
  // the previous session.
  dsp.initialize((file.path().string() + ".missing"));
  EXPECT_EQ(dsp.stimulus(), std::vector<double>{1.0});
}

TEST(DspsimStateTest, HugeStimulusFileIsCutAtTwoToTheTwentySamples) {
  TempFile file;
  std::string lines;
  // Ten lines more than the limit ensure that the cut, not the end of the samples, sets the size.
  // Every 64th line is a 1, beginning with the first, so sample 64 shows that lines and samples
  // stay in step.
  for (std::size_t i = 0; i < kMaxStimulusSamples + 10; ++i) lines += i % 64 ? "0\n" : "1\n";
  file.WriteWithZeroTail(lines, 100'000'000);
  Dsp dsp;
  dsp.initialize(file.path().string());
  ASSERT_EQ(dsp.stimulus().size(), kMaxStimulusSamples);
  EXPECT_EQ(dsp.stimulus()[64], 1.0);
}

}  // namespace
}  // namespace dspsim
