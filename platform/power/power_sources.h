#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/support/subscription.h"
#include "toolkit/foundation/value.h"
#include "toolkit/scheduling/scheduler.h"

namespace platform {

// Keys of a power source's description, spelled as the system's power-source
// interface spells them. Capacities are integers, the flags booleans, the
// state a text.
namespace power_source_key {
inline constexpr std::string_view kCurrentCapacity = "Current Capacity";
inline constexpr std::string_view kMaxCapacity = "Max Capacity";
inline constexpr std::string_view kIsCharging = "Is Charging";
inline constexpr std::string_view kIsCharged = "Is Charged";
inline constexpr std::string_view kPowerSourceState = "Power Source State";
}  // namespace power_source_key

inline constexpr std::string_view kACPowerState = "AC Power";
inline constexpr std::string_view kBatteryPowerState = "Battery Power";

// The machine's power sources. Loop-thread only.
class PowerSources {
 public:
  virtual ~PowerSources() = default;

  // The first power source's description; none when the machine has none.
  // A key whose value cannot be read is left out.
  virtual std::optional<tk::ValueMap> firstSourceDescription() const = 0;
  // Calls `changed` on the loop when the sources may have changed, until the
  // subscription ends; none when the notification cannot be created.
  virtual std::optional<Subscription> notifyChanges(std::function<void()> changed) = 0;
};

// Power sources whose description tests and the demo set. Every change
// notifies at once. Not copyable.
class SimulatedPowerSources final : public PowerSources {
 public:
  SimulatedPowerSources() = default;
  SimulatedPowerSources(const SimulatedPowerSources&) = delete;
  SimulatedPowerSources& operator=(const SimulatedPowerSources&) = delete;

  // A battery at `percent` of 100, charging or not, on mains or not.
  static tk::ValueMap battery(int percent, bool charging, bool onACPower, bool charged = false);

  // None: no power source. Notifies every subscriber.
  void setDescription(std::optional<tk::ValueMap> description);
  // A notification without a change, as the system sends now and then.
  void notify() { listeners_.notify(); }
  void setNotificationFails(bool fails) { notificationFails_ = fails; }
  std::size_t subscriberCount() const { return subscriberCount_; }

  std::optional<tk::ValueMap> firstSourceDescription() const override { return description_; }
  std::optional<Subscription> notifyChanges(std::function<void()> changed) override;

 private:
  std::optional<tk::ValueMap> description_;
  bool notificationFails_{false};
  std::size_t subscriberCount_{0};
  ListenerList<> listeners_;
};

// The machine's own batteries and chargers, read from the kernel's power
// supply folder (normally /sys/class/power_supply). The files give no change
// notification (the kernel's change events need a netlink listener and do not
// come for every step of the charge), so a subscription reads them every few
// seconds and notifies only when the description changed. Not copyable.
class SysfsPowerSources final : public PowerSources {
 public:
  static constexpr tk::Duration kDefaultReadInterval = std::chrono::seconds(5);

  explicit SysfsPowerSources(QString root = QStringLiteral("/sys/class/power_supply"),
                             tk::Scheduler& scheduler = tk::Scheduler::instance(),
                             tk::Duration readInterval = kDefaultReadInterval);
  SysfsPowerSources(const SysfsPowerSources&) = delete;
  SysfsPowerSources& operator=(const SysfsPowerSources&) = delete;

  // The first supply of type Battery by name that is the machine's own (not a
  // "Device" scope such as a mouse) and present; none without one.
  std::optional<tk::ValueMap> firstSourceDescription() const override;
  std::optional<Subscription> notifyChanges(std::function<void()> changed) override;

 private:
  QString root_;
  tk::Scheduler& scheduler_;
  tk::Duration readInterval_;
};

}  // namespace platform
