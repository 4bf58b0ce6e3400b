#include "dsp/commands.h"

#include "dsp/report_text.h"

DspCommands::DspCommands(DspBoard& board, Platform& platform)
    : board_(board), platform_(platform) {}

void DspCommands::preProgrammed() { board_.loadPreset(); }

void DspCommands::mute() { board_.mute(); }

void DspCommands::zeroDbAll() { board_.setUnityGains(); }

void DspCommands::showDllVersion() {
  platform_.messageBox(platform_.fromLocal8Bit(board_.version()),
                       Platform::TextPitch::Proportional);
}

void DspCommands::readEqualizerValues() {
  const DspBoard::GainsReply reply = board_.readGains();
  platform_.messageBox(EqualizerReportText(reply.replyBytes, reply.words),
                       Platform::TextPitch::Fixed);
}

void DspCommands::readTxFunction() {
  const int32_t n = ValueCount(board_.requestTransferFunction());
  platform_.messageBox(QString::number(n), Platform::TextPitch::Proportional);
  // Only what the reply buffer holds, and no fetch at all for a count of 0
  // or less: the library is never asked for a negative or oversized block.
  const std::vector<uint32_t> words = board_.fetchTransferFunction(TxWordsToFetch(n));
  platform_.messageBox(TxReportText(n, words), Platform::TextPitch::Fixed);
}
