/*
 * Connects the UI to the host's now-playing channels. Host events are parsed into snapshots or app
 * sets and fed to the arbiter, whose stream updates() hands out. Commands go the other way over
 * the control channel, and send() and seek() first ask the arbiter whether an app is held so that
 * they can address it. The arbiter sits in one static slot and is replaced when the messenger
 * generation changes, so code should fetch it through arbiter() each time rather than keep a
 * reference.
 */
#include "ui/providers/now_playing/now_playing_provider.h"

#include <array>
#include <memory>
#include <string_view>

#include "channels/now_playing_keys.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"
#include "ui/providers/now_playing/now_playing_arbiter.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

namespace keys = now_playing;

tk::MethodChannel control() { return tk::MethodChannel(uiMessenger(), std::string(keys::kControlChannel)); }

// Drops the reply's value, so callers learn only that the call completed or failed.
tk::Future<void> invoke(std::string_view method, const tk::Value& arguments) {
  return control().invokeMethod(std::string(method), arguments).map([](const tk::Value&) {});
}

tk::Stream<std::optional<NowPlayingSnapshot>> systemUpdates() {
  // An event that fails to parse is filtered out, leaving the arbiter on its last snapshot. A
  // parsed nullopt passes through, since it means there is no system player.
  return tk::EventChannel(uiMessenger(), std::string(keys::kUpdatesChannel))
      .receiveBroadcastStream()
      .map([](const tk::Value& event) { return NowPlayingSnapshot::parse(event); })
      .where([](const tk::Result<std::optional<NowPlayingSnapshot>>& parsed) { return parsed.ok(); })
      .map([](const tk::Result<std::optional<NowPlayingSnapshot>>& parsed) { return parsed.value(); })
      .swallowErrors();
}

// A list of texts as a set; anything else is an error event, which the
// arbiter ignores.
tk::Stream<NowPlayingArbiter::AudioApps> audioOutput() {
  auto source = tk::EventChannel(uiMessenger(), std::string(keys::kAudioOutputChannel)).receiveBroadcastStream();
  return tk::Stream<NowPlayingArbiter::AudioApps>([source](tk::Observer<NowPlayingArbiter::AudioApps> out) {
    return source.listen(tk::Observer<tk::Value>{
        [out](const tk::Value& event) {
          NowPlayingArbiter::AudioApps apps;
          const tk::ValueList* list = event.toList();
          // One element that is not a text rejects the whole list; a partial set would count the
          // left-out apps as silent. An empty list is valid and means no app is producing sound.
          bool wellFormed = list != nullptr;
          if (list) {
            for (const tk::Value& element : *list) {
              if (!element.isString()) wellFormed = false;
              else apps.insert(*element.toString());
            }
          }
          if (wellFormed) {
            if (out.onData) out.onData(apps);
          } else if (out.onError) {
            out.onError(tk::Error::codecError("audio output: not a list of texts"));
          }
        },
        out.onError, out.onDone});
  });
}

struct ArbiterSlot {
  // At exit the messenger may already be gone.
  ~ArbiterSlot() {
    if (arbiter) arbiter->abandon();
  }
  std::uint64_t generation{0};
  std::unique_ptr<NowPlayingArbiter> arbiter;
};

// Built on first use and destroyed at exit, which runs the slot's destructor.
ArbiterSlot& slot() {
  static ArbiterSlot instance;
  return instance;
}

}  // namespace

NowPlayingArbiter& NowPlayingProvider::arbiter() {
  ArbiterSlot& s = slot();
  // True on first use and again after the messenger has been replaced; otherwise the existing
  // arbiter and its memory are kept.
  if (!s.arbiter || s.generation != uiMessengerGeneration()) {
    // The old arbiter's listenings belong to a messenger that is gone.
    if (s.arbiter) s.arbiter->abandon();
    s.generation = uiMessengerGeneration();
    s.arbiter = std::make_unique<NowPlayingArbiter>(systemUpdates(), &audioOutput);
  }
  return *s.arbiter;
}

tk::Stream<std::optional<NowPlayingSnapshot>> NowPlayingProvider::updates() { return arbiter().stream(); }

tk::Future<void> NowPlayingProvider::send(int command) {
  if (const auto& held = arbiter().heldBundle()) {
    return invoke(keys::kSendToMethod, tk::mapOf({{std::string(keys::kBundleKey), *held},
                                                  {std::string(keys::kCommandKey), tk::Value(command)}}));
  }
  return invoke(keys::kSendMethod, tk::Value(command));
}

tk::Future<void> NowPlayingProvider::seek(tk::Duration position) {
  // The cast cuts off any part below a millisecond: 12,345,678 microseconds become 12345 ms and
  // are sent as 12.345.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(position);
  tk::ValueMap arguments;
  arguments.emplace(tk::Value(keys::kSecondsKey), tk::Value(static_cast<double>(ms.count()) / 1000.0));
  // Unlike send(), which switches to another method for a held app, seek keeps one method and adds
  // the bundle only while an app is held.
  if (const auto& held = arbiter().heldBundle()) arguments.emplace(tk::Value(keys::kBundleKey), tk::Value(*held));
  return invoke(keys::kSeekMethod, tk::Value(std::move(arguments)));
}

tk::Future<void> NowPlayingProvider::setSpeed(double rate) { return invoke(keys::kSetSpeedMethod, tk::Value(rate)); }

tk::Future<void> NowPlayingProvider::activateSourceApp(const std::string& bundleIdentifier) {
  return invoke(keys::kActivateSourceAppMethod, tk::Value(bundleIdentifier));
}

void NowPlayingProvider::setMediaKeyHandler(std::function<void(const std::string& key)> handler) {
  // An empty function is caught here, so the callback below can call its handler without checking
  // it.
  if (!handler) {
    control().setMethodCallHandler(nullptr);
    return;
  }
  control().setMethodCallHandler([handler = std::move(handler)](const tk::MethodCall& call, tk::MethodResult result) {
    if (call.method == keys::kMediaKeyMethod && call.arguments.isString()) handler(*call.arguments.toString());
    result.success();
  });
}

bool NowPlayingProvider::isSpokenWord(const NowPlayingSnapshot& snapshot) {
  static constexpr std::array<std::string_view, 6> kSpokenWordApps{
      "com.apple.podcasts", "com.apple.iBooksX", "com.apple.Books", "au.com.shiftyjelly.podcasts",
      "com.overcast.Overcast", "com.audible.mac"};
  // The comparison is exact and case-sensitive, so "com.apple.podcasts" matches but
  // "com.apple.Podcasts" does not.
  for (std::string_view app : kSpokenWordApps)
    if (snapshot.bundleIdentifier == app) return true;
  return false;
}

}  // namespace ui
