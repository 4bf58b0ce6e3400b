#include "dsp/commands.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/report_text.h"

namespace {

constexpr int kLoadMilliseconds = 100;   // after "PreProgrammed"
constexpr int kSettleMilliseconds = 20;  // after "Mute"
constexpr int kReplyMilliseconds = 100;  // before a reply is ready to read
constexpr int kMaxVersionBytes = 255;

enum FunctionCode : int32_t {
  kPreProgrammed = 90,
  kMute = 101,
  kZeroDbAll = 102,
  kReadEqualizer = 200,
  kReadTxFunction = 201,
};

// The library writes signed words; the reports read them as bit patterns.
// A signed and an unsigned view of the same word may alias.
void Fetch(DspLibrary& dsp, std::span<uint32_t> words) {
  dsp.VX_GetIntArray(reinterpret_cast<int32_t*>(words.data()), static_cast<int32_t>(words.size()));
}

}  // namespace

QByteArray VersionBytes(const char* text) {
  if (text == nullptr) return {};
  int length = 0;
  while (length < kMaxVersionBytes && text[length] != '\0') ++length;
  return QByteArray(text, length);
}

DspCommands::DspCommands(DspLibrary& dsp, Platform& platform) : dsp_(dsp), platform_(platform) {}

void DspCommands::PreProgrammed() {
  dsp_.VX_DSPFuncTx(kPreProgrammed, 0);
  platform_.sleep(kLoadMilliseconds);
}

void DspCommands::Mute() {
  dsp_.VX_DSPFuncTx(kMute, 0);
  platform_.sleep(kSettleMilliseconds);
}

void DspCommands::ZeroDbAll() { dsp_.VX_DSPFuncTx(kZeroDbAll, 0); }

void DspCommands::ShowDllVersion() {
  // The text belongs to the library, so it is copied before anything else runs.
  const QByteArray bytes = VersionBytes(dsp_.VX_DLLVer());
  platform_.messageBox(platform_.fromLocal8Bit(bytes), Platform::TextPitch::Proportional);
}

void DspCommands::ReadEqualizerValues() {
  dsp_.VX_DSPFuncTx(kReadEqualizer, 0);
  platform_.sleep(kReplyMilliseconds);
  const int32_t replyBytes = dsp_.VX_DSPFuncRx(kReadEqualizer);
  // Fetched twice into the same words; the second fetch is the one shown.
  std::array<uint32_t, 32> words{};
  Fetch(dsp_, words);
  Fetch(dsp_, words);
  platform_.messageBox(EqualizerReportText(replyBytes, words), Platform::TextPitch::Fixed);
}

void DspCommands::ReadTxFunction() {
  dsp_.VX_DSPFuncTx(kReadTxFunction, 0);
  platform_.sleep(kReplyMilliseconds);
  const int32_t n = ValueCount(dsp_.VX_DSPFuncRx(kReadTxFunction));
  platform_.messageBox(QString::number(n), Platform::TextPitch::Proportional);

  // Only what the reply buffer holds, and no call at all for a count of 0 or
  // less: the library is never asked for a negative or oversized block.
  std::vector<uint32_t> words(static_cast<std::size_t>(TxWordsToFetch(n)));
  if (!words.empty()) Fetch(dsp_, words);
  platform_.messageBox(TxReportText(n, words), Platform::TextPitch::Fixed);
}
