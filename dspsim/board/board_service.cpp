#include "dspsim/board/board_service.h"

#include <algorithm>
#include <cstddef>

#include "dsp/rudevoved.h"

namespace dspsim::board {
namespace {

void Stage(Dsp& dsp, const GainBlock& words) {
  std::array<int32_t, kGainWordCount> signed_words{};
  std::ranges::transform(words, signed_words.begin(),
                         [](uint32_t word) { return static_cast<int32_t>(word); });
  dsp.Put(signed_words.data(), kGainWordCount);
}

}  // namespace

Reply BoardService::Handle(const Request& request) {
  Reply reply;
  reply.operation = request.operation;
  switch (request.operation) {
    case Operation::kInitialize: {
      // Like a real board, it plays what it was last programmed with until
      // it is programmed again: a new session does not reset its gains.
      const SavedState held = Saved();
      Restore({true, request.path, held.gains, held.staged});
      break;
    }
    case Operation::kClose:
      dsp_.Close();
      break;
    case Operation::kVersion:
      reply.text = kBoardVersionText;
      break;
    case Operation::kTransmit:
      dsp_.Transmit(request.code, request.argument);
      break;
    case Operation::kReceive:
      reply.size = dsp_.Receive(request.code);
      break;
    case Operation::kPut: {
      std::vector<int32_t> words(request.words.begin(), request.words.end());
      dsp_.Put(words.data(), static_cast<int32_t>(words.size()));
      break;
    }
    case Operation::kGet: {
      // Only the reply block travels; the library pads the caller's buffer
      // with zeros past it, as the DSP itself does.
      const std::size_t wanted = request.count > 0 ? static_cast<std::size_t>(request.count) : 0;
      const std::size_t sent = std::min({wanted, dsp_.reply().size(), kMaxGetWords});
      reply.words.assign(dsp_.reply().begin(),
                         dsp_.reply().begin() + static_cast<std::ptrdiff_t>(sent));
      break;
    }
  }
  return reply;
}

void BoardService::Restore(const SavedState& state) {
  dsp_.Initialize(state.path);
  Stage(dsp_, state.gains);
  dsp_.Transmit(VX_FUNC_PROGRAM, 4 * kGainWordCount);
  Stage(dsp_, state.staged);
  if (!state.session_open) dsp_.Close();
}

SavedState BoardService::Saved() const {
  return {dsp_.session_open(), dsp_.path(), dsp_.gains(), dsp_.staged()};
}

}  // namespace dspsim::board
