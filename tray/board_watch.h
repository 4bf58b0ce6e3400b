#pragma once

#include <QLocalSocket>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <vector>

#include "dspsim/protocol/board_protocol.h"

// Follows the board's path state through its watch: one connection, one
// watch request waiting in the board at a time, answered when the state
// changes, so nothing wakes while nothing does. While no board answers it
// looks again after longer and longer rests (a failed connect costs one
// system call).
class BoardWatch final : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kFirstRest{500};
  static constexpr std::chrono::milliseconds kLongestRest{8000};

  explicit BoardWatch(QString socketPath, QObject* parent = nullptr);
  void start();

 signals:
  void pathChanged(const dspsim::board::PathStatus& path);
  // The board does not run, or stopped answering: said once, not at every
  // failed look.
  void boardAbsent();

 private:
  void connectToBoard();
  void connected();
  void watch();
  void readAnswers();
  void lost();

  QString socketPath_;
  QLocalSocket* socket_;
  QTimer retry_;
  std::chrono::milliseconds rest_ = kFirstRest;
  std::vector<uint8_t> received_;
  uint32_t seen_ = 0;
  bool absentSaid_ = false;
};
