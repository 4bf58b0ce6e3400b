#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dspsim/filter/gain_words.h"
#include "dspsim/protocol/board_protocol.h"

namespace dspsim::board {

// What a board with a curve per output keeps for each output device.
struct DeviceSet {
  GainBlock gains = FilledGains(kUnityWord);
  bool bypass = false;
  Preamp preamp;
  bool operator==(const DeviceSet&) const = default;
};

// The sets of the output devices a board with a curve per output has played
// to, by node name. The set of the device playing now is not kept here: it
// is the set in use, which the board holds and changes; this keeps the name
// of that device and every other device's set, so that a change of the set
// in use is a change of the current device's set without a copy to keep in
// step. The decisions alone, no sound server: every path is a table test.
class DeviceSets {
 public:
  // A state file must stay small whatever the user plugs in over the years:
  // beyond this many devices the one played to longest ago is forgotten.
  static constexpr std::size_t kMaxDevices = 64;
  // A device's set is kept under its node name, whole up to this length;
  // a longer name is kept as its first bytes and a digest of the whole
  // (KeyOf), so that however long the names, every device keeps its own set
  // and the state file stays small.
  static constexpr std::size_t kMaxNameBytes = 1024;

  // What the set of the device of node name `name` is kept under: the name
  // itself when it is at most kMaxNameBytes long; else as many of its first
  // characters as leave room (Utf8Prefix), a zero byte (which no node name
  // holds, so no shorter name is taken for it) and the 16 hex digits of a
  // 64-bit FNV-1a digest of the whole name, at most kMaxNameBytes in all.
  // Not a cryptographic digest: whoever may name nodes in the user's sound
  // server has easier ways to change its sound.
  static std::string KeyOf(const std::string& name);

  struct Kept {
    std::string device;
    DeviceSet set;
    bool operator==(const Kept&) const = default;
  };

  // What moving to a device did with the set in use.
  enum class Move {
    none,        // the device is the current one (or no device to tell apart)
    own_set,     // the device's own set is in use now
    first_seen,  // a device never seen before: the set in use becomes its own
  };

  DeviceSets() = default;
  // The sets as a state file keeps them, by key (KeyOf): the device whose
  // set is in use (empty while none is known) and the others, the one played
  // to longest ago first. nullopt when no DeviceSets could hold them: others
  // without a current device, an empty, too long or repeated key, or too
  // many.
  static std::optional<DeviceSets> fromKept(std::string device, std::vector<Kept> others);

  // The board's sound now goes to the device of node name `name`, with
  // `in_use` the set playing until now: that set stays the leaving device's,
  // and `in_use` becomes the set of the device: its own when it was seen
  // before, else unchanged.
  Move moveTo(const std::string& name, DeviceSet& in_use);

  // The key of the device whose set is in use; empty while none is known.
  const std::string& device() const { return device_; }
  // Every other device's set by its key, the one played to longest ago first.
  const std::vector<Kept>& others() const { return others_; }

  bool operator==(const DeviceSets&) const = default;

 private:
  std::string device_;
  std::vector<Kept> others_;
};

}  // namespace dspsim::board
