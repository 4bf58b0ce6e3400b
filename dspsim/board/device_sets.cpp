/*
 * Tracks the current device by key and the other devices' sets in a list ordered by when each was
 * left. A move takes the new device's set out of that list, appends the leaving one's and trims
 * the front. Names pass through KeyOf first, so moveTo compares keys with keys.
 */
#include "dspsim/board/device_sets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <set>
#include <utility>

#include "dspsim/protocol/utf8_prefix.h"

namespace dspsim::board {
namespace {

bool Nameable(const std::string& device) {
  return !device.empty() && device.size() <= DeviceSets::kMaxNameBytes;
}

std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t digest = 0xCBF29CE484222325u;
  for (const char c : bytes) {
    // Where char is signed, a byte above 0x7F would without the cast be sign-extended and flip the
    // digest's upper bits too.
    digest ^= static_cast<unsigned char>(c);
    digest *= 0x100000001B3u;
  }
  return digest;
}

}  // namespace

std::string DeviceSets::KeyOf(const std::string& name) {
  if (name.size() <= kMaxNameBytes) return name;
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llX", static_cast<unsigned long long>(Fnv1a(name)));
  // 17 is the zero byte plus the 16 hex digits, which leaves 1007 bytes for the name.
  std::string key(Utf8Prefix(name, kMaxNameBytes - 17));
  key += '\0';
  key += digest;
  return key;
}

std::optional<DeviceSets> DeviceSets::fromKept(std::string device, std::vector<Kept> others) {
  if (device.empty() ? !others.empty() : !Nameable(device)) return std::nullopt;
  if (others.size() >= kMaxDevices) return std::nullopt;
  // Starting from the current device refuses it among the others as well.
  std::set<std::string> names{device};
  for (const Kept& kept : others) {
    if (!Nameable(kept.device) || !names.insert(kept.device).second) return std::nullopt;
  }
  DeviceSets sets;
  sets.device_ = std::move(device);
  sets.others_ = std::move(others);
  return sets;
}

DeviceSets::Move DeviceSets::moveTo(const std::string& name, DeviceSet& in_use) {
  const std::string device = KeyOf(name);
  if (device.empty() || device == device_) return Move::none;
  const auto own = std::ranges::find(others_, device, &Kept::device);
  std::optional<DeviceSet> found;
  if (own != others_.end()) {
    found = own->set;
    others_.erase(own);
  }
  if (!device_.empty()) {
    others_.push_back({device_, in_use});
    // The current device and the others together stay within the bound.
    if (others_.size() >= kMaxDevices) {
      // With 64 others, 64 - 64 + 1 = 1 goes from the front, leaving 63 beside the current device.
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
