/*
 * Turns classic Bluetooth connects and disconnects into events for one listener, with battery
 * levels picked out of a child process's log output. Log bytes are cut into lines and read by
 * batteryEntry into lastKnownBattery_, and a connect event looks its level up there by device name
 * once its delay is over. The set of connected addresses decides what is news: a connect for an
 * address already in it, or a disconnect for one that is not, sends nothing. onListen fills that
 * set before it registers for connects, and onCancel empties it.
 */
#include "macos/Runner/status/BluetoothClassicChannel.h"

#include <QStringDecoder>
#include <charconv>
#include <limits>

#include "channels/bluetooth_classic_keys.h"

namespace runner {

namespace {

namespace keys = ui::bluetooth_classic;

// Devices without an address all become the empty string, so they share one entry in the address
// set and the registration map.
std::string addressOf(const platform::ClassicDevice& device) { return device.address.value_or(""); }
std::string nameOf(const platform::ClassicDevice& device) {
  return device.name.value_or(std::string(keys::kUnnamedDevice));
}

// The narrower integer kind when the level fits it, as other streams send
// their small integers.
tk::Value levelValue(std::int64_t level) {
  // 2147483647 still goes out as 32 bits, 2147483648 as 64. Only the upper bound is tested because
  // batteryEntry lets no negative level into the map.
  if (level <= std::numeric_limits<std::int32_t>::max()) return tk::Value(static_cast<std::int32_t>(level));
  return tk::Value(level);
}

bool isValidUtf8(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end of the line an error, instead of being held back
  // for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() is lazy: the conversion to QString does the work, and hasError() tells nothing about
  // these bytes before it.
  const QString decoded = decoder.decode(bytes);
  return !decoder.hasError();
}

}  // namespace

BluetoothClassicChannel::BluetoothClassicChannel(platform::BluetoothClassic& bluetooth,
                                                 const platform::SystemLogTool& logTool, tk::Scheduler& scheduler)
    : bluetooth_(bluetooth), logTool_(logTool), scheduler_(scheduler) {}

BluetoothClassicChannel::~BluetoothClassicChannel() = default;

platform::ToolCommand BluetoothClassicChannel::batteryLogCommand() const {
  return logTool_.stream(kBatteryLogPredicate, true);
}

std::optional<tk::Error> BluetoothClassicChannel::onListen(const tk::Value&, tk::EventSink events) {
  // 1.
  eventSink_ = events;
  // 2. Devices connected already are watched without an event.
  for (const platform::ClassicDevice& device : bluetooth_.pairedDevices()) {
    if (!device.connected) continue;
    // With the address recorded here, a connect notification for the same device stops at
    // handleConnect's insert and sends no event.
    connectedAddresses_.insert(addressOf(device));
    watchForDisconnect(device);
  }
  // 3. Replacing the registration ends one of an earlier listen.
  connectNotification_ = bluetooth_.registerForConnectNotifications(
      lifeGuard_.guard([this](const platform::ClassicDevice& device) { handleConnect(device); }));
  // 4.
  startWatchingBattery();
  return std::nullopt;
}

std::optional<tk::Error> BluetoothClassicChannel::onCancel(const tk::Value&) {
  // 1.
  eventSink_.reset();
  // 2. and 3.
  unregisterAll();
  // 4.
  stopWatchingBattery();
  return std::nullopt;
}

// A connect event still waiting out its delay finds its address gone and sends nothing, unless a
// new listen has put the address back by then.
void BluetoothClassicChannel::unregisterAll() {
  connectNotification_.reset();
  disconnectNotifications_.clear();
  connectedAddresses_.clear();
}

void BluetoothClassicChannel::watchForDisconnect(const platform::ClassicDevice& device) {
  const std::string address = addressOf(device);
  // Both onListen and handleConnect come through here, so an address that has a registration keeps
  // it and gets no second one.
  if (disconnectNotifications_.count(address) != 0) return;
  disconnectNotifications_.emplace(
      address, bluetooth_.registerForDisconnectNotification(
                   device, lifeGuard_.guard([this](const platform::ClassicDevice& gone) { handleDisconnect(gone); })));
}

void BluetoothClassicChannel::handleConnect(const platform::ClassicDevice& device) {
  // 1.
  watchForDisconnect(device);
  // 2.
  const std::string address = addressOf(device);
  if (!connectedAddresses_.insert(address).second) return;
  // 3.
  const std::string name = nameOf(device);
  // 4. A device that is gone again within the delay gets only its disconnect.
  scheduler_.scheduleOnce(kConnectDelay, lifeGuard_.guard([this, address, name] {
    // Both are tested when the delay ends, since a disconnect or a cancel may have come in
    // between.
    if (connectedAddresses_.count(address) == 0 || !eventSink_) return;
    tk::ValueMap event = tk::mapOf({{std::string(keys::kName), name}, {std::string(keys::kConnected), true}});
    // Looked up now and not at connect, so a level logged during the delay still counts. Without
    // one the event goes out with no battery key.
    if (const auto it = lastKnownBattery_.find(name); it != lastKnownBattery_.end())
      event[tk::Value(keys::kBatteryPercent)] = levelValue(it->second);
    eventSink_->success(tk::Value(std::move(event)));
  }));
}

void BluetoothClassicChannel::handleDisconnect(const platform::ClassicDevice& device) {
  const std::string address = addressOf(device);
  // 1. A registration may end from within its own call.
  disconnectNotifications_.erase(address);
  // 2.
  if (connectedAddresses_.erase(address) == 0) return;
  // 3.
  if (eventSink_)
    eventSink_->success(tk::mapOf({{std::string(keys::kName), nameOf(device)}, {std::string(keys::kConnected), false}}));
}

void BluetoothClassicChannel::startWatchingBattery() {
  // A second listen must not leave a second process running.
  stopWatchingBattery();
  // 1. and 2. A tool that cannot start, or that ends, teaches no levels
  //    until the next listen; there is no restart.
  batteryLogProcess_ = platform::PipedProcess::start(
      batteryLogCommand(),
      {.output = lifeGuard_.guard([this](const tk::Bytes& bytes) { consumeBatteryLog(bytes); }), .finished = nullptr},
      scheduler_);
}

void BluetoothClassicChannel::stopWatchingBattery() {
  batteryLogProcess_.reset();
  // A partial line left by the ended process would otherwise run into the first output of the next
  // one.
  batteryLineBuffer_.clear();
}

void BluetoothClassicChannel::consumeBatteryLog(const tk::Bytes& bytes) {
  const auto lines = batteryLineBuffer_.append(
      QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  for (const QByteArray& line : lines) {
    // A later line for the same name overwrites the earlier level.
    if (auto entry = batteryEntry(line)) lastKnownBattery_[entry->first] = entry->second;
  }
}

// "Nm 'Mouse' Battery 85%" gives ("Mouse", 85). The level is searched for in the whole line, so it
// may stand before or after the name.
std::optional<std::pair<std::string, std::int64_t>> BluetoothClassicChannel::batteryEntry(const QByteArray& line) {
  // 3.
  if (!isValidUtf8(line)) return std::nullopt;
  const std::string_view text(line.constData(), static_cast<std::size_t>(line.size()));
  constexpr std::string_view kNameMarker = "Nm '";
  const auto nameStart = text.find(kNameMarker);
  if (nameStart == std::string_view::npos) return std::nullopt;
  const auto from = nameStart + kNameMarker.size();
  const auto nameEnd = text.find('\'', from);
  if (nameEnd == std::string_view::npos) return std::nullopt;
  // 4. and 5.
  const auto percent = extractBatteryPercent(text);
  // "Battery -1%" parses as -1 and is dropped here; zero is kept.
  if (!percent || *percent < 0) return std::nullopt;
  return std::make_pair(std::string(text.substr(from, nameEnd - from)), *percent);
}

std::optional<std::int64_t> BluetoothClassicChannel::extractBatteryPercent(std::string_view line) {
  constexpr std::string_view kMarker = "Battery ";
  const auto start = line.find(kMarker);
  if (start == std::string_view::npos) return std::nullopt;
  const auto from = start + kMarker.size();
  const auto end = line.find('%', from);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view digits = line.substr(from, end - from);
  // An optional sign, then digits only. A run too long for 64 bits is no
  // number, like a word.
  bool negative = false;
  // from_chars takes a minus but no plus, so the sign is removed by hand for both.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // A second sign is refused here, or "+-5" would pass as -5 through from_chars.
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  std::int64_t value = 0;
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole run must be used up: "85.5" stops at the point and gives none. As the value is never
  // negative here, negating it below cannot overflow.
  if (error != std::errc{} || stop != digits.data() + digits.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace runner
