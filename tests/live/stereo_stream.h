#pragma once

// The one stream each of the live tests' small PipeWire clients makes:
// stereo, 32-bit float, on a main loop, connected at once.
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <array>
#include <cstdint>

// Stream events that only process buffers.
inline pw_stream_events ProcessOnly(void (*process)(void*)) {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.process = process;
  return events;
}

// A stream named `name` with `props` (taken over), `events` (kept by the
// caller for the stream's life) called with `data`, connected in
// `direction` with `flags`; at `rate` Hz, or any rate when 0.
inline pw_stream* ConnectStereoStream(pw_main_loop* loop, const char* name, pw_properties* props,
                                      const pw_stream_events* events, void* data,
                                      pw_direction direction, pw_stream_flags flags,
                                      uint32_t rate = 0) {
  pw_stream* stream = pw_stream_new_simple(pw_main_loop_get_loop(loop), name, props, events, data);
  spa_audio_info_raw info{};
  info.format = SPA_AUDIO_FORMAT_F32;
  info.channels = 2;
  info.rate = rate;
  info.position[0] = SPA_AUDIO_CHANNEL_FL;
  info.position[1] = SPA_AUDIO_CHANNEL_FR;
  std::array<uint8_t, 1024> pod{};
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(pod.data(), static_cast<uint32_t>(pod.size()));
  const spa_pod* params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
  pw_stream_connect(stream, direction, PW_ID_ANY, flags, params, 1);
  return stream;
}
