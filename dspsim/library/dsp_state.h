#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dspsim/filter/gain_words.h"
#include "dspsim/library/channel_filters.h"
#include "dspsim/library/transfer_meter.h"

namespace dspsim {

// The software DSP: the gains it applies, the words staged for the next
// programming, the stimulus it measures its transfer function with and the
// reply block of the latest read request. Every entry accepts any argument;
// nothing here can fail.
class Dsp {
 public:
  // Starts a session with the stimulus data file's path (its raw bytes):
  // reads the stimulus from that file, now and only now, and puts every gain
  // and staged word back to 1.0.
  void initialize(std::string path);
  // Ends the session. The gains stay; the stimulus goes back to a unit
  // impulse; later calls still work.
  void close();

  // Stages up to 32 words; fewer update only the first `count`.
  void put(const int32_t* words, int32_t count);
  void transmit(int32_t code, int32_t argument);
  // Prepares the reply block for `code` and answers its size in bytes.
  int32_t Receive(int32_t code);
  // Copies the reply block into `words[0..count)`; words past it read as 0.
  void get(int32_t* words, int32_t count) const;

  bool sessionOpen() const { return session_open_; }
  const std::string& path() const { return path_; }
  const GainBlock& gains() const { return gains_; }
  const GainBlock& staged() const { return staged_; }
  const std::vector<uint32_t>& reply() const { return reply_; }
  // Scaled to a peak of 1; a unit impulse outside a session or when the data
  // file gave nothing usable.
  const std::vector<double>& stimulus() const { return stimulus_; }

 private:
  // Code 100: takes argument / 4 staged words (the argument is a byte count).
  void program(int32_t byte_count);
  // Code 201: |H| at i * 375 Hz, i = 1..32, right channel then left, as
  // single-precision words.
  std::vector<uint32_t> MeasureTransfer();

  bool session_open_ = false;
  std::string path_;
  GainBlock gains_ = FilledGains(kUnityWord);
  GainBlock staged_ = FilledGains(kUnityWord);
  std::vector<uint32_t> reply_;
  std::vector<double> stimulus_ = {1.0};
  ChannelFilters filters_;
  // Made at the first measurement with the current stimulus.
  std::unique_ptr<TransferMeter> meter_;
};

}  // namespace dspsim
