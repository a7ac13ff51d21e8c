/*
 * Turns the system's default-output property into events for one sink. start() emits the current
 * device and installs a property listener whose callback emits again, so the first report and the
 * later ones take the same path through emitCurrentDevice(), which reads the device afresh each
 * time.
 */
#include "macos/Runner/now_playing/AudioRouteAdapter.h"

#include "channels/audio_route_keys.h"

namespace runner {

namespace keys = ui::audio_route;

namespace {

namespace prop = platform::audio_property;

const platform::PropertyAddress kDefaultOutput{prop::kDefaultOutputDevice};

}  // namespace

AudioRouteAdapter::~AudioRouteAdapter() { stop(); }

void AudioRouteAdapter::start(tk::EventSink sink) {
  // 1.
  eventSink_ = std::move(sink);
  emitCurrentDevice();
  // 2.
  if (listener_ == 0)
    listener_ = audio_.addListener(platform::kAudioSystemObject, kDefaultOutput, life_.guard([this] { emitCurrentDevice(); }));
}

void AudioRouteAdapter::stop() {
  eventSink_.reset();
  if (listener_ != 0) {
    audio_.removeListener(platform::kAudioSystemObject, kDefaultOutput, listener_);
    // Zero marks the listener as gone, so a second stop() removes nothing and a later start()
    // installs anew.
    listener_ = 0;
  }
}

void AudioRouteAdapter::emitCurrentDevice() {
  // 1.
  if (!eventSink_) return;
  // 2.
  const auto device = audio_.readUInt32(platform::kAudioSystemObject, kDefaultOutput);
  const auto name = device ? deviceName(*device) : std::nullopt;
  if (!name) return eventSink_->error(std::string(keys::kNoOutputDevice), "No default output device");
  // 3.
  const auto transport = audio_.readUInt32(*device, {prop::kTransportType});
  // An unreadable transport compares unequal, so such a device counts as not built in.
  eventSink_->success(tk::Value(tk::mapOf({{std::string(keys::kName), *name}, {std::string(keys::kIsBuiltIn), transport == platform::kTransportBuiltIn}})));
}

std::optional<std::string> AudioRouteAdapter::deviceName(platform::AudioObjectId device) const {
  return audio_.readString(device, {prop::kName});
}

}  // namespace runner
