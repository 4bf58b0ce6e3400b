#pragma once

#include <QString>
#include <stdexcept>
#include <string>
#include <vector>

#include "equalizer/equalizer.h"
#include "tests/support/call_log.h"

// Writes what the equalizer tells into the shared call log, so that the
// notifications stand in order with the library calls: "Moved 4 20" for the
// bands of one move (gain-vector indices), "Programmed" after a programming.
class RecordingObserver final : public EqualizerObserver {
 public:
  explicit RecordingObserver(CallLog& log) : log_(log) {}

  std::vector<std::vector<int>> moves;
  std::vector<QString> statusTexts;
  bool failShowing = false;  // the window fails while showing a programming

  void bandsMoved(const std::vector<int>& wordIndices) override {
    moves.push_back(wordIndices);
    std::string entry = "Moved";
    for (int index : wordIndices) entry += " " + std::to_string(index);
    log_.add(entry);
  }
  void programmed(const QString& statusText) override {
    statusTexts.push_back(statusText);
    log_.add("Programmed");
    if (failShowing) throw std::runtime_error("paint failed");
  }

 private:
  CallLog& log_;
};
