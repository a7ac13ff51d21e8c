/*
 * Streams the battery levels of connected Bluetooth LE devices as one complete list per update. A
 * refresh asks the central for connected peripherals with the battery service and connects to the
 * new ones; the callbacks then go from services to characteristics to a read and notifications,
 * and each value is stored by identifier before the list is sent. Refreshes come from the
 * powered-on report, a listen while powered on and the poll timer.
 */
#include "macos/Runner/status/BluetoothBatteryChannel.h"

#include "channels/bluetooth_battery_keys.h"

namespace runner {

BluetoothBatteryChannel::BluetoothBatteryChannel(platform::BluetoothLE& bluetooth, tk::Scheduler& scheduler)
    : bluetooth_(bluetooth), scheduler_(scheduler) {}

BluetoothBatteryChannel::~BluetoothBatteryChannel() = default;

std::optional<tk::Error> BluetoothBatteryChannel::onListen(const tk::Value&, tk::EventSink events) {
  eventSink_ = events;
  if (!centralManager_) {
    // Its report of the powered-on state brings the first refresh.
    centralManager_ = bluetooth_.makeCentral(*this);
  } else if (isPoweredOn()) {
    refreshConnectedPeripherals();
  }
  startPolling();
  return std::nullopt;
}

std::optional<tk::Error> BluetoothBatteryChannel::onCancel(const tk::Value&) {
  eventSink_.reset();
  // Only the sink and the polling end here. The central and both maps stay, so levels that arrive
  // later are still stored, though not sent.
  pollTimer_.cancel();
  return std::nullopt;
}

// False as well before the first listen, when there is no central yet.
bool BluetoothBatteryChannel::isPoweredOn() const {
  return centralManager_ && centralManager_->state() == platform::kCentralStatePoweredOn;
}

void BluetoothBatteryChannel::startPolling() {
  pollTimer_ = tk::Timer::periodic(kPollInterval, lifeGuard_.guard([this] { refreshConnectedPeripherals(); }),
                                   scheduler_);
}

void BluetoothBatteryChannel::refreshConnectedPeripherals() {
  // 1.
  if (!isPoweredOn()) return;
  // 2.
  const auto peripherals = centralManager_->retrieveConnectedPeripherals({kBatteryServiceUUID});
  // 3. One already stored is left alone; its level is not read again.
  for (const platform::Peripheral& peripheral : peripherals) {
    // emplace inserts nothing for a known identifier, so a device is connected to once and again
    // only after forget() has removed it.
    if (!connectedPeripherals_.emplace(peripheral.identifier, peripheral).second) continue;
    centralManager_->connect(peripheral);
  }
}

// Erasing the device as well as its level lets a later refresh treat it as new and connect again.
void BluetoothBatteryChannel::forget(const platform::Peripheral& peripheral) {
  connectedPeripherals_.erase(peripheral.identifier);
  batteryLevels_.erase(peripheral.identifier);
  emitLevels();
}

void BluetoothBatteryChannel::emitLevels() {
  if (!eventSink_) return;
  namespace keys = ui::bluetooth_battery;
  tk::ValueList list;
  for (const auto& [identifier, level] : batteryLevels_) {
    const auto it = connectedPeripherals_.find(identifier);
    // The name comes from the stored peripheral, so a level without one is left out of the list.
    if (it == connectedPeripherals_.end()) continue;
    list.push_back(tk::mapOf({{std::string(keys::kName), it->second.name.value_or(std::string(keys::kUnnamedDevice))},
                              {std::string(keys::kBatteryPercent), level}}));
  }
  // The list may be empty, for example once the last device with a level has been forgotten.
  eventSink_->success(tk::Value(std::move(list)));
}

void BluetoothBatteryChannel::centralDidUpdateState(int state) {
  if (state == platform::kCentralStatePoweredOn) refreshConnectedPeripherals();
}

void BluetoothBatteryChannel::didConnect(const platform::Peripheral& peripheral) {
  // 1.
  centralManager_->discoverServices(peripheral, {kBatteryServiceUUID});
}

void BluetoothBatteryChannel::didDiscoverServices(const platform::Peripheral& peripheral,
                                                  const std::vector<std::string>& services) {
  // 2.
  for (const std::string& service : services) {
    if (service == kBatteryServiceUUID)
      centralManager_->discoverCharacteristics(peripheral, service, {kBatteryLevelUUID});
  }
}

void BluetoothBatteryChannel::didDiscoverCharacteristics(const platform::Peripheral& peripheral,
                                                         const std::string&,
                                                         const std::vector<std::string>& characteristics) {
  // 3.
  for (const std::string& characteristic : characteristics) {
    if (characteristic != kBatteryLevelUUID) continue;
    // The read brings the present level and the notification later changes; both arrive in
    // didUpdateValue().
    centralManager_->readValue(peripheral, characteristic);
    centralManager_->setNotifyValue(peripheral, characteristic, true);
  }
}

void BluetoothBatteryChannel::didUpdateValue(const platform::Peripheral& peripheral,
                                             const std::string& characteristic, const tk::Bytes& value) {
  // 4. The byte passes unchanged, above 100 too.
  if (characteristic != kBatteryLevelUUID || value.empty()) return;
  // Overwrites the device's earlier level, so the list holds one entry per device.
  batteryLevels_[peripheral.identifier] = value.front();
  emitLevels();
}

}  // namespace runner
