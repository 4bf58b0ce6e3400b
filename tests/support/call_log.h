#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// One timeline shared by the fake DSP library and the fake platform: every
// call is written down with the virtual time at which it happened.
struct CallLog {
  struct Entry {
    double atMilliseconds;
    std::string call;
    bool operator==(const Entry&) const = default;
  };

  double now = 0;
  std::vector<Entry> entries;

  void add(std::string call) { entries.push_back({now, std::move(call)}); }
  std::vector<std::string> calls() const {
    std::vector<std::string> result;
    for (const Entry& entry : entries) result.push_back(entry.call);
    return result;
  }
  int count(std::string_view call) const {
    return static_cast<int>(std::count_if(
        entries.begin(), entries.end(), [call](const Entry& entry) { return entry.call == call; }));
  }
  void clear() { entries.clear(); }
};
