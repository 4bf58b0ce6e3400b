#include "dspsim/board/board_service.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dsp/rudevoved.h"

namespace dspsim::board {
namespace {

void Stage(Dsp& dsp, const GainBlock& words) {
  std::array<int32_t, kGainWordCount> signed_words{};
  std::ranges::transform(words, signed_words.begin(),
                         [](uint32_t word) { return static_cast<int32_t>(word); });
  dsp.put(signed_words.data(), kGainWordCount);
}

// The DSP plays `gains` from now on, with `staged` staged for the next
// programming, through the DSP's own operations.
void program(Dsp& dsp, const GainBlock& gains, GainBlock staged) {
  Stage(dsp, gains);
  dsp.transmit(VX_FUNC_PROGRAM, 4 * kGainWordCount);
  Stage(dsp, staged);
}

}  // namespace

Reply BoardService::handle(const Request& request) {
  Reply reply;
  reply.operation = request.operation;
  switch (request.operation) {
    case Operation::kInitialize: {
      // Like a real board, it plays what it was last programmed with until
      // it is programmed again: a new session does not reset its gains.
      SavedState held = saved();
      held.session_open = true;
      held.path = request.path;
      restore(held);
      break;
    }
    case Operation::kClose:
      dsp_.close();
      break;
    case Operation::kVersion:
      reply.text = kBoardVersionText;
      break;
    case Operation::kTransmit:
      dsp_.transmit(request.code, request.argument);
      break;
    case Operation::kReceive:
      reply.size = dsp_.Receive(request.code);
      break;
    case Operation::kPut: {
      std::vector<int32_t> words(request.words.begin(), request.words.end());
      dsp_.put(words.data(), static_cast<int32_t>(words.size()));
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
    case Operation::kStatus:
    case Operation::kPathStatus:
    case Operation::kWatch:
      break;
    case Operation::kBypass:
      bypass_ =
          request.bypass == BypassChange::kToggle ? !bypass_ : request.bypass == BypassChange::kOn;
      matched_ = bypass_ && request.matched;
      break;
    case Operation::kPhase:
      phase_ = request.minimum_phase ? PhaseMode::minimum : PhaseMode::linear;
      break;
    case Operation::kSetGains: {
      GainBlock gains = dsp_.gains();
      for (const BandWord& band : request.bands) {
        if (band.index < gains.size()) gains[band.index] = band.word;
      }
      program(dsp_, gains, dsp_.staged());
      break;
    }
    case Operation::kPreamp:
      preamp_ = request.preamp;
      break;
  }
  if (VersionOf(request.operation) > 1) {
    reply.status.gains = dsp_.gains();
    reply.status.bypass = bypass_;
    reply.status.bypass_matched = bypassMatched();
    reply.status.minimum_phase = phase_ == PhaseMode::minimum;
    reply.status.preamp = preamp_;
    const GainBlock played = playedGains();
    const double now = PreampDb(playedPreamp(), {ChannelGains(played, Channel::kLeft),
                                                 ChannelGains(played, Channel::kRight)});
    reply.status.preamp_now_centi_db = static_cast<int32_t>(std::lround(100.0 * now));
    reply.path.bypass = bypass_;
    reply.path.minimum_phase = reply.status.minimum_phase;
  }
  return reply;
}

GainBlock BoardService::playedGains() const {
  return bypass_ ? FilledGains(kUnityWord) : dsp_.gains();
}

OutputPreamp BoardService::playedPreamp() const {
  if (bypassMatched()) return {OutputPreamp::Mode::matched, 0.0};
  if (bypass_) return {};
  switch (preamp_.mode) {
    case PreampMode::kOff:
      return {};
    case PreampMode::kFixed:
      return {OutputPreamp::Mode::fixed, preamp_.centi_db / 100.0};
    case PreampMode::kAuto:
      return {OutputPreamp::Mode::automatic, 0.0};
  }
  return {};
}

void BoardService::restore(const SavedState& state) {
  dsp_.initialize(state.path);
  program(dsp_, state.gains, state.staged);
  if (!state.session_open) dsp_.close();
  bypass_ = state.bypass;
  matched_ = false;
  preamp_ = state.preamp;
  devices_ = state.devices;
}

SavedState BoardService::saved() const {
  return {dsp_.sessionOpen(), dsp_.path(), dsp_.gains(), dsp_.staged(), bypass_, preamp_, devices_};
}

DeviceSets::Move BoardService::useOutput(const std::string& device, bool standing_in) {
  output_device_ = device;
  if (!per_device_) return DeviceSets::Move::none;
  DeviceSet set = SetInUse(saved());
  if (!standing_in) gone_set_.reset();
  if (standing_in && !gone_set_ && device != devices_.device()) gone_set_ = set;
  const DeviceSet in_use = set;
  const DeviceSets::Move move = devices_.moveTo(device, set);
  if (move == DeviceSets::Move::first_seen) {
    if (new_device_ == NewDevice::flat) {
      set = DeviceSet{};
      last_start_ = Start::flat;
    } else if (gone_set_) {
      set = *gone_set_;
      last_start_ = Start::curve_of_device_gone;
      gone_set_.reset();
    } else {
      last_start_ = Start::curve_in_use;
    }
  }
  // Programmed as a client would, but in the middle of whatever session is
  // open: its staged words and its reply block stay as they were.
  if (set != in_use) {
    program(dsp_, set.gains, dsp_.staged());
    bypass_ = set.bypass;
    // Another device's curve: the level matched was that of the curve before.
    matched_ = false;
    preamp_ = set.preamp;
  }
  return move;
}

DeviceSet SetInUse(const SavedState& state) {
  return {.gains = state.gains, .bypass = state.bypass, .preamp = state.preamp};
}

}  // namespace dspsim::board
