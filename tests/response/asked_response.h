#pragma once

#include <initializer_list>

#include "response/frequency_response.h"

// A response at 24000 Hz, nothing measured, every slider at 0 dB but the
// bands given as {channel, band, position}.
struct AskedBand {
  band::Channel channel;
  int band;
  int position;
};

inline response::FrequencyResponse askedResponse(std::initializer_list<AskedBand> bands) {
  response::FrequencyResponse r;
  r.samplingRate = 24000;
  r.asked.fill(0);
  for (const AskedBand& b : bands) r.asked[band::wordIndex(b.channel, b.band)] = b.position;
  return r;
}
