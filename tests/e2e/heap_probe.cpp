// Preloaded into the program by the keyboard stress test: at each SIGUSR2 it
// writes the bytes the program has allocated and not yet freed to the file
// $ZV_HEAP_PROBE (whole, through a rename). That is the program's own memory,
// which a resident-size reading is not: the stacks and allocator caches of
// Qt's pooled worker threads, as many as the processors allow, come and go
// with the machine, not with what the program keeps.
#include <malloc.h>
#include <pthread.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

// Only in a build with AddressSanitizer; glibc's counters serve otherwise.
extern "C" [[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();

namespace {

std::size_t allocatedBytes() {
  if (__sanitizer_get_current_allocated_bytes != nullptr) {
    return __sanitizer_get_current_allocated_bytes();
  }
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void write(const std::string& path, std::size_t bytes) {
  const std::string partial = path + ".partial";
  FILE* file = std::fopen(partial.c_str(), "w");
  if (file == nullptr) return;
  std::fprintf(file, "%zu\n", bytes);
  if (std::fclose(file) == 0) std::rename(partial.c_str(), path.c_str());
}

// Each reading is taken on this thread of its own, between the program's
// allocations rather than inside one, as a signal handler would be.
void* answerReadings(void* path) {
  sigset_t usr2;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  for (int signal = 0;;) {
    if (sigwait(&usr2, &signal) == 0) write(*static_cast<std::string*>(path), allocatedBytes());
  }
  return nullptr;
}

// Runs in the main thread before the program's own code: SIGUSR2 is blocked
// there and so in every thread started later, and reaches only sigwait.
[[gnu::constructor]] void start() {
  const char* path = std::getenv("ZV_HEAP_PROBE");
  if (path == nullptr) return;
  sigset_t usr2;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &usr2, nullptr);
  pthread_t thread;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // Lives as long as the process: the reading thread never ends.
  static std::string* const kept = new std::string(path);
  pthread_create(&thread, &attributes, answerReadings, kept);
  pthread_attr_destroy(&attributes);
}

}  // namespace
