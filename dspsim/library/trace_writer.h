#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace dspsim {

// Appends trace lines to one file, each flushed at once so that a reader (or
// a crash) sees every call made so far. An empty path traces nothing. The
// file is opened on the first line, in append mode, and stays open.
class TraceWriter {
 public:
  explicit TraceWriter(std::string path);
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  bool enabled() const { return !path_.empty(); }
  void write(std::string_view line);

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  bool open_failed_ = false;
};

// The trace file named by RUDEVOVED_TRACE, or empty.
std::string TracePathFromEnvironment();

}  // namespace dspsim
