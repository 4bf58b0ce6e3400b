#include "dspsim/board/pipewire/pipewire_sink.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <sched.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/latency-utils.h>
#include <spa/pod/builder.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "dspsim/board/pipewire/declared_latency.h"
#include "dspsim/board/pipewire/default_output_policy.h"
#include "dspsim/board/pipewire/graph_links.h"
#include "dspsim/board/pipewire/pipewire_log.h"
#include "dspsim/engine/engine_holder.h"

namespace dspsim {
namespace {

constexpr char kSinkName[] = "coravel_equalizer";
constexpr char kSinkDescription[] = "Coravel Equalizer";
constexpr char kOutputName[] = "coravel_equalizer.output";
constexpr char kOutputDescription[] = "Coravel Equalizer output";
constexpr char kDefaultSinkKey[] = "default.audio.sink";
constexpr char kConfiguredSinkKey[] = "default.configured.audio.sink";
constexpr char kTargetKey[] = "target.object";

constexpr uint32_t kLikelyRate = 48000;

// How long after the sound starts the data thread's priority is looked at.
constexpr auto kPriorityGrace = std::chrono::seconds(1);

// How long leaving waits for the server to take back the default output.
constexpr int kGoodbyeSeconds = 1;

}  // namespace

struct PipeWireSink::Impl final : EngineHolder::Owner {
  Impl(Options o, Say s)
      : options(o),
        say(std::move(s)),
        phase(o.phase),
        engines(o.limiter ? Limiter::on : Limiter::off, *this),
        silence(AudioEngine::kMaxBlockFrames, 0.0f) {
    engines.designWith(gains, phase);
  }

  Options options;
  Say say;
  std::optional<PipeWireLog> pipewire_log;
  GainBlock gains = FilledGains(kUnityWord);
  // The phase mode asked for last (under the loop's lock once connected).
  PhaseMode phase;
  // Likewise the preamp.
  OutputPreamp preamp;
  // The limiter's actions of the engines already replaced (loop lock).
  uint64_t limiter_actions_before = 0;

  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_registry* registry = nullptr;
  pw_metadata* metadata = nullptr;
  uint32_t metadata_id = SPA_ID_INVALID;
  pw_stream* capture = nullptr;
  pw_stream* playback = nullptr;
  spa_hook core_listener{};
  spa_hook registry_listener{};
  spa_hook metadata_listener{};
  spa_hook capture_listener{};
  spa_hook playback_listener{};
  std::atomic<bool> broken{false};
  int broken_event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

  // One engine for the graph's rate, replaced when the rate changes; the
  // one in is read and changed under the loop's lock.
  EngineHolder engines;
  std::vector<float> silence;
  spa_latency_info downstream_latency = SPA_LATENCY_INFO(SPA_DIRECTION_INPUT);
  spa_latency_info upstream_latency = SPA_LATENCY_INFO(SPA_DIRECTION_OUTPUT);

  // Where our sound goes and who holds the default output.
  DefaultOutputPolicy policy{options.keep_default};
  int metadata_sync = -1;
  bool metadata_ready = false;
  // What target.object of our output stream should say, once the stream
  // has a node id to say it about.
  std::optional<std::string> target;
  bool target_pending = false;
  uint32_t output_global = SPA_ID_INVALID;
  bool told_priority = false;
  // The output our sound goes to, for the board's main loop: written on the
  // loop thread, read on the main thread.
  mutable std::mutex output_mutex;
  std::string output;
  bool output_standing_in = false;
  int output_event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

  // The board's place in the graph (loop lock): the links around it, the
  // nodes' names by registry id, whether the graph runs our nodes.
  GraphLinks links;
  struct NodeNames {
    std::string name;
    std::string description;
  };
  std::map<uint32_t, NodeNames> nodes;
  bool streaming = false;
  int path_event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Measured on the data thread, read off it.
  LevelMeter meter_in;
  LevelMeter meter_out;
  std::atomic<uint64_t> blocks{0};
  int goodbye_sync = -1;
  bool goodbye_done = false;

  void applyGains() {
    AudioEngine* const engine = engines.current();
    if (!engine) return;
    engine->setGainWords(FloatWords(gains));
    engine->setPhaseMode(phase);
    engine->setPreamp(preamp);
  }

  // The engine holder's maker thread: the engine for a new rate is made
  // there, so that nothing else of PipeWire's waits for its design; it is
  // handed over under the loop's lock.
  void lock() override { pw_thread_loop_lock(loop); }
  void unlock() override { pw_thread_loop_unlock(loop); }

  // Loop lock held: `fresh` plays from the next block on.
  void installed(AudioEngine& fresh, const AudioEngine* replaced) override {
    if (replaced) limiter_actions_before += replaced->limiterActions();
    applyGains();  // gains and phase that came while it was made
    publishLatency();
    const double rate = fresh.sampleRate();
    const std::size_t delay = fresh.latencyFramesOf(phase);
    char line[128];
    std::snprintf(line, sizeof line, "equalizing at %.0f Hz, %s phase, delay %zu frames (%.1f ms)",
                  rate, phase == PhaseMode::linear ? "linear" : "minimum", delay,
                  1000.0 * static_cast<double>(delay) / rate);
    say(line);
  }

  static std::array<float, kGainWordCount> FloatWords(const GainBlock& block) {
    std::array<float, kGainWordCount> words{};
    std::ranges::transform(block, words.begin(),
                           [](uint32_t w) { return std::bit_cast<float>(w); });
    return words;
  }

  // The graph learns how late sound is by the latency each port reports,
  // passed from node to node on the way. Our sink's input ports report what
  // lies downstream of our output (as its neighbour told it) plus our own
  // delay; our output ports what lies upstream plus our delay. They report
  // it from the start and after every change, even when no neighbour ever
  // says anything, so that a player can line our sound up with its
  // pictures.
  void publishLatency() {
    const AudioEngine* const engine = engines.current();
    const auto delay = static_cast<uint32_t>(engine ? engine->latencyFramesOf(phase) : 0);
    for (const auto& [stream, info] :
         {std::pair{capture, downstream_latency}, std::pair{playback, upstream_latency}}) {
      if (stream == nullptr) continue;
      const spa_latency_info ours = DeclaredLatency(info, delay);
      std::array<uint8_t, 256> buffer{};
      spa_pod_builder builder{};
      spa_pod_builder_init(&builder, buffer.data(), buffer.size());
      const spa_pod* latency = spa_latency_build(&builder, SPA_PARAM_Latency, &ours);
      pw_stream_update_params(stream, &latency, 1);
    }
  }

  // A neighbour's latency: downstream ones reach our output, upstream ones
  // our input; ours, echoed back, are neither.
  void neighbourLatency(const spa_pod* param, spa_direction wanted) {
    spa_latency_info info{};
    if (spa_latency_parse(param, &info) < 0 || info.direction != wanted) return;
    spa_latency_info& kept = wanted == SPA_DIRECTION_INPUT ? downstream_latency : upstream_latency;
    if (std::memcmp(&kept, &info, sizeof info) == 0) return;
    kept = info;
    publishLatency();
  }

  // Audio thread: the newest block played into the sink, equalized, out.
  void process() {
    const EngineHolder::Block block(engines);
    processBlock(block.engine());
  }

  void processBlock(AudioEngine* const playing) {
    pw_buffer* in = nullptr;
    while (pw_buffer* newer = pw_stream_dequeue_buffer(capture)) {
      if (in) pw_stream_queue_buffer(capture, in);
      in = newer;
    }
    pw_buffer* out = pw_stream_dequeue_buffer(playback);
    if (out == nullptr) {
      if (in) pw_stream_queue_buffer(capture, in);
      return;
    }
    spa_buffer* ob = out->buffer;
    uint32_t frames = 0;
    if (ob->n_datas >= 2 && ob->datas[0].data && ob->datas[1].data) {
      frames = std::min(ob->datas[0].maxsize, ob->datas[1].maxsize) / sizeof(float);
      if (out->requested) frames = std::min<uint64_t>(frames, out->requested);
    }
    const float* left = silence.data();
    const float* right = silence.data();
    if (in && in->buffer->n_datas >= 2 && in->buffer->datas[0].data && in->buffer->datas[1].data) {
      const spa_data* d = in->buffer->datas;
      const uint32_t in_frames =
          std::min(d[0].chunk->size, d[1].chunk->size) / static_cast<uint32_t>(sizeof(float));
      left = static_cast<const float*>(d[0].data) + d[0].chunk->offset / sizeof(float);
      right = static_cast<const float*>(d[1].data) + d[1].chunk->offset / sizeof(float);
      frames = std::min(frames, in_frames);
    } else {
      frames = std::min<uint32_t>(frames, static_cast<uint32_t>(silence.size()));
    }
    auto* out_left = static_cast<float*>(ob->datas[0].data);
    auto* out_right = static_cast<float*>(ob->datas[1].data);
    if (frames > 0 && playing) {
      const double rate = playing->sampleRate();
      playing->process({left, frames}, {right, frames}, {out_left, frames}, {out_right, frames});
      meter_in.add(playing->lastInputLevels(), frames, rate);
      meter_out.add({out_left, frames}, {out_right, frames}, rate);
    } else if (frames > 0) {
      std::fill_n(out_left, frames, 0.0f);
      std::fill_n(out_right, frames, 0.0f);
    }
    for (uint32_t c = 0; c < 2 && c < ob->n_datas; ++c) {
      ob->datas[c].chunk->offset = 0;
      ob->datas[c].chunk->stride = sizeof(float);
      ob->datas[c].chunk->size = frames * static_cast<uint32_t>(sizeof(float));
    }
    if (in) pw_stream_queue_buffer(capture, in);
    pw_stream_queue_buffer(playback, out);
    blocks.fetch_add(1, std::memory_order_relaxed);
  }

  void setDefault(const std::optional<std::string>& json) {
    if (!metadata) return;
    pw_metadata_set_property(metadata, PW_ID_CORE, kConfiguredSinkKey,
                             json ? "Spa:String:JSON" : nullptr, json ? json->c_str() : nullptr);
  }

  // Once the sound flows: says when the system refused the data thread
  // real-time priority (it runs on at normal priority, more easily
  // interrupted by a busy machine).
  void checkPriority() override {
    // The data thread is the one thread PipeWire's module raises.
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
      // PipeWire asks for SCHED_RESET_ON_FORK along with the policy.
      const int policy =
          ::sched_getscheduler(std::stoi(task.path().filename().string())) & ~SCHED_RESET_ON_FORK;
      if (policy == SCHED_FIFO || policy == SCHED_RR) return;
    }
    say("the system gives the audio thread no real-time priority; it runs at normal priority");
  }

  // Sends our own sound to `target`. The server refuses metadata about a
  // node this client has not yet been told of in the registry (the stream
  // knows its id sooner), so it is said once the registry has shown it.
  void pointOutput() {
    target_pending = true;
    if (!metadata || !playback) return;
    const uint32_t node = pw_stream_get_node_id(playback);
    if (node == SPA_ID_INVALID || node != output_global) return;
    pw_metadata_set_property(metadata, node, kTargetKey, nullptr,
                             target ? target->c_str() : nullptr);
    target_pending = false;
  }

  void execute(const DefaultOutputPolicy::Actions& actions) {
    for (const auto& action : actions) {
      switch (action.kind) {
        case DefaultOutputPolicy::Action::Kind::set_configured_default:
          setDefault(action.value);
          break;
        case DefaultOutputPolicy::Action::Kind::set_target:
          target = action.value;
          pointOutput();
          break;
        case DefaultOutputPolicy::Action::Kind::log:
          say(*action.value);
          break;
      }
    }
    tellOutput();
  }

  // Tells the main loop when our sound has gone to another output.
  void tellOutput() {
    {
      const std::lock_guard lock(output_mutex);
      if (policy.output().empty() || policy.output() == output) return;
      output = policy.output();
      output_standing_in = output_standing_in || policy.standingIn();
    }
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(output_event, &one, sizeof one);
  }

  // Tells the main loop that the board's place in the graph may have changed.
  void tellPath() const {
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(path_event, &one, sizeof one);
  }

  void giveDefaultBack() {
    if (!policy.holdingDefault() || !metadata) return;
    execute(policy.leave());
    goodbye_done = false;
    goodbye_sync = pw_core_sync(core, PW_ID_CORE, 0);
    timespec deadline{};
    pw_thread_loop_get_time(loop, &deadline, kGoodbyeSeconds * SPA_NSEC_PER_SEC);
    while (!goodbye_done && !broken) {
      if (pw_thread_loop_timed_wait_full(loop, &deadline) != 0) break;
    }
  }

  // --- PipeWire's callbacks, on the loop thread unless marked.

  static void onCoreDone(void* data, uint32_t id, int seq) {
    auto* self = static_cast<Impl*>(data);
    if (id != PW_ID_CORE) return;
    if (seq == self->metadata_sync) {
      self->metadata_ready = true;
      self->execute(self->policy.ready());
    }
    if (seq == self->goodbye_sync) {
      self->goodbye_done = true;
      pw_thread_loop_signal(self->loop, false);
    }
  }

  static void onCoreError(void* data, uint32_t id, int, int res, const char*) {
    auto* self = static_cast<Impl*>(data);
    if (id == PW_ID_CORE && res == -EPIPE) {
      self->broken = true;
      const uint64_t one = 1;
      [[maybe_unused]] const auto written = ::write(self->broken_event, &one, sizeof one);
      pw_thread_loop_signal(self->loop, false);
    }
  }

  static int onMetadataProperty(void* data, uint32_t subject, const char* key, const char*,
                                const char* value) {
    auto* self = static_cast<Impl*>(data);
    if (subject != PW_ID_CORE || key == nullptr) return 0;
    const auto json = value ? std::optional<std::string>(value) : std::nullopt;
    if (std::string_view(key) == kConfiguredSinkKey) {
      self->execute(self->policy.configuredDefaultChanged(json));
    } else if (std::string_view(key) == kDefaultSinkKey) {
      self->execute(self->policy.defaultChanged(json));
    }
    return 0;
  }

  static void onGlobal(void* data, uint32_t id, uint32_t, const char* type, uint32_t,
                       const spa_dict* props) {
    auto* self = static_cast<Impl*>(data);
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
      self->onNode(id, props);
      return;
    }
    if (std::strcmp(type, PW_TYPE_INTERFACE_Link) == 0) {
      self->onLink(id, props);
      return;
    }
    if (self->metadata || std::strcmp(type, PW_TYPE_INTERFACE_Metadata) != 0) return;
    const char* name = props ? spa_dict_lookup(props, PW_KEY_METADATA_NAME) : nullptr;
    if (name == nullptr || std::strcmp(name, "default") != 0) return;
    self->metadata = static_cast<pw_metadata*>(
        pw_registry_bind(self->registry, id, type, PW_VERSION_METADATA, 0));
    if (!self->metadata) return;
    self->metadata_id = id;
    static const pw_metadata_events kEvents = [] {
      pw_metadata_events events{};
      events.version = PW_VERSION_METADATA_EVENTS;
      events.property = onMetadataProperty;
      return events;
    }();
    pw_metadata_add_listener(self->metadata, &self->metadata_listener, &kEvents, self);
    // Its current properties arrive before the reply to this.
    self->metadata_sync = pw_core_sync(self->core, PW_ID_CORE, 0);
  }

  // Every audio sink but ours is an output we may play to; our own output
  // node showing up means it has the id its target is said about.
  void onNode(uint32_t id, const spa_dict* props) {
    const char* name = props ? spa_dict_lookup(props, PW_KEY_NODE_NAME) : nullptr;
    const char* media_class = props ? spa_dict_lookup(props, PW_KEY_MEDIA_CLASS) : nullptr;
    if (name == nullptr) return;
    const char* description = props ? spa_dict_lookup(props, PW_KEY_NODE_DESCRIPTION) : nullptr;
    nodes[id] = {name, description ? description : ""};
    if (std::strcmp(name, kOutputName) == 0) {
      output_global = id;
      if (target_pending) pointOutput();
    }
    if (media_class == nullptr || std::strcmp(media_class, "Audio/Sink") != 0) return;
    tellPath();
    const char* priority = spa_dict_lookup(props, PW_KEY_PRIORITY_SESSION);
    execute(policy.outputAdded(
        id, {name, description ? description : "", priority ? std::atoi(priority) : 0}));
  }

  // A link's ends, as the registry tells them, for the streams into our
  // sink and the output our sound is linked to.
  void onLink(uint32_t id, const spa_dict* props) {
    const char* from = props ? spa_dict_lookup(props, PW_KEY_LINK_OUTPUT_NODE) : nullptr;
    const char* to = props ? spa_dict_lookup(props, PW_KEY_LINK_INPUT_NODE) : nullptr;
    if (from == nullptr || to == nullptr) return;
    links.added({id, static_cast<uint32_t>(std::strtoul(from, nullptr, 10)),
                 static_cast<uint32_t>(std::strtoul(to, nullptr, 10))});
    tellPath();
  }

  static void onGlobalRemove(void* data, uint32_t id) {
    auto* self = static_cast<Impl*>(data);
    const bool link = self->links.removed(id);
    if (self->nodes.erase(id) > 0 || link) self->tellPath();
    if (id != self->metadata_id || !self->metadata) {
      self->execute(self->policy.outputRemoved(id));
      return;
    }
    spa_hook_remove(&self->metadata_listener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(self->metadata));
    self->metadata = nullptr;
    self->metadata_id = SPA_ID_INVALID;
    self->metadata_ready = false;
    self->policy.metadataGone();
  }

  static void onCaptureParam(void* data, uint32_t id, const spa_pod* param) {
    auto* self = static_cast<Impl*>(data);
    if (id == SPA_PARAM_Latency && param != nullptr) {
      self->neighbourLatency(param, SPA_DIRECTION_OUTPUT);
    }
    if (id != SPA_PARAM_Format || param == nullptr) return;
    spa_audio_info_raw info{};
    if (spa_format_audio_raw_parse(param, &info) < 0 || info.rate == 0) return;
    self->engines.useRate(info.rate);
  }

  // Audio thread: the sink's block is in; the output stream runs right
  // after it, in the same cycle.
  static void onCaptureProcess(void* data) {
    PipeWireLog::markDataThread();
    pw_stream_trigger_process(static_cast<Impl*>(data)->playback);
  }

  static void onPlaybackProcess(void* data) {
    PipeWireLog::markDataThread();
    static_cast<Impl*>(data)->process();
  }

  static void onPlaybackParam(void* data, uint32_t id, const spa_pod* param) {
    auto* self = static_cast<Impl*>(data);
    if (id == SPA_PARAM_Latency && param != nullptr) {
      self->neighbourLatency(param, SPA_DIRECTION_INPUT);
    }
  }

  static void onPlaybackState(void* data, pw_stream_state, pw_stream_state state, const char*) {
    auto* self = static_cast<Impl*>(data);
    if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING) {
      if (self->target_pending) self->pointOutput();
    }
    if (state == PW_STREAM_STATE_STREAMING && !self->told_priority) {
      self->told_priority = true;
      // PipeWire raises the data thread a moment after the sound starts.
      self->engines.checkPriorityAfter(kPriorityGrace);
    }
    // The engine's design thread sleeps while nothing plays; sound again.
    AudioEngine* const engine = self->engines.current();
    if (state == PW_STREAM_STATE_STREAMING && engine) engine->resume();
    const bool now_streaming = state == PW_STREAM_STATE_STREAMING;
    if (now_streaming != self->streaming) {
      self->streaming = now_streaming;
      // The levels after a pause are of the sound after it.
      if (now_streaming) {
        self->meter_in.restart();
        self->meter_out.restart();
      }
      self->tellPath();
    }
  }

  pw_stream* MakeStream(const char* name, pw_properties* props, spa_hook* hook,
                        const pw_stream_events* events) {
    // One group: both halves run in the same cycle of the same driver. One
    // link group: the session manager never links our output to our input.
    const std::string group = "coravel_equalizer-" + std::to_string(::getpid());
    pw_properties_set(props, PW_KEY_NODE_GROUP, group.c_str());
    pw_properties_set(props, PW_KEY_NODE_LINK_GROUP, group.c_str());
    pw_properties_set(props, SPA_KEY_AUDIO_POSITION, "FL,FR");
    pw_properties_set(props, PW_KEY_AUDIO_CHANNELS, "2");
    pw_stream* stream = pw_stream_new(core, name, props);
    if (stream) pw_stream_add_listener(stream, hook, events, this);
    return stream;
  }

  bool connectStream(pw_stream* stream, pw_direction direction, pw_stream_flags flags) {
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32P;
    info.channels = 2;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    std::array<uint8_t, 1024> buffer{};
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer.data(), buffer.size());
    const spa_pod* param = spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info);
    return pw_stream_connect(stream, direction, PW_ID_ANY, flags, &param, 1) == 0;
  }

  bool start() {
    engines.start();
    loop = pw_thread_loop_new("zirovivizur-dsp", nullptr);
    if (!loop) return false;
    // The configuration PipeWire's own players use: it loads the module
    // that gives the data thread real-time priority (through RTKit or the
    // process's own limits), where the plain client configuration does not.
    context = pw_context_new(pw_thread_loop_get_loop(loop),
                             pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    if (!context || pw_thread_loop_start(loop) != 0) return false;
    pw_thread_loop_lock(loop);
    const bool started = startLocked();
    pw_thread_loop_unlock(loop);
    return started;
  }

  bool startLocked() {
    core = pw_context_connect(context, nullptr, 0);
    if (!core) return false;
    static const pw_core_events kCoreEvents = [] {
      pw_core_events events{};
      events.version = PW_VERSION_CORE_EVENTS;
      events.done = onCoreDone;
      events.error = onCoreError;
      return events;
    }();
    pw_core_add_listener(core, &core_listener, &kCoreEvents, this);
    registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
    if (!registry) return false;
    static const pw_registry_events kRegistryEvents = [] {
      pw_registry_events events{};
      events.version = PW_VERSION_REGISTRY_EVENTS;
      events.global = onGlobal;
      events.global_remove = onGlobalRemove;
      return events;
    }();
    pw_registry_add_listener(registry, &registry_listener, &kRegistryEvents, this);

    static const pw_stream_events kCaptureEvents = [] {
      pw_stream_events events{};
      events.version = PW_VERSION_STREAM_EVENTS;
      events.param_changed = onCaptureParam;
      events.process = onCaptureProcess;
      return events;
    }();
    static const pw_stream_events kPlaybackEvents = [] {
      pw_stream_events events{};
      events.version = PW_VERSION_STREAM_EVENTS;
      events.state_changed = onPlaybackState;
      events.param_changed = onPlaybackParam;
      events.process = onPlaybackProcess;
      return events;
    }();
    capture =
        MakeStream(kSinkName,
                   pw_properties_new(PW_KEY_NODE_NAME, kSinkName, PW_KEY_NODE_DESCRIPTION,
                                     kSinkDescription, PW_KEY_MEDIA_CLASS, "Audio/Sink", nullptr),
                   &capture_listener, &kCaptureEvents);
    playback = MakeStream(kOutputName,
                          pw_properties_new(PW_KEY_NODE_NAME, kOutputName, PW_KEY_NODE_DESCRIPTION,
                                            kOutputDescription, PW_KEY_MEDIA_TYPE, "Audio",
                                            PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_NODE_PASSIVE,
                                            "true", "stream.dont-remix", "true", nullptr),
                          &playback_listener, &kPlaybackEvents);
    if (!capture || !playback) return false;
    // Most graphs run at this rate: the engine is made before the first
    // sound instead of while the sound starts.
    engines.useRate(kLikelyRate);
    const auto common = static_cast<pw_stream_flags>(
        PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    const bool connected =
        connectStream(capture, PW_DIRECTION_INPUT, common) &&
        connectStream(playback, PW_DIRECTION_OUTPUT,
                      static_cast<pw_stream_flags>(common | PW_STREAM_FLAG_TRIGGER));
    if (connected) publishLatency();
    return connected;
  }

  void stop() {
    engines.stop();
    if (loop) {
      pw_thread_loop_lock(loop);
      if (core && !broken) giveDefaultBack();
      if (capture) pw_stream_destroy(capture);
      if (playback) pw_stream_destroy(playback);
      capture = playback = nullptr;
      if (metadata) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(metadata));
      metadata = nullptr;
      metadata_id = SPA_ID_INVALID;
      metadata_ready = false;
      if (registry) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
      registry = nullptr;
      if (core) pw_core_disconnect(core);
      core = nullptr;
      pw_thread_loop_unlock(loop);
      pw_thread_loop_stop(loop);
    }
    if (context) pw_context_destroy(context);
    context = nullptr;
    if (loop) pw_thread_loop_destroy(loop);
    loop = nullptr;
    if (const AudioEngine* engine = engines.current()) {
      limiter_actions_before += engine->limiterActions();
    }
    engines.clear();
    broken = false;
    downstream_latency = SPA_LATENCY_INFO(SPA_DIRECTION_INPUT);
    upstream_latency = SPA_LATENCY_INFO(SPA_DIRECTION_OUTPUT);
    // A new connection knows nothing of the graph, but where the sound went
    // and the user's choice outlive a restart of the sound server.
    policy = policy.restarted();
    links.clear();
    nodes.clear();
    streaming = false;
    target.reset();
    target_pending = false;
    output_global = SPA_ID_INVALID;
  }
};

PipeWireSink::PipeWireSink(Options options, Say say)
    : impl_(std::make_unique<Impl>(options, std::move(say))) {
  pw_init(nullptr, nullptr);
  impl_->pipewire_log.emplace(impl_->say);
}

PipeWireSink::~PipeWireSink() {
  disconnect();
  ::close(impl_->broken_event);
  ::close(impl_->output_event);
  ::close(impl_->path_event);
  impl_->pipewire_log.reset();
  pw_deinit();
}

int PipeWireSink::brokenFd() const { return impl_->broken_event; }

int PipeWireSink::outputFd() const { return impl_->output_event; }

PipeWireSink::OutputMove PipeWireSink::takeOutput() {
  const std::lock_guard lock(impl_->output_mutex);
  OutputMove move{impl_->output, impl_->output_standing_in};
  impl_->output_standing_in = false;
  return move;
}

int PipeWireSink::pathFd() const { return impl_->path_event; }

PipeWireSink::Path PipeWireSink::path() const {
  Path path;
  if (impl_->loop) pw_thread_loop_lock(impl_->loop);
  path.limiter_actions = impl_->limiter_actions_before;
  path.connected = connected();
  if (path.connected) {
    const uint32_t sink = impl_->capture ? pw_stream_get_node_id(impl_->capture) : SPA_ID_INVALID;
    const uint32_t ours = impl_->playback ? pw_stream_get_node_id(impl_->playback) : SPA_ID_INVALID;
    if (sink != SPA_ID_INVALID) path.streams = impl_->links.feeding(sink);
    if (const auto output = ours != SPA_ID_INVALID ? impl_->links.fedBy(ours) : std::nullopt) {
      if (const auto known = impl_->nodes.find(*output); known != impl_->nodes.end()) {
        path.output = known->second.name;
        path.output_description = known->second.description;
      }
    }
    if (!impl_->policy.output().empty()) {
      path.wanted_description = impl_->policy.outputDescription();
    }
    path.streaming = impl_->streaming;
    if (const AudioEngine* engine = impl_->engines.current()) {
      path.limiter_actions += engine->limiterActions();
    }
  }
  path.blocks = impl_->blocks.load(std::memory_order_relaxed);
  path.in = impl_->meter_in.last();
  path.out = impl_->meter_out.last();
  if (impl_->loop) pw_thread_loop_unlock(impl_->loop);
  return path;
}

bool PipeWireSink::connect() {
  disconnect();
  if (impl_->start()) return true;
  impl_->stop();
  return false;
}

bool PipeWireSink::connected() const { return impl_->core != nullptr && !impl_->broken; }

void PipeWireSink::disconnect() { impl_->stop(); }

void PipeWireSink::setGains(const GainBlock& gains) {
  if (impl_->loop) pw_thread_loop_lock(impl_->loop);
  impl_->gains = gains;
  impl_->applyGains();
  impl_->engines.designWith(gains, impl_->phase, impl_->preamp);
  if (impl_->loop) pw_thread_loop_unlock(impl_->loop);
}

void PipeWireSink::setPreamp(OutputPreamp preamp) {
  if (impl_->loop) pw_thread_loop_lock(impl_->loop);
  impl_->preamp = preamp;
  impl_->applyGains();
  impl_->engines.designWith(impl_->gains, impl_->phase, preamp);
  if (impl_->loop) pw_thread_loop_unlock(impl_->loop);
}

void PipeWireSink::setPhaseMode(PhaseMode mode) {
  if (impl_->loop) pw_thread_loop_lock(impl_->loop);
  impl_->phase = mode;
  impl_->applyGains();
  // The graph learns of the new delay as the switch is asked for: the
  // crossfade that follows is a few milliseconds.
  impl_->publishLatency();
  impl_->engines.designWith(impl_->gains, mode, impl_->preamp);
  if (impl_->loop) pw_thread_loop_unlock(impl_->loop);
}

PipeWireSink::Status PipeWireSink::status() const {
  Status status;
  if (impl_->loop) pw_thread_loop_lock(impl_->loop);
  status.limiter_actions = impl_->limiter_actions_before;
  if (connected()) {
    status.output = impl_->policy.output();
    if (!status.output.empty()) status.output_description = impl_->policy.outputDescription();
    if (const AudioEngine* engine = impl_->engines.current()) {
      status.rate = static_cast<uint32_t>(engine->sampleRate());
      status.delay_frames = static_cast<uint32_t>(engine->latencyFramesOf(impl_->phase));
      status.limiter_actions += engine->limiterActions();
      status.matched_db = engine->matchedDb();
      status.settling = !engine->designed();
    }
  }
  if (impl_->loop) pw_thread_loop_unlock(impl_->loop);
  return status;
}

}  // namespace dspsim
