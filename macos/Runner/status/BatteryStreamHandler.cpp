/*
 * Turns the first power source's description into a map and sends it to the listener. onListen()
 * stores the sink, sends the present state and then subscribes; each notification reads the
 * description afresh in emitCurrentState(). onCancel() drops the subscription and the sink, and
 * without a sink nothing is read or sent.
 */
#include "macos/Runner/status/BatteryStreamHandler.h"

#include <string>

#include "channels/battery_keys.h"

namespace runner {

namespace {

using namespace platform::power_source_key;

// A boolean entry; false when absent or of another kind.
bool flag(const tk::ValueMap& description, std::string_view key) {
  const auto it = description.find(tk::Value(key));
  return it != description.end() && it->second.toBool().value_or(false);
}

}  // namespace

// The percentage is a fraction: 40 of 80 gives 0.5. A missing current capacity counts as 0 and a
// missing maximum as 100, while a maximum of zero or less gives 0 instead of a division. The
// result is not limited to 1.
tk::Value BatteryStreamHandler::eventFor(const tk::ValueMap& description) {
  const auto entry = [&](std::string_view key) -> const tk::Value* {
    const auto it = description.find(tk::Value(key));
    return it == description.end() ? nullptr : &it->second;
  };
  // 4.
  const tk::Value* currentEntry = entry(kCurrentCapacity);
  const double current = currentEntry ? static_cast<double>(currentEntry->toInt().value_or(0)) : 0.0;
  // 5.
  double percentage = current / 100.0;
  if (const tk::Value* maxEntry = entry(kMaxCapacity)) {
    const double max = static_cast<double>(maxEntry->toInt().value_or(100));
    percentage = max > 0 ? current / max : 0.0;
  }
  // 6.
  const tk::Value* state = entry(kPowerSourceState);
  const bool onACPower = state && state->toString() && *state->toString() == platform::kACPowerState;
  // 7.
  return tk::mapOf({{std::string(ui::battery::kPercentage), percentage},
                    {std::string(ui::battery::kIsCharging), flag(description, kIsCharging)},
                    {std::string(ui::battery::kIsCharged), flag(description, kIsCharged)},
                    {std::string(ui::battery::kIsOnACPower), onACPower}});
}

std::optional<tk::Error> BatteryStreamHandler::onListen(const tk::Value&, tk::EventSink events) {
  // Stored before the first emission, which would do nothing without a sink.
  eventSink_ = events;
  emitCurrentState();
  // A second listen replaces the notification instead of adding one.
  runLoopSource_.reset();
  runLoopSource_ = powerSources_.notifyChanges(lifeGuard_.guard([this] { emitCurrentState(); }));
  return std::nullopt;
}

std::optional<tk::Error> BatteryStreamHandler::onCancel(const tk::Value&) {
  runLoopSource_.reset();
  eventSink_.reset();
  return std::nullopt;
}

void BatteryStreamHandler::emitCurrentState() {
  // 1.
  if (!eventSink_) return;
  // 2. and 3.
  const auto description = powerSources_.firstSourceDescription();
  if (!description) {
    eventSink_->error(std::string(ui::battery::kNoPowerSourceCode), std::string(ui::battery::kNoPowerSourceMessage));
    return;
  }
  eventSink_->success(eventFor(*description));
}

}  // namespace runner
