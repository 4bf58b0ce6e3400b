#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dspsim/board/board_server.h"
#include "dspsim/board/board_service.h"
#include "dspsim/board/board_state_file.h"

namespace dspsim::board {
// A state in a failed check as its state file reads, not as bytes.
inline void PrintTo(const SavedState& state, std::ostream* out) { *out << FormatState(state); }
}  // namespace dspsim::board

// A plain client socket on `path`, for writing bytes no library would send;
// with SOCK_NONBLOCK in `flags` it never waits to connect. -1 when the
// connection is refused (or, not waiting, the board's queue is full).
inline int ConnectClient(const std::string& path, int flags = 0) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A private folder in the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zvboard.XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A board serving on a socket of its own from a thread of the test.
class RunningBoard {
 public:
  // `max_connections`: the server's bound on clients, its default when 0.
  explicit RunningBoard(std::string socket_path, std::size_t max_connections = 0)
      : path_(std::move(socket_path)), max_connections_(max_connections) {
    start();
  }
  ~RunningBoard() { stop(); }
  RunningBoard(const RunningBoard&) = delete;
  RunningBoard& operator=(const RunningBoard&) = delete;

  void start() {
    std::string error;
    server_ = dspsim::board::BoardServer::listen(path_, error);
    ASSERT_NE(server_, nullptr) << error;
    if (max_connections_ > 0) server_->setMaxConnections(max_connections_);
    stop_ = false;
    thread_ = std::thread([this] {
      while (!stop_) {
        if (paused_) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        server_->poll({}, 20, [this](const dspsim::board::Request& request) {
          const std::lock_guard lock(mutex_);
          return service_.handle(request);
        });
      }
    });
  }

  // Closes the socket and every connection, as a board that goes away.
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    server_.reset();
  }

  // Stops answering while keeping the socket and the connections, as a
  // board stopped by SIGSTOP; Resume goes on.
  void Pause() { paused_ = true; }
  void Resume() { paused_ = false; }

  dspsim::board::SavedState saved() {
    const std::lock_guard lock(mutex_);
    return service_.saved();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::size_t max_connections_;
  std::atomic<bool> paused_{false};
  std::unique_ptr<dspsim::board::BoardServer> server_;
  std::mutex mutex_;
  dspsim::board::BoardService service_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
