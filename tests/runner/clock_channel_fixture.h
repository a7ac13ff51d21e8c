#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channels/clock_keys.h"
#include "macos/Runner/clock/ClockActivityChannel.h"
#include "platform/applications/accessibility.h"
#include "platform/applications/running_applications.h"
#include "platform/applications/simulated_clock_app.h"
#include "platform/preferences/preferences_store.h"
#include "temporary_system_log.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/testing/manual_scheduler.h"

namespace runner::testing_support {

// The host's clock channel and a UI side on one bus and one manual clock, over
// a simulated Clock app, Notification Center and Accessibility. The ringing
// watchers read the shipped log-tool stand-in on a feed of the test's own
// (the Clock app logs its tones there), or a tool that cannot be started.
class ClockChannelFixture : public testing::Test {
 public:
  static constexpr std::int32_t kClockPid = 610;
  static constexpr std::int32_t kNotificationCenterPid = 620;

  ClockChannelFixture() { build(systemLog.tool); }
  ~ClockChannelFixture() override { subscription.cancel(); }

  void build(const platform::SystemLogTool& tool) {
    channel =
        std::make_unique<ClockActivityChannel>(ClockServices{store, accessibility, applications, tool, scheduler});
    channel->registerOn(bus.host());
  }
  void useMissingTool() { build(missingTool); }

  double nowSeconds() const { return std::chrono::duration<double>(scheduler.now().time_since_epoch()).count(); }

  // The UI layer listens, and stops.
  void listen() {
    subscription = tk::EventChannel(bus.ui(), std::string(ui::clock::kUpdatesChannel))
                       .receiveBroadcastStream()
                       .listen([this](const tk::Value& snapshot) { snapshots.push_back(snapshot); });
    scheduler.runPending();
  }
  void cancel() {
    subscription.cancel();
    scheduler.runPending();
  }
  // Waits in real time for the watchers' reports until `count` snapshots came.
  bool waitForSnapshots(std::size_t count) {
    return scheduler.runUntil([&] { return snapshots.size() >= count; }, std::chrono::seconds(10));
  }

  // A running Clock app with its window showing `tab`, trusted.
  void runClock(std::string_view tab, bool minimized = false) {
    accessibility.setTrusted(true);
    applications.addRunning({kClockPid, std::string(platform::SimulatedClockApp::kBundleIdentifier), "Clock"});
    clock.openWindow(kClockPid, tab, minimized);
  }

  // Calls a control method from the UI side; the reply is peeked or awaited.
  tk::Future<tk::Value> invoke(std::string_view method, const tk::Value& arguments = {}) {
    auto reply = tk::MethodChannel(bus.ui(), std::string(ui::clock::kControlChannel))
                     .invokeMethod(std::string(method), arguments);
    scheduler.runPending();
    return reply;
  }
  // The successful reply once it has come (the banner search answers from a
  // worker); none for no reply or an error reply.
  std::optional<tk::Value> awaitReply(const tk::Future<tk::Value>& reply) {
    scheduler.runUntil([&] { return reply.isComplete(); }, std::chrono::seconds(5));
    const auto* result = reply.peek();
    if (!result || !result->ok()) return std::nullopt;
    return result->value();
  }
  // The pressed buttons' and tabs' titles (or action names), in order.
  std::vector<std::string> pressed() const {
    std::vector<std::string> titles;
    for (const auto& [element, action] : accessibility.performedActions()) {
      const auto title = accessibility.attribute(element, "AXTitle");
      const auto* text = title ? std::get_if<std::string>(&*title) : nullptr;
      titles.push_back(action == "AXPress" && text ? *text : action);
    }
    return titles;
  }

  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  tk::MessageBus bus{scheduler};
  TemporarySystemLog systemLog;
  platform::SystemLogTool missingTool{"/nonexistent/marovell-log", "/nonexistent/feed"};
  platform::SimulatedPreferencesStore store;
  platform::SimulatedAccessibility accessibility;
  platform::SimulatedRunningApplications applications{&scheduler};
  platform::SimulatedClockApp clock{store, accessibility, &systemLog.feed, scheduler};
  std::unique_ptr<ClockActivityChannel> channel;
  tk::Subscription subscription;
  std::vector<tk::Value> snapshots;
};

}  // namespace runner::testing_support
