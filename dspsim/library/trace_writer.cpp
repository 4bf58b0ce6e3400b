#include "dspsim/library/trace_writer.h"

#include <cstdlib>
#include <utility>

namespace dspsim {

TraceWriter::TraceWriter(std::string path) : path_(std::move(path)) {}

TraceWriter::~TraceWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void TraceWriter::write(std::string_view line) {
  if (!enabled() || open_failed_) return;
  if (file_ == nullptr) {
    // A trace file that cannot be opened must not disturb the DSP: tracing
    // just stops, and is not retried on every call.
    file_ = std::fopen(path_.c_str(), "ab");
    if (file_ == nullptr) {
      open_failed_ = true;
      return;
    }
  }
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

std::string TracePathFromEnvironment() {
  const char* path = std::getenv("RUDEVOVED_TRACE");
  return path == nullptr ? std::string() : std::string(path);
}

}  // namespace dspsim
