#pragma once

#include <QByteArray>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "macos/Runner/support/LineCutter.h"
#include "platform/bluetooth/bluetooth_classic.h"
#include "platform/processes/piped_process.h"
#include "platform/processes/system_log_tool.h"
#include "toolkit/channels/event_channel.h"

namespace runner {

// "marovell/bluetooth-classic/updates": classic Bluetooth devices as they
// connect (half a second later, with the battery level the system last
// logged for their name) and disconnect. While listened to it follows the
// Bluetooth power-source lines of the system log in a child process; the
// levels it learned outlive a cancel. Loop-thread only. Not copyable.
class BluetoothClassicChannel final : public tk::StreamHandler {
 public:
  static constexpr tk::Duration kConnectDelay = std::chrono::milliseconds(500);
  static constexpr const char* kBatteryLogPredicate =
      R"(subsystem == "com.apple.bluetooth" AND category == "CBPowerSource")";

  BluetoothClassicChannel(platform::BluetoothClassic& bluetooth, const platform::SystemLogTool& logTool,
                          tk::Scheduler& scheduler);
  ~BluetoothClassicChannel() override;
  BluetoothClassicChannel(const BluetoothClassicChannel&) = delete;
  BluetoothClassicChannel& operator=(const BluetoothClassicChannel&) = delete;

  // The log tool's command line for the battery lines.
  platform::ToolCommand batteryLogCommand() const;
  // The device name and level a log line records, or none.
  static std::optional<std::pair<std::string, std::int64_t>> batteryEntry(const QByteArray& line);
  // The level after "Battery " up to the next "%", or none.
  static std::optional<std::int64_t> extractBatteryPercent(std::string_view line);

  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

  const std::map<std::string, std::int64_t>& lastKnownBattery() const { return lastKnownBattery_; }
  bool isWatchingBattery() const { return batteryLogProcess_ != nullptr; }

 private:
  void watchForDisconnect(const platform::ClassicDevice& device);
  void handleConnect(const platform::ClassicDevice& device);
  void handleDisconnect(const platform::ClassicDevice& device);
  void startWatchingBattery();
  void stopWatchingBattery();
  void consumeBatteryLog(const tk::Bytes& bytes);
  void unregisterAll();

  platform::BluetoothClassic& bluetooth_;
  const platform::SystemLogTool& logTool_;
  tk::Scheduler& scheduler_;

  std::optional<tk::EventSink> eventSink_;
  std::optional<platform::Subscription> connectNotification_;
  std::map<std::string, platform::Subscription> disconnectNotifications_;
  std::set<std::string> connectedAddresses_;
  std::unique_ptr<platform::PipedProcess> batteryLogProcess_;
  LineCutter batteryLineBuffer_;
  std::map<std::string, std::int64_t> lastKnownBattery_;
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner
