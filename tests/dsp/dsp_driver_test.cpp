/*
 * Pins the calls the driver makes to the DSP library, with their arguments, their order and the
 * waits between them, and the two helpers that turn text into the library's form and back. The
 * fixture joins a recording library and a fake platform through one log with a simulated clock.
 * Replies are set in the library before the driver is called, and the log is compared afterwards.
 * A wrapper around the recording library changes the reply between two fetches, which the plain
 * recorder does not do by itself.
 */
#include "dsp/dsp_driver.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <bit>
#include <vector>

#include "tests/support/fake_platform.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/recording_dsp_library.h"

namespace {

using Entries = std::vector<CallLog::Entry>;

uint32_t wordOf(float v) { return std::bit_cast<uint32_t>(v); }

class DspDriverTest : public ::testing::Test {
 protected:
  // The log is declared first because the library and the platform hold on to it, and the driver
  // last because it is built from both.
  CallLog log;
  RecordingDspLibrary library{log};
  FakePlatform platform{log};
  DspDriver dsp{library, platform};
};

TEST_F(DspDriverTest, OpenHandsOverThePathThenWaits100Milliseconds) {
  dsp.open(QStringLiteral("/home/op/Sample100_Wavelet.OUT"));
  EXPECT_EQ(log.entries, (Entries{{0, "VX_Initialize"}, {0, "Sleep 100"}}));
  // The path is 30 bytes long, which is 0x1E. The hex escape ends at the slash, since a slash is
  // no hex digit.
  const QByteArray expected = QByteArray("\x1E/home/op/Sample100_Wavelet.OUT");
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(library.initializedPath.data()),
                       static_cast<qsizetype>(library.initializedPath.size())),
            expected);
}

TEST_F(DspDriverTest, ProgramSendsTheWordsThenCode100Between20MillisecondWaits) {
  // 0x3F800000 is 1.0f. Two words differ from the rest, one inside and one at the end, so a
  // shifted or shortened array would show in the log.
  band::GainVector words;
  words.fill(0x3F800000);
  words[4] = 0x3F642905;
  words[31] = 0;
  dsp.program(words);
  std::string sent = "VX_PutIntArray 32";
  // The count n starts at 1, so n == 5 stands for words[4].
  for (int n = 1; n <= 32; ++n) sent += n == 5 ? " 3F642905" : n == 32 ? " 00000000" : " 3F800000";
  // The words go out before the code that follows them, and 128 is the size in bytes of 32 words.
  // Each 20 ms wait moves the clock, so the code is sent at 20 and the call ends at 40.
  EXPECT_EQ(log.entries,
            (Entries{{0, sent}, {0, "Sleep 20"}, {20, "VX_DSPFuncTx 100 128"}, {20, "Sleep 20"}}));
  EXPECT_EQ(log.now, 40);
}

TEST_F(DspDriverTest, ReadGainsAsksWaitsAndFetchesTheWordsTwice) {
  // 130 is not the size of 32 words, which shows that the driver hands back the reply size as it
  // came and does not correct it to 128.
  library.replySizes[200] = 130;
  library.replyWords.assign(32, wordOf(0.5f));
  const DspDriver::GainsReply reply = dsp.readGains();
  EXPECT_EQ(log.entries, (Entries{{0, "VX_DSPFuncTx 200 0"},
                                  {0, "Sleep 100"},
                                  {100, "VX_DSPFuncRx 200"},
                                  {100, "VX_GetIntArray 32"},
                                  {100, "VX_GetIntArray 32"}}));
  EXPECT_EQ(reply.replyBytes, 130);
  for (uint32_t word : reply.words) EXPECT_EQ(word, 0x3F000000u);
}

// Hands out other words after the first fetch, to tell the two fetches apart.
class WordsChangeAfterFirstFetch final : public DspLibrary {
 public:
  // The wrapped library is held by reference and must outlive this object. The other calls pass
  // straight through, so they still reach the shared log.
  WordsChangeAfterFirstFetch(RecordingDspLibrary& inner, std::vector<uint32_t> later)
      : inner_(inner), later_(std::move(later)) {}

  int32_t VX_Initialize(const uint8_t* path) override { return inner_.VX_Initialize(path); }
  int32_t VX_Close() override { return inner_.VX_Close(); }
  const char* VX_DLLVer() override { return inner_.VX_DLLVer(); }
  int32_t VX_DSPFuncTx(int32_t code, int32_t argument) override {
    return inner_.VX_DSPFuncTx(code, argument);
  }
  int32_t VX_DSPFuncRx(int32_t code) override { return inner_.VX_DSPFuncRx(code); }
  int32_t VX_PutIntArray(const int32_t* words, int32_t count) override {
    return inner_.VX_PutIntArray(words, count);
  }
  int32_t VX_GetIntArray(int32_t* words, int32_t count) override {
    const int32_t result = inner_.VX_GetIntArray(words, count);
    // The swap comes after the inner call has filled the caller's words, so the first fetch gives
    // the old reply and each later one gives the new words.
    inner_.replyWords = later_;
    return result;
  }

 private:
  RecordingDspLibrary& inner_;
  std::vector<uint32_t> later_;
};

TEST_F(DspDriverTest, ReadGainsKeepsTheSecondFetch) {
  std::vector<uint32_t> second;
  // The later words run from 0.25 to 8.0 and are all different, so the comparison also proves
  // their order. A driver that kept the first fetch would return 0.5 everywhere.
  for (int k = 1; k <= 32; ++k) second.push_back(wordOf(0.25f * float(k)));
  library.replyWords.assign(32, wordOf(0.5f));
  WordsChangeAfterFirstFetch changing{library, second};
  const DspDriver::GainsReply reply = DspDriver{changing, platform}.readGains();
  EXPECT_EQ(std::vector<uint32_t>(reply.words.begin(), reply.words.end()), second);
}

// The library holds five words, but just the four asked for come back. Counts of 0 and -3 give an
// empty result without calling the library, which is why the log ends with a single fetch.
TEST_F(DspDriverTest, TransferFunctionIsAskedForThenFetchedAsTold) {
  library.replySizes[201] = 16;
  library.replyWords = {1, 2, 3, 4, 5};
  EXPECT_EQ(dsp.requestTransferFunction(), 16);
  EXPECT_EQ(dsp.fetchTransferFunction(4), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_TRUE(dsp.fetchTransferFunction(0).empty());
  EXPECT_TRUE(dsp.fetchTransferFunction(-3).empty());
  EXPECT_EQ(log.entries, (Entries{{0, "VX_DSPFuncTx 201 0"},
                                  {0, "Sleep 100"},
                                  {100, "VX_DSPFuncRx 201"},
                                  {100, "VX_GetIntArray 4"}}));
}

TEST_F(DspDriverTest, CloseClosesTheLibrary) {
  dsp.close();
  EXPECT_EQ(log.calls(), std::vector<std::string>{"VX_Close"});
}

// Plain functions give both conversions the pointer type that lengthPrefixedPath takes.
QByteArray latin1(const QString& text) { return text.toLatin1(); }
QByteArray utf8(const QString& text) { return text.toUtf8(); }

TEST(LengthPrefixedPath, LengthByteThenAtMost255Bytes) {
  struct Case {
    QString path;
    QByteArray (*convert)(const QString&);
    QByteArray expected;
  };
  const QString longPath = QString(300, QChar('a'));
  const QString wide = QString(200, QChar(0xE9));  // two bytes each in UTF-8
  // The limit counts bytes after conversion, not characters. The wide path has 200 characters but
  // 400 bytes in UTF-8, and the cut at 255 falls inside a character. An empty path still gives its
  // length byte, and a letter outside Latin-1 becomes a question mark.
  const Case cases[] = {
      {"", latin1, QByteArray(1, '\0')},
      {"/x/D.OUT", latin1, QByteArray("\x08/x/D.OUT")},
      {longPath, latin1, QByteArray(1, char(255)) + QByteArray(255, 'a')},
      {wide, utf8, QByteArray(1, char(255)) + wide.toUtf8().left(255)},
      {QString::fromUtf8("/d\u0141/F"), latin1, QByteArray("\x05/d?/F")},
  };
  for (const Case& c : cases) EXPECT_EQ(lengthPrefixedPath(c.path, c.convert), c.expected);
}

// The buffers end exactly where reading must stop, so the address sanitizer
// catches a single byte read too far.
TEST(VersionBytes, NeverReadPastTheZeroOrTheLimit) {
  // With no zero in the buffer, reading has to stop at the limit of 255 bytes.
  const std::vector<char> unterminated(255, 'x');
  EXPECT_EQ(versionBytes(unterminated.data()), QByteArray(255, 'x'));

  const std::vector<char> shortText = {'v', '2', '\0'};
  EXPECT_EQ(versionBytes(shortText.data()), QByteArray("v2"));

  // The zero is the 256th byte, just beyond the limit, so the result is the same 255 bytes as
  // without it.
  const std::vector<char> zeroAtLimit = [] {
    std::vector<char> bytes(256, 'y');
    bytes.back() = '\0';
    return bytes;
  }();
  EXPECT_EQ(versionBytes(zeroAtLimit.data()), QByteArray(255, 'y'));

  EXPECT_TRUE(versionBytes(nullptr).isEmpty());
}

}  // namespace
