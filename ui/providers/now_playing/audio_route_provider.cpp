/*
 * Carries audio route events and output commands between the host and the UI. Route events arrive
 * as a broadcast stream and are parsed by AudioRouteSnapshot. Commands all go through one helper,
 * which invokes a method on the control channel and passes the reply to a reader from the values
 * file. Because those readers map null to a neutral answer, a failed call needs no separate error
 * path.
 */
#include "ui/providers/now_playing/audio_route_provider.h"

#include <cstdint>
#include <string>
#include <type_traits>

#include "channels/audio_route_keys.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

namespace keys = audio_route;

// Calls `method` and reads the reply with `read`; a failed call reads as null.
template <typename T, typename Read>
tk::Future<T> call(std::string_view method, const tk::Value& arguments, Read read) {
  // Captured by copy in the reply callback, so it can be completed after this function has
  // returned.
  tk::Promise<T> answer;
  tk::MethodChannel(uiMessenger(), std::string(keys::kControlChannel))
      .invokeMethod(std::string(method), arguments)
      .then([answer, read](const tk::Result<tk::Value>& reply) {
        if constexpr (std::is_void_v<T>) {
          answer.succeed();
        } else {
          // A failed call and a null reply look the same to `read`, so every reader passed here
          // must accept null.
          answer.succeed(read(reply.ok() ? reply.value() : tk::Value()));
        }
      });
  return answer.future();
}

}  // namespace

tk::Stream<std::optional<AudioRouteSnapshot>> AudioRouteProvider::updates() {
  using Parsed = tk::Result<std::optional<AudioRouteSnapshot>>;
  // The filter has to sit between the two maps, since value() is taken only from results that
  // parsed. A route of nullopt is a successful parse and passes through.
  return tk::EventChannel(uiMessenger(), std::string(keys::kUpdatesChannel))
      .receiveBroadcastStream()
      .map([](const tk::Value& event) { return AudioRouteSnapshot::fromEvent(event); })
      .where([](const Parsed& parsed) { return parsed.ok(); })
      .map([](const Parsed& parsed) { return parsed.value(); })
      .swallowErrors();
}

tk::Future<std::vector<AudioOutputDevice>> AudioOutputControl::list() {
  return call<std::vector<AudioOutputDevice>>(keys::kListMethod, {}, &AudioOutputDevice::listFromReply);
}

tk::Future<bool> AudioOutputControl::select(std::int64_t id) {
  // The codec's narrower integer where it holds the id, as any peer writes it.
  const bool narrow = id >= INT32_MIN && id <= INT32_MAX;
  // Id 80 is sent as a 32-bit integer, 3000000000 as a 64-bit one.
  const tk::Value argument = narrow ? tk::Value(static_cast<std::int32_t>(id)) : tk::Value(id);
  return call<bool>(keys::kSelectMethod, argument, &selectedFromReply);
}

tk::Future<AudioVolume> AudioVolumeControl::read() {
  return call<AudioVolume>(keys::kGetVolumeMethod, {}, &AudioVolume::fromReply);
}

tk::Future<void> AudioVolumeControl::setVolume(double volume) {
  return call<void>(keys::kSetVolumeMethod, tk::Value(volume), [](const tk::Value&) {});
}

tk::Future<void> AudioVolumeControl::setMuted(bool muted) {
  return call<void>(keys::kSetMutedMethod, tk::Value(muted), [](const tk::Value&) {});
}

}  // namespace ui
