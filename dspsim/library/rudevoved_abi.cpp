// The C entry points of the library: each takes the lock, runs the DSP and
// appends its trace line.
//
// When a board service answers on its socket, every operation goes to it and
// its answers are returned; the DSP in this process follows along with the
// same operations, so that when the board goes away the library carries on
// in-process from the state it last knew, without a hang. It then looks for
// the board again at later calls and, when one answers, first programs it
// with everything the program has set, so the program keeps its board, and
// the sound its gains, across the board's restarts and stalls.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dsp/rudevoved.h"
#include "dspsim/filter/gain_words.h"
#include "dspsim/library/dsp_state.h"
#include "dspsim/library/length_prefixed.h"
#include "dspsim/library/trace_format.h"
#include "dspsim/library/trace_writer.h"
#include "dspsim/protocol/board_protocol.h"
#include "dspsim/protocol/board_socket.h"
#include "dspsim/protocol/utf8_prefix.h"

namespace {

namespace board = dspsim::board;

// Trace times count from the moment the library was loaded.
const auto kLoadTime = std::chrono::steady_clock::now();

constexpr char kInProcessVersionText[] = "RUDEVOVED software DSP 1.0.0 (in-process)";

std::mutex g_lock;

struct Library {
  dspsim::Dsp dsp;
  std::unique_ptr<board::BoardConnection> board;
  board::BoardRetry retry;
  // The data file path as the board is given it: made absolute against the
  // program's working folder at VX_Initialize, so the board reads the file
  // this process reads.
  std::string board_path;
  // The latest VX_DSPFuncRx, and whether the board holds its reply block
  // rather than `dsp`.
  int32_t receive_code = 0;
  bool reply_on_board = false;
  // The board's version text, kept until the next VX_DLLVer.
  std::array<char, board::kMaxVersionBytes + 1> board_version{};
};

// The library's state and the trace are never destroyed: a caller may still
// close the library from its own exit-time cleanup, after this library's
// statics would otherwise be gone.
Library& State() {
  static auto* const library = new Library();
  return *library;
}

dspsim::TraceWriter& Trace() {
  static auto* const writer = new dspsim::TraceWriter(dspsim::TracePathFromEnvironment());
  return *writer;
}

std::chrono::nanoseconds SinceLoad() { return std::chrono::steady_clock::now() - kLoadTime; }

// Lines are only built when someone reads them.
template <typename MakeLine>
void Record(MakeLine make_line) {
  dspsim::TraceWriter& trace = Trace();
  if (trace.enabled()) trace.write(make_line());
}

board::Request MakeRequest(board::Operation operation) {
  board::Request request;
  request.operation = operation;
  return request;
}

std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }

// `path` made absolute against the working folder; as it is when it is
// already absolute, empty, or would grow too long for the board to take.
std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).string();
  if (error || folder.empty()) return path;
  std::string absolute = folder.back() == '/' ? folder + path : folder + '/' + path;
  return absolute.size() <= board::kMaxPathBytes ? absolute : path;
}

// Puts a board just found into the program's state: the session and its data
// file, the gains, the staged words. The reply block stays in this process.
bool program(Library& library, board::BoardConnection& connection) {
  std::vector<uint32_t> gains(library.dsp.gains().begin(), library.dsp.gains().end());
  std::vector<uint32_t> staged(library.dsp.staged().begin(), library.dsp.staged().end());
  const board::Request requests[] = {
      board::InitializeRequest(library.board_path),
      board::PutRequest(std::move(gains)),
      board::TransmitRequest(VX_FUNC_PROGRAM, 4 * dspsim::kGainWordCount),
      board::PutRequest(std::move(staged)),
  };
  for (const board::Request& request : requests) {
    if (!connection.call(request)) return false;
  }
  return true;
}

// Looks for the board while a session is open, when the schedule says so.
void LookForBoard(Library& library) {
  if (library.board || !library.dsp.sessionOpen() || !library.retry.due(Now())) return;
  auto connection = board::BoardConnection::open(board::BoardSocketPath(), board::kProbeTimeout);
  if (!connection) {
    library.retry.absent(Now());
    return;
  }
  // A short question first: a board that takes connections but does not
  // answer costs little. Then the full time for each operation.
  if (!connection->call(board::VersionRequest())) {
    library.retry.unanswered(Now());
    return;
  }
  connection->setTimeout(board::kReplyTimeout);
  if (!program(library, *connection)) {
    library.retry.unanswered(Now());
    return;
  }
  library.retry.found();
  library.reply_on_board = false;
  library.board = std::move(connection);
}

// The board's reply to `request`; nullopt when there is no board, or when it
// failed to answer, which leaves the library in-process until it finds the
// board again.
std::optional<board::Reply> Forward(Library& library, const board::Request& request) {
  LookForBoard(library);
  if (!library.board) return std::nullopt;
  auto reply = library.board->call(request);
  if (!reply) {
    library.board.reset();
    library.retry.lost();
  }
  return reply;
}

}  // namespace

extern "C" {

int32_t RUDEVOVED_CALL VX_Initialize(const uint8_t* path) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  Library& library = State();
  std::string bytes = dspsim::ReadLengthPrefixed(path);
  Record([&] { return dspsim::TraceInitialize(time, bytes); });
  library.board_path = AbsolutePath(bytes);
  library.board = board::BoardConnection::open(board::BoardSocketPath());
  if (!library.board) {
    library.retry.absent(Now());
  } else if (library.board->call(board::InitializeRequest(library.board_path))) {
    library.retry.found();
  } else {
    library.board.reset();
    library.retry.unanswered(Now());
  }
  library.reply_on_board = false;
  library.dsp.initialize(std::move(bytes));
  return 0;
}

int32_t RUDEVOVED_CALL VX_Close(void) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  Library& library = State();
  // A board that is not there now is not looked for only to be closed.
  if (library.board) library.board->call(board::CloseRequest());
  library.board.reset();
  library.reply_on_board = false;
  library.dsp.close();
  Record([&] { return dspsim::TraceClose(time); });
  return 0;
}

const char* RUDEVOVED_CALL VX_DLLVer(void) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  Library& library = State();
  Record([&] { return dspsim::TraceDllVer(time); });
  const auto reply = Forward(library, MakeRequest(board::Operation::kVersion));
  if (!reply) return kInProcessVersionText;
  auto& text = library.board_version;
  const std::string_view kept = dspsim::Utf8Prefix(reply->text, text.size() - 1);
  std::memcpy(text.data(), kept.data(), kept.size());
  text[kept.size()] = '\0';
  return text.data();
}

int32_t RUDEVOVED_CALL VX_DSPFuncTx(int32_t code, int32_t argument) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  Library& library = State();
  auto request = MakeRequest(board::Operation::kTransmit);
  request.code = code;
  request.argument = argument;
  Forward(library, request);
  library.dsp.transmit(code, argument);
  Record([&] { return dspsim::TraceTx(time, code, argument); });
  return 0;
}

int32_t RUDEVOVED_CALL VX_DSPFuncRx(int32_t code) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  Library& library = State();
  auto request = MakeRequest(board::Operation::kReceive);
  request.code = code;
  const auto reply = Forward(library, request);
  library.receive_code = code;
  library.reply_on_board = reply.has_value();
  const int32_t reply_size = reply ? reply->size : library.dsp.Receive(code);
  Record([&] { return dspsim::TraceRx(time, code, reply_size); });
  return reply_size;
}

int32_t RUDEVOVED_CALL VX_PutIntArray(const int32_t* words, int32_t count) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  Library& library = State();
  auto request = MakeRequest(board::Operation::kPut);
  if (words != nullptr && count > 0) {
    const auto staged = std::min(count, dspsim::kGainWordCount);
    request.words.assign(words, words + staged);
  }
  Forward(library, request);
  library.dsp.put(words, count);
  Record([&] { return dspsim::TracePut(time, words, count); });
  return 0;
}

int32_t RUDEVOVED_CALL VX_GetIntArray(int32_t* words, int32_t count) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  Library& library = State();
  // The reply block is where the latest VX_DSPFuncRx made it.
  std::optional<board::Reply> reply;
  if (library.reply_on_board) {
    auto request = MakeRequest(board::Operation::kGet);
    request.count = count;
    reply = Forward(library, request);
  }
  if (reply && words != nullptr && count > 0) {
    const auto wanted = static_cast<std::size_t>(count);
    const std::size_t copied = std::min(wanted, reply->words.size());
    for (std::size_t i = 0; i < copied; ++i) words[i] = static_cast<int32_t>(reply->words[i]);
    std::fill(words + copied, words + wanted, 0);
  } else if (!reply) {
    // The board took the reply block with it: make it again here, from the
    // same state, before reading it.
    if (library.reply_on_board) library.dsp.Receive(library.receive_code);
    library.reply_on_board = false;
    library.dsp.get(words, count);
  }
  Record([&] { return dspsim::TraceGet(time, words, count); });
  return 0;
}

}  // extern "C"
