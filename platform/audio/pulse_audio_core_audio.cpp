/*
 * Mirrors the sound server's state in a loop-side copy and answers property reads from that copy.
 * News travels one way: libpulse callbacks on the server thread turn each answer into plain
 * values, PulseLink posts them to the loop, and there state_ changes, the property map is rebuilt
 * and listeners hear of the differences. Writes go the other way: they take the main loop's lock,
 * send one request, block until it is answered and then apply the result to the copy. A lost
 * connection empties the copy, and a folder watch with a short retry timer brings the next one.
 * Each connection has a generation number, so late news of an old one is dropped.
 */
#include "platform/audio/pulse_audio_core_audio.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/processes/logger.h"

namespace platform {

namespace {

// libpulse is opened when the first connection is made, not with the
// program: the panel's first frame needs no sound server, and the library
// brings a dozen codec libraries of its own along.
#define MAROVELL_PULSE_FUNCTIONS(X) \
  X(pa_context_connect) \
  X(pa_context_disconnect) \
  X(pa_context_get_server_info) \
  X(pa_context_get_sink_info_by_index) \
  X(pa_context_get_sink_info_list) \
  X(pa_context_get_sink_input_info) \
  X(pa_context_get_sink_input_info_list) \
  X(pa_context_get_source_info_by_index) \
  X(pa_context_get_source_info_list) \
  X(pa_context_get_source_output_info) \
  X(pa_context_get_source_output_info_list) \
  X(pa_context_get_state) \
  X(pa_context_new) \
  X(pa_context_set_default_sink) \
  X(pa_context_set_sink_mute_by_index) \
  X(pa_context_set_sink_volume_by_index) \
  X(pa_context_set_state_callback) \
  X(pa_context_set_subscribe_callback) \
  X(pa_context_subscribe) \
  X(pa_context_unref) \
  X(pa_cvolume_scale) \
  X(pa_operation_get_state) \
  X(pa_operation_unref) \
  X(pa_proplist_gets) \
  X(pa_threaded_mainloop_free) \
  X(pa_threaded_mainloop_get_api) \
  X(pa_threaded_mainloop_lock) \
  X(pa_threaded_mainloop_new) \
  X(pa_threaded_mainloop_signal) \
  X(pa_threaded_mainloop_start) \
  X(pa_threaded_mainloop_stop) \
  X(pa_threaded_mainloop_unlock) \
  X(pa_threaded_mainloop_wait)

// One pointer per listed function, under the library's own name. decltype takes the signature from
// the libpulse headers without referring to the symbol at link time, so the program starts without
// the library.
struct PulseFunctions {
#define MAROVELL_PULSE_POINTER(name) decltype(&::name) name{nullptr};
  MAROVELL_PULSE_FUNCTIONS(MAROVELL_PULSE_POINTER)
#undef MAROVELL_PULSE_POINTER
};

constexpr const char* kPulseLibrary = "libpulse.so.0";

// The library, opened once per process and kept: its functions, or the
// reason they are missing.
struct LoadedPulse {
  // Empty exactly when the load failed; error then holds the reason.
  std::optional<PulseFunctions> functions;
  std::string error;
};

const LoadedPulse& loadedPulse() {
  // A function-local static is initialised once, even with several threads calling. A failed load
  // is remembered too: later calls get the same error and do not try again.
  static const LoadedPulse loaded = [] {
    // RTLD_NOW makes an unresolvable symbol fail here rather than in the middle of a later call.
    // The handle is never closed, because the looked-up pointers stay in use until the process
    // ends.
    void* library = ::dlopen(kPulseLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) return LoadedPulse{std::nullopt, ::dlerror()};
    PulseFunctions functions;
    bool complete = true;
// After the first missing symbol the remaining lookups are skipped and their pointers stay null.
// That half-filled table is thrown away below, so no caller gets to see it.
#define MAROVELL_PULSE_LOOKUP(name) \
  complete = complete && (functions.name = reinterpret_cast<decltype(functions.name)>(::dlsym(library, #name)));
    MAROVELL_PULSE_FUNCTIONS(MAROVELL_PULSE_LOOKUP)
#undef MAROVELL_PULSE_LOOKUP
    if (!complete) return LoadedPulse{std::nullopt, std::string(kPulseLibrary) + " is incomplete"};
    return LoadedPulse{functions, std::string()};
  }();
  return loaded;
}

// Only code that runs once a main loop exists calls it, and a main loop is
// made only once the library has been opened.
const PulseFunctions& pulse() { return *loadedPulse().functions; }

}  // namespace

// What the server thread's callbacks hold: enough to post to the loop, and
// the connection they belong to, so that news of an old connection is
// dropped once a newer one exists.
struct PulseLink {
  // Dereferenced only on the loop, after alive has been checked there.
  PulseAudioCoreAudio* owner;
  std::weak_ptr<void> alive;
  // The server thread's news may outlive the scheduler (a test's, at
  // tear-down): it goes through the scheduler's token of life.
  tk::SchedulerHandle scheduler;
  pa_threaded_mainloop* mainloop;
  // Connections count from 1. The folder watch's link carries 0, which is never compared, because
  // its news is posted without the generation check.
  std::uint64_t generation;

  // Any thread.
  void post(std::function<void(PulseAudioCoreAudio&)> task) const {
    // Captures copies instead of this: the link may be destroyed by dropContextLocked() before the
    // task has its turn.
    scheduler.post([alive = alive, owner = owner, task = std::move(task)] {
      if (!alive.expired()) task(*owner);
    });
  }
  // The generations are compared when the task runs, not when it is posted. News posted by
  // connection 3 that gets its turn after connectLocked() has begun connection 4 is dropped.
  void postForThisConnection(std::function<void(PulseAudioCoreAudio&)> task) const {
    post([generation = generation, task = std::move(task)](PulseAudioCoreAudio& self) {
      if (self.generation_ == generation) task(self);
    });
  }
  // Each change is followed by its own refresh(), so a list of three sinks rebuilds and compares
  // the property map three times.
  void update(std::function<void(PulseServerState&)> change) const {
    postForThisConnection([change = std::move(change)](PulseAudioCoreAudio& self) {
      change(self.state_);
      self.refresh();
    });
  }
  void connectionUp() const {
    postForThisConnection([](PulseAudioCoreAudio& self) { self.connectionUp(); });
  }
  void connectionLost() const {
    postForThisConnection([](PulseAudioCoreAudio& self) { self.connectionLost(); });
  }
  // Not bound to a connection: the folder watch matters precisely while there is none, and it
  // outlives each of them.
  void serverMayHaveAppeared() const {
    post([](PulseAudioCoreAudio& self) { self.serverMayHaveAppeared(); });
  }
};

namespace {

// --- The server thread: copy what the server says into plain values ---

constexpr auto kSubscriptions = static_cast<pa_subscription_mask_t>(
    PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK_INPUT |
    PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT | PA_SUBSCRIPTION_MASK_SERVER);

// The userdata is a raw pointer to link_ or watchLink_, so either must stay alive until its
// callbacks have been taken off.
PulseLink& linkOf(void* userdata) { return *static_cast<PulseLink*>(userdata); }

// Gives up our reference only; the request goes on and its callback still comes. The operation is
// null when the request could not be made.
void release(pa_operation* operation) {
  if (operation) pulse().pa_operation_unref(operation);
}

// The returned text belongs to the property list, which the server thread's callback only borrows,
// so it must be used or copied before that callback returns.
const char* propertyOf(const pa_proplist* properties, const char* key) {
  const char* value = properties ? pulse().pa_proplist_gets(properties, key) : nullptr;
  return value ? value : "";
}

// A template because sinks and sources have separate info types with the same field names. Their
// state enums differ, so the caller works out running.
template <typename Info>
PulseDevice deviceFrom(const Info& info, bool running) {
  std::optional<std::uint32_t> portType;
  const char* headphonePort = nullptr;
  if (info.active_port) {
    portType = info.active_port->type;
    if (isHeadphonePort(portType)) headphonePort = info.active_port->description;
  }
  PulseDevice device;
  device.index = info.index;
  device.name = info.name ? info.name : "";
  device.label = deviceLabel(info.description, info.name, headphonePort);
  device.transport = transportOf({.bus = propertyOf(info.proplist, PA_PROP_DEVICE_BUS),
                                  .formFactor = propertyOf(info.proplist, PA_PROP_DEVICE_FORM_FACTOR),
                                  .activePortType = portType});
  // volume.values has PA_CHANNELS_MAX entries, so the cap keeps the copy inside the array.
  // setVolume() relies on the same bound when it copies the channels back.
  const auto channels = std::min<std::size_t>(info.volume.channels, PA_CHANNELS_MAX);
  device.channelVolumes.assign(info.volume.values, info.volume.values + channels);
  device.muted = info.mute != 0;
  device.running = running;
  return device;
}

// A client says which process it is; a server that knows from the socket's
// credentials (PipeWire's) says so too, and that is believed first.
std::optional<std::int32_t> processOf(const pa_proplist* properties) {
  if (auto verified = processIdFrom(propertyOf(properties, "pipewire.sec.pid"))) return verified;
  return processIdFrom(propertyOf(properties, PA_PROP_APPLICATION_PROCESS_ID));
}

// The device index is passed in because a sink input keeps it in a field called sink and a source
// output in one called source.
template <typename Info>
PulseStream streamFrom(const Info& info, std::uint32_t device) {
  return {.index = info.index, .device = device, .pid = processOf(info.proplist), .corked = info.corked != 0};
}

// A failed lookup (eol < 0) is a device or stream that went away in between:
// its removal event follows.
void onSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
  // A list answer calls this once per sink with eol 0, then once more with a positive eol and no
  // info. That closing call changes nothing.
  if (eol != 0 || !info) return;
  // The info is gone once this callback returns, so the device is built here on the server thread
  // and the posted task carries its own copy.
  linkOf(userdata).update([device = deviceFrom(*info, info->state == PA_SINK_RUNNING)](PulseServerState& state) {
    state.sinks[device.index] = device;
  });
}

void onSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  if (eol != 0 || !info) return;
  const std::uint32_t index = info->index;
  // A monitor records what a sink plays and is not an input device. Erasing rather than just
  // skipping also clears an ordinary source kept earlier under the same index.
  if (info->monitor_of_sink != PA_INVALID_INDEX) {
    linkOf(userdata).update([index](PulseServerState& state) { state.sources.erase(index); });
    return;
  }
  linkOf(userdata).update([device = deviceFrom(*info, info->state == PA_SOURCE_RUNNING)](PulseServerState& state) {
    state.sources[device.index] = device;
  });
}

void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
  if (eol != 0 || !info) return;
  linkOf(userdata).update([stream = streamFrom(*info, info->sink)](PulseServerState& state) {
    state.sinkInputs[stream.index] = stream;
  });
}

void onSourceOutput(pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
  if (eol != 0 || !info) return;
  linkOf(userdata).update([stream = streamFrom(*info, info->source)](PulseServerState& state) {
    state.sourceOutputs[stream.index] = stream;
  });
}

void onServer(pa_context*, const pa_server_info* info, void* userdata) {
  if (!info) return;
  // The server names its defaults by name, not by index. A missing name is stored as an empty one.
  linkOf(userdata).update([sink = std::string(info->default_sink_name ? info->default_sink_name : ""),
                           source = std::string(info->default_source_name ? info->default_source_name : "")](
                              PulseServerState& state) {
    state.defaultSink = sink;
    state.defaultSource = source;
  });
}

// An event carries just a kind and an index, no contents. A removal can be applied from the index
// alone; a new or changed entry is asked for in full, and the answer overwrites whatever the map
// holds, so both take the same path.
void onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* userdata) {
  PulseLink& link = linkOf(userdata);
  const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
  // member points at one of the four maps of PulseServerState. It and the index are captured by
  // value in the posted task, which runs after this function has returned.
  const auto forget = [&](auto member) {
    link.update([index, member](PulseServerState& state) { (state.*member).erase(index); });
  };
  switch (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) {
    case PA_SUBSCRIPTION_EVENT_SINK:
      if (removed) forget(&PulseServerState::sinks);
      else release(pulse().pa_context_get_sink_info_by_index(context, index, onSink, userdata));
      break;
    case PA_SUBSCRIPTION_EVENT_SOURCE:
      if (removed) forget(&PulseServerState::sources);
      else release(pulse().pa_context_get_source_info_by_index(context, index, onSource, userdata));
      break;
    case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
      if (removed) forget(&PulseServerState::sinkInputs);
      else release(pulse().pa_context_get_sink_input_info(context, index, onSinkInput, userdata));
      break;
    case PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT:
      if (removed) forget(&PulseServerState::sourceOutputs);
      else release(pulse().pa_context_get_source_output_info(context, index, onSourceOutput, userdata));
      break;
    case PA_SUBSCRIPTION_EVENT_SERVER:
      release(pulse().pa_context_get_server_info(context, onServer, userdata));
      break;
    default:
      break;
  }
}

// Subscribing first: every change after the lists' answers arrives as an event.
void requestEverything(pa_context* context, void* userdata) {
  release(pulse().pa_context_subscribe(context, kSubscriptions, nullptr, nullptr));
  // Each answer posts its own update, so the store fills over several tasks. The default names are
  // asked for first and may for a moment name a sink that is not yet in state_.sinks.
  release(pulse().pa_context_get_server_info(context, onServer, userdata));
  release(pulse().pa_context_get_sink_info_list(context, onSink, userdata));
  release(pulse().pa_context_get_source_info_list(context, onSource, userdata));
  release(pulse().pa_context_get_sink_input_info_list(context, onSinkInput, userdata));
  release(pulse().pa_context_get_source_output_info_list(context, onSourceOutput, userdata));
}

void onState(pa_context* context, void* userdata) {
  PulseLink& link = linkOf(userdata);
  switch (pulse().pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
      // The answers come in later callbacks on this same thread, so connectionUp() is posted ahead
      // of the first update.
      requestEverything(context, userdata);
      link.connectionUp();
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      // Only posted, never handled here: connectionLost() releases the context, which must not
      // happen inside that context's own callback.
      link.connectionLost();
      break;
    // The steps between connecting and ready change nothing on the loop. A waiter they wake checks
    // the state again and goes back to waiting.
    default:
      break;
  }
  // A write or start() may be waiting for this answer.
  pulse().pa_threaded_mainloop_signal(link.mainloop, 0);
}

void onWatchEvent(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata) {
  alignas(inotify_event) char buffer[4096];
  // Reads until the non-blocking descriptor is empty; anything left would make it readable again
  // at once. The events themselves are not examined, because the loop looks at the file system
  // afresh.
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
  linkOf(userdata).serverMayHaveAppeared();
}

// Lives on runOperation()'s stack. The pointer given to onSuccess() stays good because
// runOperation() does not return while the operation is still running.
struct Outcome {
  pa_threaded_mainloop* mainloop;
  bool success{false};
};

void onSuccess(pa_context*, int success, void* userdata) {
  auto* outcome = static_cast<Outcome*>(userdata);
  outcome->success = success != 0;
  pulse().pa_threaded_mainloop_signal(outcome->mainloop, 0);
}

// A context that has not yet begun to connect counts as waiting too; only ready, failed and
// terminated end the wait in start().
bool isWaiting(pa_context* context) {
  const pa_context_state_t state = pulse().pa_context_get_state(context);
  return state != PA_CONTEXT_READY && state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED;
}

// The socket a server address names: only a single local socket can be
// watched for; a network address cannot.
std::optional<std::string> socketPathFor(const std::optional<std::string>& server) {
  std::string address = server ? *server : std::string(std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "");
  if (!address.empty()) {
    // "unix:/run/user/1000/pulse/native" becomes the bare path. "tcp:host" has no leading slash
    // and "/a /b" is a list of two, so both give nullopt and no folder is watched.
    if (address.starts_with("unix:")) address.erase(0, 5);
    if (address.starts_with('/') && address.find(' ') == std::string::npos) return address;
    return std::nullopt;
  }
  // PULSE_RUNTIME_PATH is the pulse folder itself, while XDG_RUNTIME_DIR is its parent:
  // /run/user/1000 gives /run/user/1000/pulse/native.
  if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime && *runtime) return std::string(runtime) + "/native";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    return std::string(runtime) + "/pulse/native";
  return std::nullopt;
}

PropertyAddress global(std::uint32_t selector) { return {selector, kAudioScopeGlobal, kAudioElementMain}; }
PropertyAddress output(std::uint32_t selector) { return {selector, kAudioScopeOutput, kAudioElementMain}; }

// Takes either signedness and keeps the bits, so -1 becomes 4294967295. A float, a string or a
// list gives nullopt.
std::optional<std::uint32_t> integerOf(const PropertyValue& value) {
  if (const auto* u = std::get_if<std::uint32_t>(&value)) return *u;
  if (const auto* i = std::get_if<std::int32_t>(&value)) return static_cast<std::uint32_t>(*i);
  return std::nullopt;
}

}  // namespace

// --- The loop's side ---

PulseAudioCoreAudio::PulseAudioCoreAudio(tk::Scheduler& scheduler, Logger* logger, std::optional<std::string> server)
    : scheduler_(scheduler), logger_(logger), server_(std::move(server)), socketPath_(socketPathFor(server_)) {
  // Builds the map of an empty system, so that reads answer before start() and the first refresh()
  // has something to compare with.
  properties_ = audioPropertiesOf(state_, ids_);
}

PulseAudioCoreAudio::~PulseAudioCoreAudio() {
  // The order matters. The context and the watch event are released under the lock while the main
  // loop still exists. The lock is then given up, because stopping waits for the server thread,
  // which needs it to finish. The descriptor is closed last, when nothing can read it any more.
  if (mainloop_) {
    pulse().pa_threaded_mainloop_lock(mainloop_);
    dropContextLocked();
    if (watchEvent_) pulse().pa_threaded_mainloop_get_api(mainloop_)->io_free(watchEvent_);
    pulse().pa_threaded_mainloop_unlock(mainloop_);
    pulse().pa_threaded_mainloop_stop(mainloop_);
    pulse().pa_threaded_mainloop_free(mainloop_);
  }
  if (inotifyFd_ >= 0) ::close(inotifyFd_);
}

bool PulseAudioCoreAudio::start() {
  if (const LoadedPulse& library = loadedPulse(); !library.functions) {
    if (logger_) logger_->log("Audio: " + library.error);
    report(false);
    return false;
  }
  mainloop_ = pulse().pa_threaded_mainloop_new();
  if (mainloop_ && pulse().pa_threaded_mainloop_start(mainloop_) < 0) {
    pulse().pa_threaded_mainloop_free(mainloop_);
    // A null mainloop_ is what tells the destructor and runOperation() that there is nothing to
    // lock.
    mainloop_ = nullptr;
  }
  if (!mainloop_) {
    report(false);
    return false;
  }
  pulse().pa_threaded_mainloop_lock(mainloop_);
  // This only prepares the watch; no folder is watched until a connection is lost or fails. If
  // inotify cannot be opened, connecting still works, but a server that appears later goes
  // unnoticed.
  if (socketPath_) {
    inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd_ >= 0) {
      watchLink_ = std::make_unique<PulseLink>(PulseLink{this, alive_.handle(), scheduler_.handle(), mainloop_, 0});
      pa_mainloop_api* api = pulse().pa_threaded_mainloop_get_api(mainloop_);
      watchEvent_ = api->io_new(api, inotifyFd_, PA_IO_EVENT_INPUT, onWatchEvent, watchLink_.get());
    }
  }
  // The wait below gives up the lock while it sleeps, which lets the server thread run onState();
  // that signals on each state change, and the loop then tests the state again.
  connectLocked();
  while (context_ && isWaiting(context_)) pulse().pa_threaded_mainloop_wait(mainloop_);
  // On success connected_ is still false here: connectionUp() sets it on a later turn, and until
  // then write() refuses. On failure the posted connectionLost() releases the context and starts
  // watching.
  const bool answered = context_ && pulse().pa_context_get_state(context_) == PA_CONTEXT_READY;
  pulse().pa_threaded_mainloop_unlock(mainloop_);
  report(answered);
  return answered;
}

// The caller holds the main loop's lock. The generation is raised before the link is made, so the
// new link carries the new number and tasks of the old one no longer match.
void PulseAudioCoreAudio::connectLocked() {
  dropContextLocked();
  ++generation_;
  connecting_ = true;
  // Noted before connecting, so a socket file replaced during the attempt counts as a new one.
  triedSocket_ = socketFile();
  link_ = std::make_unique<PulseLink>(PulseLink{this, alive_.handle(), scheduler_.handle(), mainloop_, generation_});
  context_ = pulse().pa_context_new(pulse().pa_threaded_mainloop_get_api(mainloop_), "Marovell");
  if (!context_) {
    // Takes the same posted path as a refused connection, so the loop handles both in one place.
    link_->connectionLost();
    return;
  }
  // The callbacks must be in place before connecting, because pa_context_connect() can call
  // onState() before it returns.
  pulse().pa_context_set_state_callback(context_, onState, link_.get());
  pulse().pa_context_set_subscribe_callback(context_, onEvent, link_.get());
  // Never start a server of our own: the session has one or it has none.
  pulse().pa_context_connect(context_, server_ ? server_->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
}

void PulseAudioCoreAudio::dropContextLocked() {
  if (!context_) return;
  // Cleared first because disconnecting is itself a state change: onState() would otherwise report
  // a deliberate drop as a lost connection.
  pulse().pa_context_set_state_callback(context_, nullptr, nullptr);
  pulse().pa_context_set_subscribe_callback(context_, nullptr, nullptr);
  // Disconnecting cancels every pending request: no callback holds the link after this.
  pulse().pa_context_disconnect(context_);
  pulse().pa_context_unref(context_);
  context_ = nullptr;
  // Last, since the context's callbacks and pending requests hold a raw pointer to the link until
  // the lines above have run.
  link_.reset();
}

void PulseAudioCoreAudio::connectionUp() {
  connected_ = true;
  connecting_ = false;
  retriesLeft_ = 0;
  retry_.cancel();
  // Connected, the folder's other changes are of no interest.
  if (watchDescriptor_ >= 0) ::inotify_rm_watch(inotifyFd_, watchDescriptor_);
  watchDescriptor_ = -1;
  // Forgotten together with the watch; otherwise watchForServer() would take the folder for
  // already watched and add no watch after the next loss.
  watchedFolder_.clear();
  report(true);
}

void PulseAudioCoreAudio::connectionLost() {
  connected_ = false;
  connecting_ = false;
  pulse().pa_threaded_mainloop_lock(mainloop_);
  dropContextLocked();
  pulse().pa_threaded_mainloop_unlock(mainloop_);
  // Emptying the state and refreshing tells listeners that the devices and processes are gone.
  // ids_ is kept.
  state_ = {};
  refresh();
  report(false);
  // A socket that just appeared may be made before its server listens.
  if (retriesLeft_ > 0) {
    // serverMayHaveAppeared() sets 2 and tries at once; each failure then uses up one retry 250 ms
    // later. A new socket thus gets at most three attempts before the store waits for another
    // change in the folder.
    --retriesLeft_;
    retry_ = tk::Timer::singleShot(tk::milliseconds(250), [this] {
      // Much can happen in 250 ms: another attempt may have begun or succeeded, or the socket may
      // be gone. Any of these makes this retry pointless.
      if (connected_ || connecting_ || !socketFile()) return;
      pulse().pa_threaded_mainloop_lock(mainloop_);
      connectLocked();
      pulse().pa_threaded_mainloop_unlock(mainloop_);
    }, scheduler_);
  }
  // Puts the folder watch back and also catches a new server whose socket has already replaced the
  // old one.
  serverMayHaveAppeared();
}

// Tries a socket file only once: the one a server leaves behind when it goes
// away refuses, and trying it again at once would never end.
void PulseAudioCoreAudio::serverMayHaveAppeared() {
  if (connected_ || connecting_) return;
  // The watch is set before the socket is looked for: one made in between is either found by the
  // check below or raises an event.
  watchForServer();
  const auto socket = socketFile();
  if (!socket || socket == triedSocket_) return;
  retriesLeft_ = 2;
  pulse().pa_threaded_mainloop_lock(mainloop_);
  connectLocked();
  pulse().pa_threaded_mainloop_unlock(mainloop_);
}

std::optional<PulseAudioCoreAudio::SocketFile> PulseAudioCoreAudio::socketFile() const {
  struct stat status {};
  if (!socketPath_ || ::stat(socketPath_->c_str(), &status) != 0) return std::nullopt;
  return SocketFile{static_cast<std::int64_t>(status.st_dev), static_cast<std::int64_t>(status.st_ino),
                    status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
}

// Watches the socket's folder, or the nearest folder above it that exists,
// for the socket (or the folders leading to it) being made.
void PulseAudioCoreAudio::watchForServer() {
  if (inotifyFd_ < 0 || !socketPath_) return;
  std::error_code error;
  std::filesystem::path folder = std::filesystem::path(*socketPath_).parent_path();
  // With /run/user/1000/pulse missing, this settles on /run/user/1000. When the pulse folder is
  // made, the event leads back here and the watch moves down into it.
  while (!folder.empty() && folder != folder.root_path() && !std::filesystem::is_directory(folder, error))
    folder = folder.parent_path();
  if (folder.empty() || folder.string() == watchedFolder_) return;
  // One folder is watched at a time. Removing a watch raises an event of its own, and the call it
  // brings finds the folder unchanged and adds nothing.
  if (watchDescriptor_ >= 0) ::inotify_rm_watch(inotifyFd_, watchDescriptor_);
  watchedFolder_ = folder.string();
  // The two SELF events report that the watched folder itself went away, so that the watch can
  // move up to a parent that still exists.
  watchDescriptor_ = ::inotify_add_watch(inotifyFd_, watchedFolder_.c_str(),
                                         IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
}

void PulseAudioCoreAudio::report(bool available) {
  // reported_ starts empty, so the first result is logged either way; after that only a change is,
  // and repeated failed tries stay silent.
  if (reported_ == available) return;
  reported_ = available;
  if (logger_) logger_->log(available ? "Audio: PulseAudio" : "Audio: unavailable");
}

// Notifies the listeners of exactly the properties whose value changed,
// appeared or went away.
void PulseAudioCoreAudio::refresh() {
  // With A=1, B=2, D=5 before and A=1, B=3, C=4 now, the first pass finds B and C, and the second
  // finds D, which the new map can no longer show.
  AudioPropertyMap next = audioPropertiesOf(state_, ids_);
  std::vector<AudioPropertyMap::key_type> changed;
  for (const auto& [key, value] : next) {
    auto it = properties_.find(key);
    if (it == properties_.end() || it->second != value) changed.push_back(key);
  }
  for (const auto& [key, value] : properties_) {
    if (!next.contains(key)) changed.push_back(key);
  }
  // The map is replaced before anyone is notified, so a listener that reads the property gets the
  // new value.
  properties_ = std::move(next);
  for (const auto& [object, address] : changed) listeners_.notify(object, address);
}

bool PulseAudioCoreAudio::hasProperty(AudioObjectId object, const PropertyAddress& address) const {
  return properties_.contains({object, address});
}

std::optional<std::uint32_t> PulseAudioCoreAudio::dataSize(AudioObjectId object, const PropertyAddress& address) const {
  auto it = properties_.find({object, address});
  if (it == properties_.end()) return std::nullopt;
  return dataSizeOf(it->second);
}

std::optional<PropertyValue> PulseAudioCoreAudio::read(AudioObjectId object, const PropertyAddress& address) const {
  auto it = properties_.find({object, address});
  if (it == properties_.end()) return std::nullopt;
  // A copy, because the next refresh() replaces the whole map.
  return it->second;
}

ListenerId PulseAudioCoreAudio::addListener(AudioObjectId object, const PropertyAddress& address,
                                            std::function<void()> listener) {
  return listeners_.add(object, address, std::move(listener));
}

bool PulseAudioCoreAudio::removeListener(AudioObjectId object, const PropertyAddress& address, ListenerId id) {
  return listeners_.remove(object, address, id);
}

bool PulseAudioCoreAudio::write(AudioObjectId object, const PropertyAddress& address, const PropertyValue& value) {
  // This is the loop's view, which can lag behind the server thread; runOperation() checks the
  // context's real state again under the lock.
  if (!connected_) return false;
  if (object == kAudioSystemObject && (address == global(audio_property::kDefaultOutputDevice) ||
                                       address == global(audio_property::kDefaultSystemOutputDevice)))
    return selectDefaultSink(value);
  // Past the default outputs only sinks can be written to, so an input device ends here with
  // false.
  const PulseDevice* sink = sinkWithId(object);
  if (!sink) return false;
  if (address == output(audio_property::kVolumeScalar)) return setVolume(*sink, value);
  if (address == output(audio_property::kMute)) return setMute(*sink, value);
  return false;
}

// The pointer leads into state_.sinks and holds until that entry is erased. Posted updates cannot
// do so while a write blocks the loop.
const PulseDevice* PulseAudioCoreAudio::sinkWithId(AudioObjectId id) {
  for (const auto& [index, sink] : state_.sinks) {
    if (ids_.sinkId(sink.name) == id) return &sink;
  }
  return nullptr;
}

// The server has one default output: alerts follow it, so 'sOut' selects
// the same device as 'dOut'.
bool PulseAudioCoreAudio::selectDefaultSink(const PropertyValue& value) {
  const auto id = integerOf(value);
  const PulseDevice* sink = id ? sinkWithId(*id) : nullptr;
  if (!sink) return false;
  // Already the default: success without troubling the server.
  if (state_.defaultSink == sink->name) return true;
  const std::string name = sink->name;
  const bool done = runOperation([&name](pa_context* context, auto done, void* userdata) {
    return pulse().pa_context_set_default_sink(context, name.c_str(), done, userdata);
  });
  // Shown at once; the server's own event follows with the same.
  if (done) {
    state_.defaultSink = name;
    refresh();
  }
  return done;
}

// Scales every channel alike, so a balance set elsewhere stays.
bool PulseAudioCoreAudio::setVolume(const PulseDevice& sink, const PropertyValue& value) {
  const auto* scalar = std::get_if<float>(&value);
  // The value must be a float; an integer is refused. NaN would pass through std::clamp unchanged
  // and has no meaningful rounding, so it is turned away here along with the infinities.
  if (!scalar || !std::isfinite(*scalar) || sink.channelVolumes.empty()) return false;
  pa_cvolume volume{};
  volume.channels = static_cast<std::uint8_t>(sink.channelVolumes.size());
  std::copy(sink.channelVolumes.begin(), sink.channelVolumes.end(), volume.values);
  // Out-of-range input is clamped rather than refused: 1.4 is taken as 1.0, and -0.2 as 0.
  const auto target = static_cast<pa_volume_t>(std::lround(std::clamp(*scalar, 0.0F, 1.0F) * kPulseVolumeNorm));
  // Brings the loudest channel to the target and the others in proportion: 40000 and 20000 scaled
  // to 30000 become 30000 and 15000.
  pulse().pa_cvolume_scale(&volume, target);
  const std::uint32_t index = sink.index;
  const bool done = runOperation([index, &volume](pa_context* context, auto done, void* userdata) {
    return pulse().pa_context_set_sink_volume_by_index(context, index, &volume, done, userdata);
  });
  // The copy takes the scaled volumes at once, so a read straight after the write agrees with it
  // before the server's event arrives.
  if (done) {
    if (auto it = state_.sinks.find(index); it != state_.sinks.end())
      it->second.channelVolumes.assign(volume.values, volume.values + volume.channels);
    refresh();
  }
  return done;
}

bool PulseAudioCoreAudio::setMute(const PulseDevice& sink, const PropertyValue& value) {
  const auto flag = integerOf(value);
  if (!flag) return false;
  // Any non-zero integer mutes, of either signedness.
  const bool muted = *flag != 0;
  const std::uint32_t index = sink.index;
  const bool done = runOperation([index, muted](pa_context* context, auto done, void* userdata) {
    return pulse().pa_context_set_sink_mute_by_index(context, index, muted ? 1 : 0, done, userdata);
  });
  if (done) {
    if (auto it = state_.sinks.find(index); it != state_.sinks.end()) it->second.muted = muted;
    refresh();
  }
  return done;
}

// Sends one request and waits for its answer; a server that goes away in
// between ends the wait with a failure.
bool PulseAudioCoreAudio::runOperation(const StartOperation& start) {
  // There is no main loop before start() or after it failed.
  if (!mainloop_) return false;
  Outcome outcome{mainloop_};
  bool done = false;
  // Held from sending to waiting, so the answer cannot be signalled before this thread is
  // listening for it.
  pulse().pa_threaded_mainloop_lock(mainloop_);
  if (context_ && pulse().pa_context_get_state(context_) == PA_CONTEXT_READY) {
    if (pa_operation* operation = start(context_, onSuccess, &outcome)) {
      // The signal is shared with onState(), so waking up does not mean this operation has
      // finished. The wait gives up the lock, without which the server thread could not deliver
      // the answer.
      while (pulse().pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pulse().pa_threaded_mainloop_wait(mainloop_);
      // An operation cut off by a lost connection ends as cancelled, not done, and the server may
      // also answer with a refusal; both give false.
      done = pulse().pa_operation_get_state(operation) == PA_OPERATION_DONE && outcome.success;
      pulse().pa_operation_unref(operation);
    }
  }
  pulse().pa_threaded_mainloop_unlock(mainloop_);
  return done;
}

}  // namespace platform
