#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// Lines of the call trace: tab-separated fields, the first the time since the
// library was loaded in milliseconds, the second the operation's name.
namespace dspsim {

// Word lists longer than this are cut in the trace (the count field still
// shows the full count): a runaway count must not make a giant line.
inline constexpr int32_t kTraceWordCap = 10000;

// Milliseconds with three decimals ("100.512"); negative times read as 0.
std::string FormatMillis(std::chrono::nanoseconds since_load);
// Printable ASCII kept; backslash, controls and bytes above 126 as \xHH.
std::string EscapeBytes(std::string_view bytes);
// Up to kTraceWordCap words as 8 uppercase hex digits separated by spaces;
// empty for a null pointer or a count of 0 or less.
std::string FormatWords(const int32_t* words, int32_t count);

std::string TraceInitialize(std::chrono::nanoseconds time, std::string_view path);
std::string TraceClose(std::chrono::nanoseconds time);
std::string TraceDllVer(std::chrono::nanoseconds time);
std::string TraceTx(std::chrono::nanoseconds time, int32_t code, int32_t argument);
std::string TraceRx(std::chrono::nanoseconds time, int32_t code, int32_t reply_size);
std::string TracePut(std::chrono::nanoseconds time, const int32_t* words, int32_t count);
std::string TraceGet(std::chrono::nanoseconds time, const int32_t* words, int32_t count);

}  // namespace dspsim
