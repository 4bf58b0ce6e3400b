#include "app/response/board_sound_path.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "dspsim/protocol/board_socket.h"

namespace board = dspsim::board;

BoardSoundPath::BoardSoundPath(std::string socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

BoardSoundPath::~BoardSoundPath() { disconnect(); }

void BoardSoundPath::listen(Listener listener) { listener_ = std::move(listener); }

void BoardSoundPath::refresh() {
  // A watch already waiting hears every change: nothing to ask.
  if (fd_ < 0) connectToBoard();
}

void BoardSoundPath::connectToBoard() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath_.empty() || socketPath_.size() >= sizeof address.sun_path) {
    tell({});
    return;
  }
  std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // A local socket connects at once or not at all; only a board of our own
  // user is believed, as the library does.
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      board::PeerUserId(fd_) != ::getuid()) {
    disconnect();
    tell({});
    return;
  }
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { readReplies(); });
  // 0 is no generation the board gives: the first watch is answered at once.
  watch(0);
}

void BoardSoundPath::disconnect() {
  delete notifier_;
  notifier_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  received_.clear();
}

void BoardSoundPath::watch(uint32_t seen) {
  const std::vector<uint8_t> frame = board::EncodeRequest(board::WatchRequest(seen));
  // One small frame on a local socket that holds no other: it goes whole.
  if (::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) {
    disconnect();
    tell({});
  }
}

void BoardSoundPath::readReplies() {
  uint8_t buffer[2048];
  while (true) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) {
      received_.insert(received_.end(), buffer, buffer + n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0 && errno == EINTR) continue;
    // The board went away (stopped, or an older one that does not know the
    // watch): from now on the library runs the DSP itself.
    disconnect();
    tell({});
    return;
  }
  while (true) {
    const board::DecodedFrame decoded = board::DecodeFrame(received_);
    if (decoded.status == board::FrameStatus::kIncomplete) return;
    const auto reply = decoded.status == board::FrameStatus::kComplete
                           ? board::ParseReply(decoded.frame)
                           : std::nullopt;
    if (!reply || reply->operation != board::Operation::kWatch) {
      disconnect();
      tell({});
      return;
    }
    received_.erase(received_.begin(),
                    received_.begin() + static_cast<std::ptrdiff_t>(decoded.size));
    tell(soundPathOf(reply->path));
    watch(reply->path.generation);
    if (fd_ < 0) return;
  }
}

void BoardSoundPath::tell(const response::SoundPath& path) {
  if (listener_) listener_(path);
}

std::unique_ptr<SoundPathSource> boardSoundPath() {
  return std::make_unique<BoardSoundPath>(board::BoardSocketPath());
}
