// latency_output NAME FRAMES: an output device that is late, as a Bluetooth
// headset or a network speaker is: a sink named NAME that takes whatever is
// played into it and declares to the graph, on its input ports, that its
// sound is heard FRAMES frames after it arrives. Each line read from
// standard input declares a new number of frames; the end of the input ends
// the program.
#include <pipewire/pipewire.h>
#include <spa/param/latency-utils.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/live/stereo_stream.h"

namespace {

struct Output {
  pw_main_loop* loop = nullptr;
  pw_stream* stream = nullptr;
  std::string line;
};

void Declare(pw_stream* stream, uint32_t frames) {
  spa_latency_info info = SPA_LATENCY_INFO(SPA_DIRECTION_INPUT);
  info.min_rate = info.max_rate = frames;
  std::array<uint8_t, 256> pod{};
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(pod.data(), static_cast<uint32_t>(pod.size()));
  const spa_pod* latency = spa_latency_build(&builder, SPA_PARAM_Latency, &info);
  pw_stream_update_params(stream, &latency, 1);
}

// The sound goes nowhere; the buffers go back so that the graph runs on.
void OnProcess(void* data) {
  auto* output = static_cast<Output*>(data);
  if (pw_buffer* buffer = pw_stream_dequeue_buffer(output->stream)) {
    pw_stream_queue_buffer(output->stream, buffer);
  }
}

void OnInput(void* data, int fd, uint32_t) {
  auto* output = static_cast<Output*>(data);
  std::array<char, 64> chunk{};
  const ssize_t got = ::read(fd, chunk.data(), chunk.size());
  if (got <= 0) {
    pw_main_loop_quit(output->loop);
    return;
  }
  for (ssize_t i = 0; i < got; ++i) {
    if (chunk[i] != '\n') {
      output->line += chunk[i];
      continue;
    }
    Declare(output->stream, static_cast<uint32_t>(std::strtoul(output->line.c_str(), nullptr, 10)));
    output->line.clear();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: latency_output NAME FRAMES\n", stderr);
    return 2;
  }
  pw_init(&argc, &argv);
  Output output;
  output.loop = pw_main_loop_new(nullptr);
  static const pw_stream_events kEvents = ProcessOnly(OnProcess);
  output.stream = ConnectStereoStream(
      output.loop, argv[1],
      pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CLASS, "Audio/Sink",
                        PW_KEY_NODE_NAME, argv[1], PW_KEY_NODE_DESCRIPTION, argv[1], nullptr),
      &kEvents, &output, PW_DIRECTION_INPUT,
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS));
  Declare(output.stream, static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  pw_loop_add_io(pw_main_loop_get_loop(output.loop), STDIN_FILENO, SPA_IO_IN | SPA_IO_HUP, false,
                 OnInput, &output);
  pw_main_loop_run(output.loop);
  pw_stream_destroy(output.stream);
  pw_main_loop_destroy(output.loop);
  pw_deinit();
  return 0;
}
