// Times a program's start-up from outside. Takes the monotonic clock, starts
// the program and watches a file that the program appends to (the DSP
// library's trace, the baseline's marks) until a line holding PATTERN shows;
// then lets the program run on for LINGER_MS, so that its window is shown
// and painted, and ends it with SIGTERM, as a desktop session would.
//
//   startup_probe FILE PATTERN LINGER_MS PROGRAM [ARGUMENTS...]
//
// Prints "startup_ms <ms from exec to the line>", "line <the line>",
// "cpu_ms <processor time of the program's main thread until then>",
// "exec_at_ms <the monotonic clock at exec, in ms>", for marks the program
// stamps itself, and "exit <the program's status>". Fails when the program ends, or 30 s pass,
// before the line shows. Linux only: the file is watched with inotify, so the
// probe sleeps until the program writes and takes no processor from it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr double kGiveUpMilliseconds = 30000;
constexpr double kEndWaitMilliseconds = 10000;

double nowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The lines appended to one file, as they arrive.
class FileLines {
 public:
  // Empties the file and starts watching it.
  bool open(const char* path) {
    const int created = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (created < 0) return false;
    ::close(created);
    notify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    file_ = ::open(path, O_RDONLY | O_CLOEXEC);
    return notify_ >= 0 && file_ >= 0 && inotify_add_watch(notify_, path, IN_MODIFY) >= 0;
  }

  // The first complete line holding `pattern` among those appended since the
  // last call, once it is there.
  std::optional<std::string> find(const std::string& pattern) {
    char buffer[65536];
    ssize_t count = 0;
    while ((count = ::read(file_, buffer, sizeof buffer)) > 0)
      pending_.append(buffer, static_cast<size_t>(count));
    size_t end = 0;
    while ((end = pending_.find('\n')) != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (line.find(pattern) != std::string::npos) return line;
    }
    return std::nullopt;
  }

  // Sleeps until the file changes or `milliseconds` pass.
  void wait(int milliseconds) const {
    pollfd watched{notify_, POLLIN, 0};
    if (poll(&watched, 1, milliseconds) > 0) {
      char events[4096];
      while (::read(notify_, events, sizeof events) > 0) {
      }
    }
  }

 private:
  int notify_ = -1;
  int file_ = -1;
  std::string pending_;
};

// Milliseconds the main thread of `program` has run, from the scheduler's
// own account; -1 when it cannot be read.
double mainThreadCpuMilliseconds(pid_t program) {
  const std::string path = "/proc/" + std::to_string(program) + "/schedstat";
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return -1;
  unsigned long long nanoseconds = 0;
  const bool read = std::fscanf(file, "%llu", &nanoseconds) == 1;
  std::fclose(file);
  return read ? static_cast<double>(nanoseconds) / 1e6 : -1;
}

bool ended(pid_t program, int& status) { return waitpid(program, &status, WNOHANG) == program; }

// Ends the program with SIGTERM, SIGKILL when it does not end in time.
int endProgram(pid_t program) {
  int status = 0;
  if (ended(program, status)) return status;
  kill(program, SIGTERM);
  const double giveUp = nowMilliseconds() + kEndWaitMilliseconds;
  while (!ended(program, status)) {
    if (nowMilliseconds() > giveUp) {
      kill(program, SIGKILL);
      waitpid(program, &status, 0);
      break;
    }
    usleep(10000);
  }
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s FILE PATTERN LINGER_MS PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  const std::string pattern = argv[2];
  const int lingerMilliseconds = std::atoi(argv[3]);
  FileLines lines;
  if (!lines.open(argv[1])) {
    std::perror(argv[1]);
    return 2;
  }

  const double start = nowMilliseconds();
  const pid_t program = fork();
  if (program < 0) {
    std::perror("fork");
    return 2;
  }
  if (program == 0) {
    execvp(argv[4], argv + 4);
    std::perror(argv[4]);
    _exit(127);
  }

  std::optional<std::string> line;
  int status = 0;
  while (!(line = lines.find(pattern))) {
    if (ended(program, status)) {
      std::fprintf(stderr, "%s ended before \"%s\" showed\n", argv[4], argv[2]);
      return 1;
    }
    if (nowMilliseconds() - start > kGiveUpMilliseconds) {
      std::fprintf(stderr, "\"%s\" did not show within 30 s\n", argv[2]);
      endProgram(program);
      return 1;
    }
    // Wakes at once when the program writes; the timeout only lets the
    // probe notice a program that ended without writing.
    lines.wait(50);
  }
  const double seen = nowMilliseconds();
  const double cpu = mainThreadCpuMilliseconds(program);

  usleep(static_cast<useconds_t>(lingerMilliseconds) * 1000);
  status = endProgram(program);
  std::printf("startup_ms %.3f\nline %s\ncpu_ms %.3f\nexec_at_ms %.3f\nexit %d\n", seen - start,
              line->c_str(), cpu, start,
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}
