/*
 * Swaps gain sets between the one in use, which the caller holds, and a list for the other
 * devices; both a restore and a move keep that list free of the current name and below kMaxDevices
 * entries.
 */
#include "dspsim/board/device_sets.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

namespace dspsim::board {
namespace {

bool Nameable(const std::string& device) {
  return !device.empty() && device.size() <= DeviceSets::kMaxNameBytes;
}

}  // namespace

std::optional<DeviceSets> DeviceSets::fromKept(std::string device, std::vector<Kept> others) {
  if (device.empty() ? !others.empty() : !Nameable(device)) return std::nullopt;
  if (others.size() >= kMaxDevices) return std::nullopt;
  // Starting from the current name makes a kept set for that same device count as a repeat.
  std::set<std::string> names{device};
  for (const Kept& kept : others) {
    if (!Nameable(kept.device) || !names.insert(kept.device).second) return std::nullopt;
  }
  DeviceSets sets;
  sets.device_ = std::move(device);
  sets.others_ = std::move(others);
  return sets;
}

DeviceSets::Move DeviceSets::moveTo(const std::string& device, DeviceSet& in_use) {
  if (!Nameable(device) || device == device_) return Move::none;
  const auto own = std::ranges::find(others_, device, &Kept::device);
  std::optional<DeviceSet> found;
  if (own != others_.end()) {
    // Copied before the erase, which invalidates own.
    found = own->set;
    others_.erase(own);
  }
  if (!device_.empty()) {
    others_.push_back({device_, in_use});
    // The current device and the others together stay within the bound.
    if (others_.size() >= kMaxDevices) {
      // With 64 others after the push, 64 - 64 + 1 = 1 goes from the front, leaving 63 beside the
      // current device.
      others_.erase(others_.begin(),
                    std::next(others_.begin(),
                              static_cast<std::ptrdiff_t>(others_.size() - kMaxDevices + 1)));
    }
  }
  device_ = device;
  if (!found) return Move::first_seen;
  in_use = *found;
  return Move::own_set;
}

}  // namespace dspsim::board
