#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/foundation/future.h"
#include "toolkit/foundation/stream.h"
#include "ui/providers/now_playing/audio_route_values.h"

namespace ui {

// The host's route stream, read. Malformed events and error events (no
// default output) are dropped, so the last route stays in force.
class AudioRouteProvider final {
 public:
  AudioRouteProvider() = delete;
  // A route, or nullopt when the host names none. A new pipeline on the UI
  // messenger at each call.
  static tk::Stream<std::optional<AudioRouteSnapshot>> updates();
};

// The output devices. Never fails: every failure is the neutral answer.
class AudioOutputControl final {
 public:
  AudioOutputControl() = delete;
  // All the devices in the host's order, or none at all on any failure.
  static tk::Future<std::vector<AudioOutputDevice>> list();
  // True when the host made the device the default output.
  static tk::Future<bool> select(std::int64_t id);
};

// The system volume of the default output. Never fails.
class AudioVolumeControl final {
 public:
  AudioVolumeControl() = delete;
  // The neutral value (not supported, 0, not muted) on any failure.
  static tk::Future<AudioVolume> read();
  // Complete when the call does; failures and the reply are ignored.
  static tk::Future<void> setVolume(double volume);
  static tk::Future<void> setMuted(bool muted);
};

}  // namespace ui
