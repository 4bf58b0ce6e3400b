// Preloaded into the program by the sanitizer report test: with
// ZV_FAULT_AT_EXIT=leak or =undefined the process leaks a block or runs into
// undefined behaviour as it ends, after a run that is otherwise clean. The
// test then expects the fault tests' end check to fail.
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void* volatile lastBlock = nullptr;
volatile int largest = INT_MAX;

[[gnu::noinline]] void allocateAndForget() {
  lastBlock = std::malloc(4096);
  lastBlock = nullptr;
}

// Overwrites the stack below the caller, so no copy of the block's address
// stays where LeakSanitizer would find it.
[[gnu::noinline]] void scrubStack() {
  volatile char bytes[16384];
  for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = 0;
}

void leak() {
  allocateAndForget();
  scrubStack();
}

void overflow() { std::printf("%d\n", largest + 1); }

// Runs before LeakSanitizer's own check at exit, registered earlier.
[[gnu::constructor]] void arm() {
  const char* fault = std::getenv("ZV_FAULT_AT_EXIT");
  if (fault == nullptr) return;
  if (std::strcmp(fault, "leak") == 0) std::atexit(leak);
  if (std::strcmp(fault, "undefined") == 0) std::atexit(overflow);
}

}  // namespace
