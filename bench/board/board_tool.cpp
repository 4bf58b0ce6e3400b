// Helpers of the board service's benchmarks (bench/board/board_bench.sh):
//
//   board_tool taps FILE RATE linear|minimum
//     the preset curve's filter, as the board plays it at RATE, as a stereo
//     float WAV (left taps, right taps) for PipeWire's own convolver;
//   board_tool program preset|unity
//     programs the board at $RUDEVOVED_SOCKET (or the session's socket);
//   board_tool reaction ROUNDS
//     reads the board's output as raw stereo float from stdin (a recording
//     of the output device, at 48000 Hz) while it programs the board, in
//     turn, with every band muted and every band at 0 dB (words, then
//     function 100), and prints the milliseconds from each function 100 to
//     the output reaching the new level (muted: 40 dB below the noise's mean
//     level; 0 dB: within 6 dB of it), as read from the recording, and
//     their median, 95th percentile and maximum;
//   board_tool moves SECONDS
//     moves one slider every 100 ms, as an operator dragging it, for SECONDS;
//   board_tool answers MOVES
//     moves right band 1 MOVES times, one move every 100 ms (its words, then
//     function 100, as the library sends them), and prints the milliseconds
//     each move took to be answered, the longest, and the last move's word.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dsp/rudevoved.h"
#include "dspsim/engine/engine_taps.h"
#include "dspsim/filter/band_gains.h"
#include "dspsim/filter/filter_designer.h"
#include "dspsim/filter/gain_words.h"
#include "dspsim/protocol/board_socket.h"

namespace {

namespace board = dspsim::board;
using Clock = std::chrono::steady_clock;

void AppendU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}
void AppendU16(std::string& out, uint16_t v) {
  out += static_cast<char>(v);
  out += static_cast<char>(v >> 8);
}

int WriteTaps(const char* path, double rate, dspsim::PhaseMode mode) {
  dspsim::FilterDesigner designer(rate, dspsim::EngineTapCount(rate));
  const dspsim::GainBlock preset = dspsim::PresetGains();
  const auto left = designer.design(dspsim::ChannelGains(preset, dspsim::Channel::kLeft), mode);
  const auto right = designer.design(dspsim::ChannelGains(preset, dspsim::Channel::kRight), mode);
  const auto frames = static_cast<uint32_t>(left.size());
  std::string out = "RIFF";
  AppendU32(out, 36 + frames * 8);
  out += "WAVEfmt ";
  AppendU32(out, 16);
  AppendU16(out, 3);
  AppendU16(out, 2);
  AppendU32(out, static_cast<uint32_t>(rate));
  AppendU32(out, static_cast<uint32_t>(rate) * 8);
  AppendU16(out, 8);
  AppendU16(out, 32);
  out += "data";
  AppendU32(out, frames * 8);
  for (uint32_t i = 0; i < frames; ++i) {
    for (const double tap : {left[i], right[i]}) {
      const auto sample = static_cast<float>(tap);
      char raw[4];
      std::memcpy(raw, &sample, 4);
      out.append(raw, 4);
    }
  }
  std::ofstream file(path, std::ios::binary);
  file << out;
  std::printf("%u taps per channel\n", frames);
  return file ? 0 : 1;
}

std::unique_ptr<board::BoardConnection> connect() {
  auto connection = board::BoardConnection::open(board::BoardSocketPath());
  if (!connection || !connection->call(board::InitializeRequest(""))) {
    std::fprintf(stderr, "board_tool: no board at %s\n", board::BoardSocketPath().c_str());
    return nullptr;
  }
  return connection;
}

bool program(board::BoardConnection& connection, const dspsim::GainBlock& gains) {
  return connection.call(board::PutRequest({gains.begin(), gains.end()})) &&
         connection.call(board::TransmitRequest(VX_FUNC_PROGRAM, 128));
}

// Levels of the recording as it arrives: one RMS per 64 frames, stamped with
// the moment it was read.
class LevelReader {
 public:
  LevelReader() : thread_([levels = levels_] { Read(*levels); }) {}
  ~LevelReader() {
    levels_->done = true;
    // Blocked on stdin, the reader cannot be joined; it keeps its own share
    // of the levels, so it never reads into freed memory while the process
    // ends.
    thread_.detach();
  }

  // Waits up to a second for a level read after `since` that `reached`
  // accepts; the time from `since` to it, or a negative value.
  template <typename Reached>
  double MillisecondsUntil(Clock::time_point since, Reached reached) {
    const auto deadline = since + std::chrono::seconds(1);
    while (Clock::now() < deadline) {
      {
        const std::lock_guard lock(levels_->mutex);
        for (const auto& [time, rms] : levels_->read) {
          if (time > since && reached(rms)) {
            return std::chrono::duration<double, std::milli>(time - since).count();
          }
        }
        levels_->read.clear();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
  }

 private:
  struct Levels {
    std::mutex mutex;
    std::deque<std::pair<Clock::time_point, double>> read;
    std::atomic<bool> done{false};
  };

  static void Read(Levels& levels) {
    constexpr std::size_t kFrames = 64;
    std::vector<float> block(2 * kFrames);
    while (!levels.done) {
      if (std::fread(block.data(), sizeof(float), block.size(), stdin) != block.size()) return;
      double sum = 0;
      for (const float s : block) sum += static_cast<double>(s) * s;
      const std::lock_guard lock(levels.mutex);
      levels.read.emplace_back(Clock::now(), std::sqrt(sum / static_cast<double>(block.size())));
    }
  }

  std::shared_ptr<Levels> levels_ = std::make_shared<Levels>();
  std::thread thread_;
};

int Reaction(int rounds) {
  auto connection = connect();
  if (!connection) return 1;
  LevelReader levels;
  const auto unity = dspsim::FilledGains(dspsim::kUnityWord);
  const auto muted = dspsim::FilledGains(dspsim::kMuteWord);
  program(*connection, unity);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // The mean level of the noise at 0 dB, as the recording shows it.
  double sum = 0;
  int count = 0;
  levels.MillisecondsUntil(Clock::now(), [&](double rms) {
    sum += rms;
    ++count;
    return false;
  });
  const double loud = count > 0 ? sum / count : 0;
  if (loud <= 1e-6) {
    std::fprintf(stderr, "board_tool: the output is silent\n");
    return 1;
  }
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const bool mute = round % 2 == 0;
    connection->call(
        board::PutRequest({(mute ? muted : unity).begin(), (mute ? muted : unity).end()}));
    const auto sent = Clock::now();
    connection->call(board::TransmitRequest(VX_FUNC_PROGRAM, 128));
    const double ms = levels.MillisecondsUntil(
        sent, [&](double rms) { return mute ? rms < loud * 0.01 : rms > loud * 0.5; });
    std::printf("%s %.1f\n", mute ? "mute" : "unity", ms);
    times.push_back(ms < 0 ? 1e9 : ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::sort(times.begin(), times.end());
  // The 95th percentile by nearest rank: no more than one programming in
  // twenty takes longer.
  const std::size_t p95 = (95 * times.size() + 99) / 100 - 1;
  std::printf(
      "reaction median %.1f ms, 95th percentile %.1f ms, max %.1f ms over %zu programmings\n",
      times[times.size() / 2], times[p95], times.back(), times.size());
  return 0;
}

// Right band 1 swept between +12 dB and -12 dB a step each 100 ms.
int Moves(double seconds) {
  auto connection = connect();
  if (!connection) return 1;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  int db = 0, step = 1, moves = 0;
  auto next = Clock::now();
  while (Clock::now() < end) {
    auto gains = dspsim::FilledGains(dspsim::kUnityWord);
    gains[0] = dspsim::GainWordFromDb(db);
    if (!program(*connection, gains)) {
      std::fprintf(stderr, "board_tool: the board stopped answering\n");
      return 1;
    }
    ++moves;
    if (db == 12 || db == -12) step = -step;
    db += step;
    next += std::chrono::milliseconds(100);
    std::this_thread::sleep_until(next);
  }
  std::printf("%d moves\n", moves);
  return 0;
}

// Right band 1 from +1 dB up a dB each 100 ms; each move timed from its
// words sent to function 100 answered.
int Answers(int count) {
  auto connection = connect();
  if (!connection) return 1;
  std::vector<double> times;
  uint32_t last = 0;
  auto next = Clock::now();
  for (int move = 1; move <= count; ++move) {
    auto gains = dspsim::FilledGains(dspsim::kUnityWord);
    gains[0] = last = dspsim::GainWordFromDb(move);
    const auto sent = Clock::now();
    if (!program(*connection, gains)) {
      std::fprintf(stderr, "board_tool: move %d was not answered\n", move);
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    std::printf("move %d answered in %.2f ms\n", move, times.back());
    next += std::chrono::milliseconds(100);
    std::this_thread::sleep_until(next);
  }
  std::printf("longest answer %.2f ms over %d moves; last word %08X\n",
              *std::max_element(times.begin(), times.end()), count, last);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "taps" && argc == 5) {
    const bool minimum = std::strcmp(argv[4], "minimum") == 0;
    return WriteTaps(argv[2], std::atof(argv[3]),
                     minimum ? dspsim::PhaseMode::minimum : dspsim::PhaseMode::linear);
  }
  if (command == "program" && argc == 3) {
    auto connection = connect();
    if (!connection) return 1;
    const bool preset = std::strcmp(argv[2], "preset") == 0;
    if (preset) return connection->call(board::TransmitRequest(VX_FUNC_PRESET, 0)) ? 0 : 1;
    return program(*connection, dspsim::FilledGains(dspsim::kUnityWord)) ? 0 : 1;
  }
  if (command == "reaction" && argc == 3) return Reaction(std::atoi(argv[2]));
  if (command == "moves" && argc == 3) return Moves(std::atof(argv[2]));
  if (command == "answers" && argc == 3) return Answers(std::atoi(argv[2]));
  std::fputs(
      "usage: board_tool taps FILE RATE linear|minimum | program preset|unity |\n"
      "       reaction ROUNDS | moves SECONDS | answers MOVES\n",
      stderr);
  return 2;
}
