/*
 * Joins call detection to the UI layer's two channels. Listening starts the adapter and cancelling
 * stops it; in between, updates pass from the adapter through send() to the event sink. Control
 * calls take the other direction: perform() checks the arguments, finds the live session and has
 * the adapter open its app. The adapter borrows the tab cache and the camera indicator held here,
 * so it must be destroyed before them.
 */
#include "macos/Runner/calls/CallActivityChannel.h"

#include "channels/call_activity_keys.h"

namespace runner {

namespace keys = ui::call_activity;

CallActivityChannel::CallActivityChannel(CallActivityServices services)
    : services_(services),
      tabs_(services.applications, services.scripts, services.scheduler),
      cameraIndicator_("camera", services.logTool, services.scheduler) {
  auto watcher = std::make_unique<CallAudioWatcher>(
      services.audio, services.processPaths, CallAudioWatcher::catalogResolver(services.bundles, services.applications));
  adapter_ = std::make_unique<CallActivityAdapter>(
      std::move(watcher),
      CallDetectionServices{services.applications, services.accessibility, tabs_, services.scheduler});
  adapter_->setEmit(life_.guard([this](const CallActivityAdapter::Emission& emission) { send(emission); }));
  const std::weak_ptr<void> alive = life_.handle();
  adapter_->setCameraProbe([this, alive](std::function<void(bool)> onState) -> std::function<void()> {
    if (alive.expired()) return [] {};
    return startCameraProbe(std::move(onState));
  });
}

// The adapter goes first: stopping it may stop the camera indicator, which
// is still here. The method handler holds this object weakly.
CallActivityChannel::~CallActivityChannel() { adapter_.reset(); }

void CallActivityChannel::registerOn(tk::BinaryMessenger& messenger) {
  tk::EventChannel(messenger, std::string(keys::kUpdatesChannel)).setStreamHandler(this);
  controlChannel_.emplace(messenger, std::string(keys::kControlChannel));
  const std::weak_ptr<void> alive = life_.handle();
  controlChannel_->setMethodCallHandler([this, alive](const tk::MethodCall& call, tk::MethodResult result) {
    // A call that arrives after this object is gone is still answered, with false: the handle is
    // tested first, so perform() is not reached.
    result.success(!alive.expired() && perform(call));
  });
}

std::optional<tk::Error> CallActivityChannel::onListen(const tk::Value&, tk::EventSink events) {
  // Stored before the start, because start() pumps at once and send() drops an event that finds no
  // sink.
  eventSink_ = std::move(events);
  adapter_->start();
  return std::nullopt;
}

std::optional<tk::Error> CallActivityChannel::onCancel(const tk::Value&) {
  adapter_->stop();
  eventSink_.reset();
  return std::nullopt;
}

bool CallActivityChannel::perform(const tk::MethodCall& call) {
  // 1.
  if (call.method != keys::kPerformMethod) return false;
  // 2.
  const tk::Value* id = call.arguments.find(keys::kPerformId);
  const tk::Value* action = call.arguments.find(keys::kPerformAction);
  // A missing argument and one that is not text are treated alike, so the dereferences below have
  // a value.
  if (!id || !id->toString() || !action || !action->toString()) return false;
  // 3.
  if (*action->toString() != keys::kActionOpen) return false;
  // 5.
  const auto session = adapter_->tracker().liveSession(*id->toString());
  // The session is looked up at the time of the call, so the id of a call that has ended answers
  // false. App and title come from the session, not from the caller.
  if (!session) return false;
  // 6.
  return adapter_->openApp(session->app, session->title);
}

void CallActivityChannel::send(const CallActivityAdapter::Emission& emission) const {
  // 1.
  tk::ValueMap event = emission.fields;
  if (emission.icon) event[tk::Value(keys::kIcon)] = *emission.icon;
  // 2. An event while nobody listens is dropped.
  if (eventSink_) eventSink_->success(tk::Value(std::move(event)));
}

std::function<void()> CallActivityChannel::startCameraProbe(std::function<void(bool)> onState) {
  // 2. States reach the adapter on a later turn of the loop.
  cameraIndicator_.start([&scheduler = services_.scheduler, onState = std::move(onState)](bool inUse) {
    scheduler.post([onState, inUse] { onState(inUse); });
  });
  // 3.
  return life_.guard([this] { cameraIndicator_.stop(); });
}

}  // namespace runner
