#include "tray/board_watch.h"

#include <unistd.h>

#include <algorithm>

#include "dspsim/protocol/board_socket.h"

namespace board = dspsim::board;

BoardWatch::BoardWatch(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), socket_(new QLocalSocket(this)) {
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, &BoardWatch::connectToBoard);
  connect(socket_, &QLocalSocket::connected, this, &BoardWatch::connected);
  connect(socket_, &QLocalSocket::readyRead, this, &BoardWatch::readAnswers);
  // A refused connect and an ended connection alike end in the unconnected
  // state (a refused one after its error, with no `disconnected`).
  connect(socket_, &QLocalSocket::stateChanged, this, [this](QLocalSocket::LocalSocketState state) {
    if (state == QLocalSocket::UnconnectedState) lost();
  });
}

void BoardWatch::start() { connectToBoard(); }

void BoardWatch::connectToBoard() {
  received_.clear();
  seen_ = 0;
  socket_->connectToServer(socketPath_);
}

void BoardWatch::connected() {
  // The board's socket is private to its user; anything else listening there
  // is not our board.
  if (board::PeerUserId(static_cast<int>(socket_->socketDescriptor())) != getuid()) {
    socket_->abort();
    return;
  }
  watch();
}

void BoardWatch::watch() {
  const std::vector<uint8_t> frame = board::EncodeRequest(board::WatchRequest(seen_));
  socket_->write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
}

void BoardWatch::readAnswers() {
  const QByteArray bytes = socket_->readAll();
  received_.insert(received_.end(), bytes.begin(), bytes.end());
  for (;;) {
    const board::DecodedFrame decoded = board::DecodeFrame(received_);
    if (decoded.status == board::FrameStatus::kIncomplete) return;
    std::optional<board::Reply> reply;
    if (decoded.status == board::FrameStatus::kComplete) reply = board::ParseReply(decoded.frame);
    if (!reply || reply->operation != board::Operation::kWatch) {
      // Not our board's language: drop it as the board drops a garbled client.
      socket_->abort();
      return;
    }
    received_.erase(received_.begin(), received_.begin() + static_cast<long>(decoded.size));
    seen_ = reply->path.generation;
    rest_ = kFirstRest;
    absentSaid_ = false;
    emit pathChanged(reply->path);
    watch();
  }
}

void BoardWatch::lost() {
  if (retry_.isActive()) return;
  if (!absentSaid_) {
    absentSaid_ = true;
    emit boardAbsent();
  }
  retry_.start(rest_);
  rest_ = std::min(rest_ * 2, kLongestRest);
}
