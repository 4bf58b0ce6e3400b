#include "dsp/dsp_driver.h"

#include <span>

#include "dsp/rudevoved.h"

namespace {

constexpr int kStartMilliseconds = 100;   // after VX_Initialize, before the first program
constexpr int kSettleMilliseconds = 20;   // around the programming command, after "Mute"
constexpr int kPresetMilliseconds = 100;  // after "PreProgrammed"
constexpr int kReplyMilliseconds = 100;   // before a reply is ready to read
constexpr int32_t kProgramArgument = 4 * band::kBandCount;  // bytes of the 32 words
constexpr int kMaxPathUnits = 255;
constexpr int kMaxPathBytes = 255;
constexpr int kMaxVersionBytes = 255;

// The library writes signed words; the program reads them as bit patterns.
// A signed and an unsigned view of the same word may alias.
void fetch(DspLibrary& library, std::span<uint32_t> words) {
  library.VX_GetIntArray(reinterpret_cast<int32_t*>(words.data()),
                         static_cast<int32_t>(words.size()));
}

}  // namespace

DspDriver::DspDriver(DspLibrary& library, Platform& platform)
    : library_(library), platform_(platform) {}

void DspDriver::open(const QString& dataFilePath) {
  const QByteArray path = lengthPrefixedPath(
      dataFilePath, [this](const QString& text) { return platform_.toLocal8Bit(text); });
  library_.VX_Initialize(reinterpret_cast<const uint8_t*>(path.constData()));
  platform_.sleep(kStartMilliseconds);
}

void DspDriver::program(const band::GainVector& words) {
  library_.VX_PutIntArray(reinterpret_cast<const int32_t*>(words.data()), band::kBandCount);
  platform_.sleep(kSettleMilliseconds);
  library_.VX_DSPFuncTx(VX_FUNC_PROGRAM, kProgramArgument);
  platform_.sleep(kSettleMilliseconds);
}

void DspDriver::loadPreset() {
  library_.VX_DSPFuncTx(VX_FUNC_PRESET, 0);
  platform_.sleep(kPresetMilliseconds);
}

void DspDriver::mute() {
  library_.VX_DSPFuncTx(VX_FUNC_MUTE, 0);
  platform_.sleep(kSettleMilliseconds);
}

void DspDriver::setUnityGains() { library_.VX_DSPFuncTx(VX_FUNC_UNITY, 0); }

DspDriver::GainsReply DspDriver::readGains() {
  library_.VX_DSPFuncTx(VX_FUNC_READ_GAINS, 0);
  platform_.sleep(kReplyMilliseconds);
  GainsReply reply;
  reply.replyBytes = library_.VX_DSPFuncRx(VX_FUNC_READ_GAINS);
  fetch(library_, reply.words);
  fetch(library_, reply.words);
  return reply;
}

int32_t DspDriver::requestTransferFunction() {
  library_.VX_DSPFuncTx(VX_FUNC_READ_TRANSFER, 0);
  platform_.sleep(kReplyMilliseconds);
  return library_.VX_DSPFuncRx(VX_FUNC_READ_TRANSFER);
}

std::vector<uint32_t> DspDriver::fetchTransferFunction(int32_t count) {
  std::vector<uint32_t> words(static_cast<std::size_t>(count > 0 ? count : 0));
  if (!words.empty()) fetch(library_, words);
  return words;
}

QByteArray DspDriver::version() {
  // The text belongs to the library, so it is copied before anything else runs.
  return versionBytes(library_.VX_DLLVer());
}

void DspDriver::close() { library_.VX_Close(); }

QByteArray lengthPrefixedPath(const QString& path,
                              const std::function<QByteArray(const QString&)>& toLocal8Bit) {
  const QByteArray text = toLocal8Bit(path.left(kMaxPathUnits)).left(kMaxPathBytes);
  QByteArray bytes;
  bytes.reserve(1 + text.size());
  bytes.append(static_cast<char>(static_cast<unsigned char>(text.size())));
  bytes.append(text);
  return bytes;
}

QByteArray versionBytes(const char* text) {
  if (text == nullptr) return {};
  int length = 0;
  while (length < kMaxVersionBytes && text[length] != '\0') ++length;
  return QByteArray(text, length);
}
