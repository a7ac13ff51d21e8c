#pragma once

#include <optional>

#include "platform/power/power_sources.h"
#include "toolkit/channels/event_channel.h"

namespace runner {

// "marovell/battery/updates": the first power source's charge, charging and
// mains state, at listen and at every power-source notification, or the
// "no_power_source" error event on a machine without one. Loop-thread only.
// Not copyable.
class BatteryStreamHandler final : public tk::StreamHandler {
 public:
  explicit BatteryStreamHandler(platform::PowerSources& powerSources) : powerSources_(powerSources) {}
  BatteryStreamHandler(const BatteryStreamHandler&) = delete;
  BatteryStreamHandler& operator=(const BatteryStreamHandler&) = delete;

  // The event for a power source's description.
  static tk::Value eventFor(const tk::ValueMap& description);

  // Sends the present state, then follows the notifications. A notification
  // that cannot be created leaves only the first event.
  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

  bool isWatching() const { return runLoopSource_.has_value(); }

 private:
  void emitCurrentState();

  platform::PowerSources& powerSources_;
  std::optional<tk::EventSink> eventSink_;
  std::optional<platform::Subscription> runLoopSource_;
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner
