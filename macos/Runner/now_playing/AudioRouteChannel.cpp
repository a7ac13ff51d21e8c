/*
 * Connects the UI layer to audio output over two channels. Listening to the updates stream starts
 * the adapter, which then feeds the sink itself, and cancelling stops it. Control calls go a
 * separate way: their handler holds only the audio store, builds a device helper for the one call
 * and answers with its result, so they work whether or not a listener is present.
 */
#include "macos/Runner/now_playing/AudioRouteChannel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "macos/Runner/now_playing/AudioOutputDevices.h"

#include "channels/audio_route_keys.h"

namespace runner {

namespace keys = ui::audio_route;

namespace {

// A device id from the caller: a number within 32 bits unsigned, a double
// taken by its whole part. Anything else (a negative or too large number
// among them, which would otherwise wrap to another device) selects nothing.
std::optional<platform::AudioObjectId> deviceId(const tk::Value& argument) {
  // 4294967295, which a double holds exactly, so neither comparison below is blurred by rounding.
  constexpr double kMax = std::numeric_limits<platform::AudioObjectId>::max();
  if (const auto id = argument.toInt()) {
    if (*id < 0 || *id > static_cast<std::int64_t>(kMax)) return std::nullopt;
    return static_cast<platform::AudioObjectId>(*id);
  }
  if (const auto id = argument.toDouble()) {
    // The range is tested before the cast, since casting a double that does not fit is undefined.
    // 7.9 gives 7, while -0.5 and 4294967295.5 are refused although their whole parts would fit.
    if (!std::isfinite(*id) || *id < 0 || *id > kMax) return std::nullopt;
    return static_cast<platform::AudioObjectId>(*id);
  }
  return std::nullopt;
}

tk::Value deviceList(const std::vector<AudioOutputDevices::Device>& devices) {
  tk::ValueList list;
  for (const auto& device : devices)
    list.emplace_back(tk::mapOf({{std::string(keys::kId), tk::Value(device.id)},
                                 {std::string(keys::kName), device.name},
                                 {std::string(keys::kIsBuiltIn), device.isBuiltIn},
                                 {std::string(keys::kIsCurrent), device.isCurrent}}));
  return tk::Value(std::move(list));
}

}  // namespace

AudioRouteChannel::~AudioRouteChannel() {
  // The stream was registered with a plain pointer to this object, so it must be withdrawn while
  // the messenger still exists.
  if (messenger_) tk::EventChannel(*messenger_, std::string(keys::kUpdatesChannel)).setStreamHandler(nullptr);
}

void AudioRouteChannel::registerOn(tk::BinaryMessenger& messenger) {
  messenger_ = &messenger;
  tk::EventChannel(messenger, std::string(keys::kUpdatesChannel)).setStreamHandler(this);
  // A local pointer is captured because naming audio_ inside the handler would capture this.
  platform::CoreAudio* audio = &audio_;
  tk::MethodChannel(messenger, std::string(keys::kControlChannel))
      .setMethodCallHandler([audio](const tk::MethodCall& call, tk::MethodResult result) {
        handleControlCall(*audio, call, result);
      });
}

std::optional<tk::Error> AudioRouteChannel::onListen(const tk::Value&, tk::EventSink events) {
  adapter_.start(std::move(events));
  return std::nullopt;
}

std::optional<tk::Error> AudioRouteChannel::onCancel(const tk::Value&) {
  adapter_.stop();
  return std::nullopt;
}

void AudioRouteChannel::handleControlCall(platform::CoreAudio& audio, const tk::MethodCall& call,
                                          const tk::MethodResult& result) {
  AudioOutputDevices devices(audio);
  const tk::Value& args = call.arguments;
  if (call.method == keys::kListMethod) return result.success(deviceList(devices.list()));
  if (call.method == keys::kGetVolumeMethod) {
    const auto volume = devices.volume();
    // All three keys are present even without a volume; 0.0 and false then only fill their places.
    return result.success(tk::mapOf({{std::string(keys::kSupported), volume.has_value()},
                                     {std::string(keys::kVolume), volume ? static_cast<double>(volume->volume) : 0.0},
                                     {std::string(keys::kMuted), volume ? volume->muted : false}}));
  }
  if (call.method == keys::kSetVolumeMethod) {
    // Clamped while still a double: narrowing an out-of-range double to a
    // float is undefined.
    const double value = args.toDouble().value_or(0.0);
    // Clamping would not remove a NaN, so it is caught first; 1.7 becomes 1.0 and -2 becomes 0.0.
    const float narrowed = std::isnan(value) ? 0.0f : static_cast<float>(std::clamp(value, 0.0, 1.0));
    return result.success(devices.setVolume(narrowed));
  }
  if (call.method == keys::kSetMutedMethod) {
    // A boolean is taken as it is, a number mutes unless it is zero, and anything else unmutes.
    bool muted = false;
    if (const auto flag = args.toBool())
      muted = *flag;
    else if (const auto number = args.toDouble())
      muted = *number != 0.0;
    return result.success(devices.setMuted(muted));
  }
  if (call.method == keys::kSelectMethod) {
    const auto id = deviceId(args);
    return result.success(id ? devices.select(*id) : false);
  }
  result.notImplemented();
}

}  // namespace runner
