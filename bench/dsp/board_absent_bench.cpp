// What a library call costs while no board answers, the program going on
// in-process: the calls that look for the board again (at most one a
// second) and all the others.
//
//   board_absent_bench [SECONDS] [LOOKS]   (defaults 5 and 10, for each case)
//
// Two ways of being away: no socket at all (no board was ever started), and
// the socket file a killed board leaves behind, where connecting is refused.
// First calls are made back to back for SECONDS, "Read" (VX_DLLVer) and
// "Put" (VX_PutIntArray with 32 words) in turn: their median and 99.9th
// percentile. Then LOOKS times a call is made 1.1 s after the last, so that
// it looks for the board, and 0.2 s later one that does not: the wall time
// and processor time of each, median and slowest. (The slowest of the back-to-back calls is
// whatever the machine took away from the process, not the library's.)
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dsp/rudevoved.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A socket file with nothing behind it, as a killed board leaves it.
bool LeaveStaleSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// Processor time of the calling thread.
std::chrono::nanoseconds ThreadTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

double Microseconds(std::chrono::nanoseconds time) {
  return std::chrono::duration<double, std::micro>(time).count();
}

// Wall and processor times of single calls.
class Timings {
 public:
  template <typename Call>
  void Time(Call call) {
    const auto start = Clock::now();
    const auto start_processor = ThreadTime();
    call();
    processor_.push_back(ThreadTime() - start_processor);
    wall_.push_back(Clock::now() - start);
  }
  // "median W us (processor P us), slowest W us (processor P us)"
  std::string Summary() {
    std::ranges::sort(wall_);
    std::ranges::sort(processor_);
    char text[160];
    std::snprintf(text, sizeof text,
                  "median %.1f us (processor %.1f us), slowest %.1f us (processor %.1f us)",
                  Microseconds(wall_[wall_.size() / 2]),
                  Microseconds(processor_[processor_.size() / 2]), Microseconds(wall_.back()),
                  Microseconds(processor_.back()));
    return text;
  }

 private:
  std::vector<std::chrono::nanoseconds> wall_;
  std::vector<std::chrono::nanoseconds> processor_;
};

void Measure(const char* name, const std::string& socket, double seconds, int looks) {
  ::setenv("RUDEVOVED_SOCKET", socket.c_str(), 1);
  const uint8_t data_file[] = {5, 'n', 'o', 'n', 'e', '!'};
  VX_Initialize(data_file);
  std::array<int32_t, 32> words{};
  words.fill(0x3F800000);
  uint64_t calls = 0;
  const auto call = [&] {
    if (calls++ % 2 == 0) {
      VX_DLLVer();
    } else {
      VX_PutIntArray(words.data(), 32);
    }
  };

  // Back to back: 1 us buckets up to 10 ms, longer ones in the last.
  constexpr std::size_t kBuckets = 10000;
  std::vector<uint64_t> histogram(kBuckets + 1, 0);
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  for (Clock::time_point now = Clock::now(); now < end;) {
    const auto start = now;
    call();
    now = Clock::now();
    const auto us = static_cast<std::size_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now - start).count());
    ++histogram[std::min(us, kBuckets)];
  }
  const uint64_t counted = calls;
  const auto percentile = [&](double share) {
    const auto wanted = static_cast<uint64_t>(share * static_cast<double>(counted));
    uint64_t seen = 0;
    for (std::size_t us = 0; us <= kBuckets; ++us) {
      seen += histogram[us];
      if (seen > wanted) return us + 1;
    }
    return kBuckets;
  };

  // Calls that look for the board, each followed 0.2 s later by one that
  // does not: after a rest, the process meets cold caches either way.
  Timings looking;
  Timings resting;
  for (int i = 0; i < looks; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    looking.Time(call);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    resting.Time(call);
  }
  VX_Close();
  std::printf("%-13s %9llu calls back to back in %.0f s: median < %zu us, 99.9%% < %zu us\n", name,
              static_cast<unsigned long long>(counted), seconds, percentile(0.5),
              percentile(0.999));
  std::printf("%-13s %9d calls that look for the board: %s\n", "", looks,
              looking.Summary().c_str());
  std::printf("%-13s %9d calls 0.2 s after those:       %s\n", "", looks,
              resting.Summary().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const int looks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const fs::path folder =
      fs::temp_directory_path() / ("board-absent-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // Nothing here ever answers: the case of a board never started.
  Measure("no socket", (folder / "dsp.socket").string(), seconds, looks);
  const std::string stale = (folder / "stale.socket").string();
  if (!LeaveStaleSocket(stale)) {
    std::perror("stale socket");
    return 1;
  }
  Measure("stale socket", stale, seconds, looks);
  fs::remove_all(folder);
  return 0;
}
