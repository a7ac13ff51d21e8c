/*
 * Describes the machine's battery as a map, either set by hand or read from supply folders, and
 * tells subscribers when it changes. The simulated source stores what it is given and notifies its
 * listeners. The sysfs source builds the map afresh on every read, and a subscription repeats that
 * read on a timer and compares it with the last result. Both kinds of subscription capture the
 * source they came from, so it must outlive them.
 */
#include "platform/power/power_sources.h"

#include <QDir>
#include <QFile>
#include <charconv>
#include <memory>

namespace platform {

namespace {

// A supply's attribute file, trimmed; none when it cannot be read.
std::optional<QByteArray> attribute(const QDir& supply, const char* name) {
  QFile file(supply.filePath(QString::fromLatin1(name)));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Attribute files are a line or two; a larger one is not an attribute.
  return file.read(4096).trimmed();
}

// A whole decimal number within 64 bits; anything else is no number.
std::optional<std::int64_t> wholeNumber(const QByteArray& text) {
  std::int64_t value = 0;
  const char* end = text.constData() + text.size();
  const auto [stop, error] = std::from_chars(text.constData(), end, value);
  // from_chars also succeeds on a number followed by other text, so the stopping point is checked
  // too: "85%" stops at the percent sign and gives none.
  if (text.isEmpty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

// A missing type file rules the supply out, while a missing scope or present file does not.
bool isMachineBattery(const QDir& supply) {
  if (attribute(supply, "type") != QByteArray("Battery")) return false;
  // A mouse's or a headset's battery reports the "Device" scope.
  if (attribute(supply, "scope") == QByteArray("Device")) return false;
  // An empty bay still lists its battery, as not present.
  return attribute(supply, "present") != QByteArray("0");
}

bool isOnlineCharger(const QDir& supply) {
  const auto type = attribute(supply, "type");
  if (type != QByteArray("Mains") && !(type && type->startsWith("USB"))) return false;
  const auto online = attribute(supply, "online");
  // Any positive number counts as online; text that is no number counts as 0.
  return online && wholeNumber(*online).value_or(0) > 0;
}

}  // namespace

tk::ValueMap SimulatedPowerSources::battery(int percent, bool charging, bool onACPower, bool charged) {
  using namespace power_source_key;
  return tk::mapOf({{std::string(kCurrentCapacity), percent},
                    {std::string(kMaxCapacity), 100},
                    {std::string(kIsCharging), charging},
                    {std::string(kIsCharged), charged},
                    {std::string(kPowerSourceState), onACPower ? kACPowerState : kBatteryPowerState}});
}

void SimulatedPowerSources::setDescription(std::optional<tk::ValueMap> description) {
  // Stored before notifying, so a listener that reads back gets the new description.
  description_ = std::move(description);
  listeners_.notify();
}

std::optional<Subscription> SimulatedPowerSources::notifyChanges(std::function<void()> changed) {
  if (notificationFails_) return std::nullopt;
  ++subscriberCount_;
  Subscription inner = listeners_.add(std::move(changed));
  return Subscription([this, inner = std::make_shared<Subscription>(std::move(inner))] {
    inner->cancel();
    --subscriberCount_;
  });
}

SysfsPowerSources::SysfsPowerSources(QString root, tk::Scheduler& scheduler, tk::Duration readInterval)
    : root_(std::move(root)), scheduler_(scheduler), readInterval_(readInterval) {}

std::optional<tk::ValueMap> SysfsPowerSources::firstSourceDescription() const {
  const QDir root(root_);
  const QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  std::optional<QDir> battery;
  bool onACPower = false;
  for (const QString& name : names) {
    // Supplies are links into the device tree; QDir follows them.
    const QDir supply(root.filePath(name));
    // The first battery in name order is kept, but the loop runs on because a charger may sort
    // after it, as USB0 does after BAT0.
    if (!battery && isMachineBattery(supply)) battery = supply;
    if (isOnlineCharger(supply)) onACPower = true;
  }
  if (!battery) return std::nullopt;

  using namespace power_source_key;
  tk::ValueMap description;
  if (const auto capacity = attribute(*battery, "capacity")) {
    if (const auto percent = wholeNumber(*capacity)) description[tk::Value(kCurrentCapacity)] = tk::Value(*percent);
  }
  description[tk::Value(kMaxCapacity)] = tk::Value(100);
  // "Full" gives charging false and charged true; "Discharging" gives false for both.
  if (const auto status = attribute(*battery, "status")) {
    description[tk::Value(kIsCharging)] = tk::Value(*status == "Charging");
    description[tk::Value(kIsCharged)] = tk::Value(*status == "Full");
  }
  description[tk::Value(kPowerSourceState)] = tk::Value(onACPower ? kACPowerState : kBatteryPowerState);
  return description;
}

std::optional<Subscription> SysfsPowerSources::notifyChanges(std::function<void()> changed) {
  struct Watch {
    std::optional<tk::ValueMap> last;
    tk::Timer timer;
  };
  auto watch = std::make_shared<Watch>();
  // The baseline for the first tick, so subscribing alone does not call `changed`.
  watch->last = firstSourceDescription();
  // A strong pointer in the timer's callback would keep Watch, and the timer inside it, alive for
  // as long as the callback exists.
  std::weak_ptr<Watch> weak = watch;
  watch->timer = tk::Timer::periodic(
      readInterval_,
      [this, weak, changed = std::move(changed)] {
        const auto alive = weak.lock();
        if (!alive) return;
        auto now = firstSourceDescription();
        // Compares the optionals, so a battery that appears or vanishes counts as a change too.
        if (now == alive->last) return;
        alive->last = std::move(now);
        changed();
      },
      scheduler_);
  return Subscription([watch] { watch->timer.cancel(); });
}

}  // namespace platform
