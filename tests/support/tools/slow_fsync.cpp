// Preloaded into the board (LD_PRELOAD) to stand for a slow or a stuck disk:
//
//   ZV_FSYNC_DELAY_MS=N   each fsync and fdatasync takes N ms longer
//   ZV_FSYNC_GATE=FILE    each fsync and fdatasync waits while FILE exists,
//                         and makes FILE.held once it waits, so that a test
//                         knows a flush is under way
//
// The board's slow-disk benchmark uses the first, its process test the second.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

void Sleep(long milliseconds) {
  timespec rest{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&rest, &rest) != 0) {
  }
}

void Slow() {
  if (const char* delay = std::getenv("ZV_FSYNC_DELAY_MS")) Sleep(std::atol(delay));
  const char* gate = std::getenv("ZV_FSYNC_GATE");
  if (gate == nullptr || access(gate, F_OK) != 0) return;
  const int held =
      open((std::string(gate) + ".held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (held >= 0) close(held);
  while (access(gate, F_OK) == 0) Sleep(1);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  Slow();
  static const auto next = Next<int (*)(int)>("fsync");
  return next(fd);
}

extern "C" int fdatasync(int fd) {
  Slow();
  static const auto next = Next<int (*)(int)>("fdatasync");
  return next(fd);
}
