// latency_probe TARGET SECONDS: plays silence into the node TARGET for
// SECONDS and prints what the stream learns of the way to the device, as a
// player that keeps pictures in step with its sound would read it:
// "delay FRAMES quantum FRAMES" (pw_time.delay in frames of the graph's
// rate, and the largest block asked for).
#include <pipewire/pipewire.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/live/stereo_stream.h"

namespace {

struct Probe {
  pw_main_loop* loop = nullptr;
  pw_stream* stream = nullptr;
  int64_t delay = -1;
  uint64_t quantum = 0;
};

void OnProcess(void* data) {
  auto* probe = static_cast<Probe*>(data);
  pw_buffer* buffer = pw_stream_dequeue_buffer(probe->stream);
  if (buffer == nullptr) return;
  spa_data& d = buffer->buffer->datas[0];
  uint32_t frames = d.maxsize / (2 * sizeof(float));
  if (buffer->requested) frames = std::min<uint64_t>(frames, buffer->requested);
  if (d.data) std::memset(d.data, 0, frames * 2 * sizeof(float));
  d.chunk->offset = 0;
  d.chunk->stride = 2 * sizeof(float);
  d.chunk->size = frames * 2 * sizeof(float);
  probe->quantum = std::max<uint64_t>(probe->quantum, frames);
  pw_time time{};
  if (pw_stream_get_time_n(probe->stream, &time, sizeof time) == 0 && time.rate.denom != 0) {
    probe->delay = time.delay * 48000 * time.rate.num / time.rate.denom;
  }
  pw_stream_queue_buffer(probe->stream, buffer);
}

void OnTimeout(void* data, uint64_t) { pw_main_loop_quit(static_cast<Probe*>(data)->loop); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: latency_probe TARGET SECONDS\n", stderr);
    return 2;
  }
  pw_init(&argc, &argv);
  Probe probe;
  probe.loop = pw_main_loop_new(nullptr);
  static const pw_stream_events kEvents = ProcessOnly(OnProcess);
  probe.stream = ConnectStereoStream(
      probe.loop, "latency_probe",
      pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                        PW_KEY_TARGET_OBJECT, argv[1], PW_KEY_NODE_RATE, "1/48000", nullptr),
      &kEvents, &probe, PW_DIRECTION_OUTPUT,
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                   PW_STREAM_FLAG_RT_PROCESS),
      48000);
  spa_source* timer = pw_loop_add_timer(pw_main_loop_get_loop(probe.loop), OnTimeout, &probe);
  timespec after{std::atoi(argv[2]), 0}, never{0, 0};
  pw_loop_update_timer(pw_main_loop_get_loop(probe.loop), timer, &after, &never, false);
  pw_main_loop_run(probe.loop);
  pw_stream_destroy(probe.stream);
  pw_main_loop_destroy(probe.loop);
  pw_deinit();
  if (probe.delay < 0) {
    std::fputs("latency_probe: the stream never ran\n", stderr);
    return 1;
  }
  std::printf("delay %lld quantum %llu\n", static_cast<long long>(probe.delay),
              static_cast<unsigned long long>(probe.quantum));
  return 0;
}
