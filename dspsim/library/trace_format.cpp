/*
 * Builds the text of the call trace, one line per call. Each Trace function turns its arguments
 * into fields and hands them to Line, which adds the time and operation name in front and the line
 * feed at the end. Only text is made here; nothing is written out.
 */
#include "dspsim/library/trace_format.h"

#include <algorithm>
#include <initializer_list>

namespace dspsim {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The fields are views, often of temporary strings in the caller. Those live until the end of the
// caller's full expression, so they must be copied into the line before returning.
std::string Line(std::chrono::nanoseconds time, std::string_view operation,
                 std::initializer_list<std::string_view> fields) {
  std::string line = FormatMillis(time);
  line += '\t';
  line += operation;
  for (std::string_view field : fields) {
    line += '\t';
    line += field;
  }
  line += '\n';
  return line;
}

}  // namespace

std::string FormatMillis(std::chrono::nanoseconds since_load) {
  // Whole microseconds, with the rest cut off; clamping at 0 also keeps a minus sign out of the
  // remainder below.
  const auto micros = std::max<int64_t>(
      0, std::chrono::duration_cast<std::chrono::microseconds>(since_load).count());
  std::string fraction = std::to_string(micros % 1000);
  // Pads to three digits, so 5007 microseconds read 5.007 and not 5.7.
  fraction.insert(0, 3 - fraction.size(), '0');
  return std::to_string(micros / 1000) + "." + fraction;
}

std::string EscapeBytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Escaping tabs and line feeds keeps a path within its one field; escaping the backslash keeps
    // a literal \x distinct from an escape. A tab becomes \x09.
    if (byte >= 32 && byte <= 126 && byte != '\\') {
      text += c;
    } else {
      text += "\\x";
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 0xF];
    }
  }
  return text;
}

std::string FormatWords(const int32_t* words, int32_t count) {
  if (words == nullptr || count <= 0) return {};
  const int32_t shown = std::min(count, kTraceWordCap);
  std::string text;
  // Eight digits and a separator for each word.
  text.reserve(static_cast<std::size_t>(shown) * 9);
  for (int32_t i = 0; i < shown; ++i) {
    if (i > 0) text += ' ';
    const auto word = static_cast<uint32_t>(words[i]);
    // Goes from the highest four bits down, so leading zeros stay: 10 gives 0000000A.
    for (int shift = 28; shift >= 0; shift -= 4) text += kHexDigits[(word >> shift) & 0xF];
  }
  return text;
}

std::string TraceInitialize(std::chrono::nanoseconds time, std::string_view path) {
  return Line(time, "VX_Initialize", {EscapeBytes(path)});
}

std::string TraceClose(std::chrono::nanoseconds time) { return Line(time, "VX_Close", {}); }

std::string TraceDllVer(std::chrono::nanoseconds time) { return Line(time, "VX_DLLVer", {}); }

std::string TraceTx(std::chrono::nanoseconds time, int32_t code, int32_t argument) {
  return Line(time, "VX_DSPFuncTx", {std::to_string(code), std::to_string(argument)});
}

std::string TraceRx(std::chrono::nanoseconds time, int32_t code, int32_t reply_size) {
  return Line(time, "VX_DSPFuncRx", {std::to_string(code), std::to_string(reply_size)});
}

std::string TracePut(std::chrono::nanoseconds time, const int32_t* words, int32_t count) {
  return Line(time, "VX_PutIntArray", {std::to_string(count), FormatWords(words, count)});
}

std::string TraceGet(std::chrono::nanoseconds time, const int32_t* words, int32_t count) {
  return Line(time, "VX_GetIntArray", {std::to_string(count), FormatWords(words, count)});
}

}  // namespace dspsim
