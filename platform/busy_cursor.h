#pragma once

#include "platform/platform.h"

// Keeps the busy cursor up while a load runs, and takes it down however the
// load ends, also when a programming throws.
class BusyCursor {
 public:
  explicit BusyCursor(Platform& platform) : platform_(platform) { platform_.showBusy(true); }
  ~BusyCursor() { platform_.showBusy(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  Platform& platform_;
};
