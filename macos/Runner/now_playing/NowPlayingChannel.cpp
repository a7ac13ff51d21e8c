/*
 * Joins the UI layer to the adapter, the scripted players and the media keys. Listening starts the
 * adapter's stream, whose states go straight to the event sink, while audio output has a stream
 * handler of its own. Control calls are checked and then routed: one that names a bundle goes to
 * the scripted player or to app activation, the others to the adapter. Key presses travel the
 * other way, from two event monitors out through the control channel, so registerOn() creates that
 * channel before it adds the monitors.
 */
#include "macos/Runner/now_playing/NowPlayingChannel.h"

#include <cmath>
#include <vector>

#include "channels/now_playing_keys.h"

namespace runner {

namespace keys = ui::now_playing;

namespace {

constexpr const char* kBadArgs = "bad_args";

// Un-minimises every window of the app and raises the first. May block on a
// slow app, so it runs off the loop.
void unminimizeAndRaiseWindows(platform::Accessibility& accessibility, std::int32_t pid) {
  // 1.
  const platform::AXElement application = accessibility.applicationElement(pid);
  // 2.
  const auto windowsValue = accessibility.copyAttribute(application, "AXWindows");
  const auto* windows = windowsValue ? std::get_if<std::vector<platform::AXElement>>(&*windowsValue) : nullptr;
  if (!windows || windows->empty()) return;
  // 3.
  for (platform::AXElement window : *windows) {
    const auto minimized = accessibility.copyAttribute(window, "AXMinimized");
    const bool* isMinimized = minimized ? std::get_if<bool>(&*minimized) : nullptr;
    // Written only where the window is known to be minimised; one whose state cannot be read is
    // left alone.
    if (isMinimized && *isMinimized) accessibility.setAttribute(window, "AXMinimized", false);
  }
  // 4.
  accessibility.performAction(windows->front(), "AXRaise");
}

// A failed future counts as false, so the caller gets a boolean and no error. The result is copied
// into the callback because the answer may come after this function has returned.
void replyBool(const tk::MethodResult& result, const tk::Future<bool>& answer) {
  answer.then([result](const tk::Result<bool>& outcome) { result.success(outcome.ok() && outcome.value()); });
}

}  // namespace

NowPlayingChannel::NowPlayingChannel(NowPlayingServices services, std::optional<QString> resourcesFolder)
    : services_(services),
      adapter_(std::move(resourcesFolder)),
      audioOutputChannel_(services.audio, services.processPaths, services.bundles),
      scriptedPlayer_(services.applications, services.scripts, blockingWork_) {}

NowPlayingChannel::~NowPlayingChannel() {
  // The streams borrow this object; the control handler holds it weakly and
  // may stay.
  if (messenger_) {
    tk::EventChannel(*messenger_, std::string(keys::kUpdatesChannel)).setStreamHandler(nullptr);
    tk::EventChannel(*messenger_, std::string(keys::kAudioOutputChannel)).setStreamHandler(nullptr);
  }
}

void NowPlayingChannel::registerOn(tk::BinaryMessenger& messenger) {
  messenger_ = &messenger;
  tk::EventChannel(messenger, std::string(keys::kUpdatesChannel)).setStreamHandler(this);
  tk::EventChannel(messenger, std::string(keys::kAudioOutputChannel)).setStreamHandler(&audioOutputChannel_);

  controlChannel_.emplace(messenger, std::string(keys::kControlChannel));
  const std::weak_ptr<void> alive = life_.handle();
  // The plain this is passed on only while the handle lives; afterwards handleCall() gets null and
  // still answers, so a late call is not left waiting.
  controlChannel_->setMethodCallHandler([this, alive](const tk::MethodCall& call, tk::MethodResult result) {
    handleCall(alive.expired() ? nullptr : this, call, result);
  });

  // Neither monitor consumes the key: the system and the players still get it.
  const std::uint64_t mask = platform::eventMask(platform::kEventTypeSystemDefined);
  mediaKeyGlobalMonitor_ = services_.eventMonitors.addGlobalMonitor(mask, [this, alive](const platform::InputEvent& event) {
    // Tested before services_ is read, since that already goes through this.
    if (alive.expired()) return;
    // While the panel is key the local monitor sees the key; report it once.
    if (services_.eventMonitors.applicationHasKeyWindow()) return;
    handlePossibleMediaKey(event);
  });
  mediaKeyLocalMonitor_ = services_.eventMonitors.addLocalMonitor(
      mask, [this, alive](const platform::InputEvent& event) -> std::optional<platform::InputEvent> {
        if (!alive.expired()) handlePossibleMediaKey(event);
        return event;
      });
}

std::optional<tk::Error> NowPlayingChannel::onListen(const tk::Value&, tk::EventSink events) {
  adapter_.start([events](const tk::Value& state) { events.success(state); });
  return std::nullopt;
}

std::optional<tk::Error> NowPlayingChannel::onCancel(const tk::Value&) {
  adapter_.stop();
  return std::nullopt;
}

// Here self is null once the channel is gone. Arguments are checked before self, so a malformed
// call gets the same error either way, and a well-formed one then gets a plain reply with nothing
// run.
void NowPlayingChannel::handleCall(NowPlayingChannel* self, const tk::MethodCall& call, const tk::MethodResult& result) {
  const tk::Value& args = call.arguments;
  if (call.method == keys::kSendMethod) {
    const auto command = args.toInt();
    if (!command) return result.error(kBadArgs, "Expected a command id");
    if (self) self->adapter_.send(*command);
    return result.success();
  }
  if (call.method == keys::kSendToMethod) {
    const tk::Value* bundle = args.find(keys::kBundleKey);
    const tk::Value* command = args.find(keys::kCommandKey);
    if (!bundle || !bundle->isString() || !command || !command->isInt())
      return result.error(kBadArgs, "Expected a bundle and a command id");
    if (!self) return result.success(false);
    return replyBool(result, self->scriptedPlayer_.send(*bundle->toString(), *command->toInt()));
  }
  if (call.method == keys::kSeekMethod) {
    const tk::Value* seconds = args.find(keys::kSecondsKey);
    const auto value = seconds ? seconds->toDouble() : std::nullopt;
    // A position that no whole count of microseconds expresses (+infinity,
    // or beyond 64 bits) is as unusable as no number at all.
    if (!value || !NowPlayingAdapter::seekMicroseconds(*value)) return result.error(kBadArgs, "Expected seconds");
    // The bundle is optional here, unlike in the send-to call: without a string bundle the
    // position goes to the adapter.
    const tk::Value* bundle = args.find(keys::kBundleKey);
    if (bundle && bundle->isString()) {
      if (!self) return result.success(false);
      return replyBool(result, self->scriptedPlayer_.seek(*bundle->toString(), *value));
    }
    if (self) self->adapter_.seek(*value);
    // True means the position was usable, not that a player moved, as the adapter's run is not
    // waited for.
    return result.success(true);
  }
  if (call.method == keys::kSetSpeedMethod) {
    const auto rate = args.toDouble();
    // The adapter would drop a non-finite rate and return false; testing here gives the caller an
    // error instead.
    if (!rate || !std::isfinite(*rate)) return result.error(kBadArgs, "Expected a rate");
    if (self) self->adapter_.setSpeed(*rate);
    return result.success();
  }
  if (call.method == keys::kActivateSourceAppMethod) {
    const std::string* bundle = args.toString();
    if (!bundle) return result.error(kBadArgs, "Expected a bundle identifier");
    if (!self) return result.success();
    // The reply waits for the window work, if there is any, and a failure there still answers
    // success.
    self->activateApp(*bundle).then([result](const tk::Result<void>&) { result.success(); });
    return;
  }
  result.notImplemented();
}

tk::Future<void> NowPlayingChannel::activateApp(const std::string& bundleIdentifier) {
  // 1. A running app comes forward with all of its windows.
  const auto running = services_.applications.runningApplications(bundleIdentifier);
  if (!running.empty()) {
    const std::int32_t pid = running.front().pid;
    services_.applications.activate(pid);
    if (!accessibilityIsAvailable()) return tk::Future<void>::ready();
    platform::Accessibility* accessibility = &services_.accessibility;
    // The job captures the service pointer and the pid but not this, because it runs away from the
    // loop thread.
    return blockingWork_.run<void>([accessibility, pid] { unminimizeAndRaiseWindows(*accessibility, pid); });
  }
  // 2. Otherwise it is launched, when it is installed.
  if (const auto location = services_.applications.applicationLocation(bundleIdentifier))
    services_.applications.openApplication(*location);
  return tk::Future<void>::ready();
}

// The grant is read anew at each call, so permission given later takes effect at the next
// activation. The prompt is asked for at most once per channel object, and only when the grant is
// absent.
bool NowPlayingChannel::accessibilityIsAvailable() {
  if (services_.accessibility.isProcessTrusted()) return true;
  if (accessibilityPromptShown_) return false;
  accessibilityPromptShown_ = true;
  return services_.accessibility.isProcessTrustedWithPrompt();
}

// Reads the key state from bits 8 to 15 of data1 and the key code from bits 16 to 31. For
// 0x00100A00 the state is 0x0A and the code 0x10, that is 16, which gives playPause; 0x00100B00
// fails the state test and gives nothing.
std::optional<std::string> NowPlayingChannel::mediaKeyName(const platform::InputEvent& event) {
  constexpr std::int16_t kAuxiliaryControlButtons = 8;
  constexpr std::int64_t kKeyDown = 0x0A;
  if (event.type != platform::kEventTypeSystemDefined || event.subtype != kAuxiliaryControlButtons) return std::nullopt;
  // Bits 8 to 15 carry the key state; the low byte (the repeat flag) is not read.
  if (((event.data1 >> 8) & 0xFF) != kKeyDown) return std::nullopt;
  switch ((event.data1 >> 16) & 0xFFFF) {
    case 16: return "playPause";
    case 17:
    case 19: return "next";
    case 18:
    case 20: return "previous";
    default: return std::nullopt;
  }
}

void NowPlayingChannel::handlePossibleMediaKey(const platform::InputEvent& event) {
  const auto name = mediaKeyName(event);
  if (name && controlChannel_) controlChannel_->invokeMethodWithoutReply(std::string(keys::kMediaKeyMethod), tk::Value(*name));
}

}  // namespace runner
