// The program's audio on a sound server of the test's own: the host started
// as the program starts it hears PulseAudio, and the server's devices, its
// default output and its volume reach the UI side of the host's channels.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "macos/Runner/panel/DesktopPlatform.h"
#include "macos/Runner/panel/MainInterface.h"
#include "platform/audio/private_pulse_server.h"
#include "platform/test_qt_app.h"
#include "runner/temporary_system_log.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/testing/manual_scheduler.h"

namespace runner {
namespace {

using namespace std::chrono_literals;

// Builds the complete event, so the comparisons below also fail if a route carries further keys.
tk::Value route(const char* name, bool isBuiltIn) { return tk::ValueMap{{"name", name}, {"isBuiltIn", isBuiltIn}}; }

TEST(SessionAudioInHostTest, TheServersOutputsReachTheHostsAudioChannels) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped(scheduler);
  ::testing_support::PrivatePulseServer server;
  // Loads two null sinks, which need no sound hardware. Their properties decide the expected flag:
  // the internal form factor makes "Desk Speakers" built in, and the bluetooth bus makes "Buds"
  // not.
  ASSERT_TRUE(server.start({"module-null-sink sink_name=desk sink_properties=\"device.description='Desk Speakers' "
                            "device.form_factor=internal\"",
                            "module-null-sink sink_name=buds sink_properties=\"device.description='Buds' "
                            "device.bus=bluetooth\""}));
  // Fixes the default before the host connects, so the route to wait for first is known.
  ASSERT_TRUE(server.pactl({"set-default-sink", "desk"}));

  testing_support::TemporarySystemLog systemLog;
  DesktopPlatform desktop(::testing_support::qtApp(), scheduler, systemLog.tool);
  // Comes before services() is handed to the host, which is thus built on the private server's
  // audio.
  desktop.useSessionAudio(server.address());
  // The library path doesn't exist, so no UI layer runs and the test speaks for it through the
  // engine's messenger.
  MainInterface host(desktop.services(), QStringLiteral("/nonexistent/libApp.so"));
  host.load();
  tk::BinaryMessenger& ui = host.panel().hostViewController()->engine().messenger();

  std::vector<tk::Value> routes;
  auto listening = tk::EventChannel(ui, "marovell/audio-route/updates")
                       .receiveBroadcastStream()
                       .listen(tk::Observer<tk::Value>{[&](const tk::Value& event) { routes.push_back(event); },
                                                       nullptr, nullptr});
  // Waits up to ten seconds for the reply. An error or a timeout gives a null value, which fails
  // the checks on the result without a crash.
  const auto call = [&](const std::string& method, const tk::Value& arguments = {}) {
    auto reply = tk::MethodChannel(ui, "marovell/audio-output/control").invokeMethod(method, arguments);
    scheduler.runUntil([&] { return reply.peek() != nullptr; }, 10s);
    const auto* result = reply.peek();
    return result && result->ok() ? result->value() : tk::Value();
  };

  // The devices come as the server announces them; the route follows.
  ASSERT_TRUE(scheduler.runUntil([&] { return !routes.empty() && routes.back() == route("Desk Speakers", true); }, 10s));
  tk::Value devices;
  // Asks for the list anew each time the condition is tried, until both sinks are in it.
  ASSERT_TRUE(scheduler.runUntil([&] { return (devices = call("list")).isList() && devices.toList()->size() == 2; }, 10s));
  // Refers into `devices`, which must not be assigned again while `buds` is in use. Desk is
  // expected first and buds second, the order in which the sinks were loaded.
  const tk::Value& buds = devices.toList()->at(1);
  EXPECT_EQ(*buds.find("name"), tk::Value("Buds"));
  EXPECT_EQ(*buds.find("isBuiltIn"), tk::Value(false));
  EXPECT_EQ(*buds.find("isCurrent"), tk::Value(false));
  EXPECT_EQ(*devices.toList()->at(0).find("isCurrent"), tk::Value(true));

  EXPECT_EQ(call("select", *buds.find("id")), tk::Value(true));
  // Asked without waiting, so the switch must already be done when select answers. The route event
  // may come later and is waited for.
  EXPECT_EQ(server.pactlOutput({"get-default-sink"}), "buds");
  EXPECT_TRUE(scheduler.runUntil([&] { return routes.back() == route("Buds", false); }, 10s));

  // The volume is a fraction, so 0.3 has to read as 30% on the sink selected above.
  EXPECT_EQ(call("setVolume", 0.3), tk::Value(true));
  EXPECT_TRUE(server.pactlOutput({"get-sink-volume", "buds"}).contains("30%"));
  const tk::Value volume = call("getVolume");
  ASSERT_TRUE(volume.isMap());
  EXPECT_EQ(*volume.find("supported"), tk::Value(true));
}

}  // namespace
}  // namespace runner
