#include "dspsim/board/pipewire/pipewire_log.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

namespace {

using dspsim::PipeWireLog;

void Log(PipeWireLog& log, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  log.logv(nullptr, format, arguments);
  va_end(arguments);
}

// What PipeWire says on the data thread is counted, not said there (saying
// locks and allocates); the count comes with the next message said
// elsewhere.
TEST(PipeWireLogTest, TheDataThreadsMessagesAreCountedAndSaidLater) {
  std::vector<std::string> lines;
  const PipeWireLog::Say say = [&lines](const std::string& line) { lines.push_back(line); };
  PipeWireLog log(say);
  EXPECT_EQ(pw_log_get()->iface.cb.data, &log) << "installed as PipeWire's logger";
  std::thread data([&log] {
    PipeWireLog::markDataThread();
    Log(log, "xrun %d", 1);
    Log(log, "xrun %d", 2);
  });
  data.join();
  EXPECT_TRUE(lines.empty());
  Log(log, "%s gone", "node 42");
  Log(log, "and again");
  EXPECT_EQ(lines, (std::vector<std::string>{"PipeWire: 2 messages of the audio thread not logged",
                                             "PipeWire: node 42 gone", "PipeWire: and again"}));
}

}  // namespace
