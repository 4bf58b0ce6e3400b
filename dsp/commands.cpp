#include "dsp/commands.h"

#include "dsp/report_text.h"

DspCommands::DspCommands(DspDriver& dsp, Platform& platform) : dsp_(dsp), platform_(platform) {}

void DspCommands::preProgrammed() { dsp_.loadPreset(); }

void DspCommands::mute() { dsp_.mute(); }

void DspCommands::zeroDbAll() { dsp_.setUnityGains(); }

void DspCommands::showDllVersion() {
  platform_.messageBox(platform_.fromLocal8Bit(dsp_.version()), Platform::TextPitch::Proportional);
}

void DspCommands::readEqualizerValues() {
  const DspDriver::GainsReply reply = dsp_.readGains();
  platform_.messageBox(EqualizerReportText(reply.replyBytes, reply.words),
                       Platform::TextPitch::Fixed);
}

void DspCommands::readTxFunction() {
  const int32_t n = ValueCount(dsp_.requestTransferFunction());
  platform_.messageBox(QString::number(n), Platform::TextPitch::Proportional);
  // Only what the reply buffer holds, and no fetch at all for a count of 0
  // or less: the library is never asked for a negative or oversized block.
  const std::vector<uint32_t> words = dsp_.fetchTransferFunction(TxWordsToFetch(n));
  platform_.messageBox(TxReportText(n, words), Platform::TextPitch::Fixed);
}
