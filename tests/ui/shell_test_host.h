#pragma once

// A host end for shell tests: one message bus whose host side answers the
// window channel, serves every event stream and method channel of the system,
// and records what the UI asked in the order the host saw it: "listen <name>"
// and "cancel <name>" for the streams, "call <channel> <method>" for the
// method channels, and the window channel's own lines ("geometry", "frame",
// "interactive true", ...).

#include <gmock/gmock.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "channels/battery_keys.h"
#include "channels/bluetooth_battery_keys.h"
#include "channels/bluetooth_classic_keys.h"
#include "channels/calamity_alert_keys.h"
#include "channels/call_activity_keys.h"
#include "channels/clock_keys.h"
#include "channels/downloads_keys.h"
#include "channels/privacy_activity_keys.h"
#include "channels/screenshot_keys.h"
#include "channels/shelf_keys.h"
#include "channels/weather_keys.h"
#include "channels/wifi_connection_keys.h"
#include "tests/ui/media_test_host.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/testing/manual_scheduler.h"
#include "ui/shell/orbel_window_channel.h"
#include "ui/ui_messenger.h"

namespace ui::testing {

// One "animateToFrame" as the host received it.
struct FrameRequest {
  double x{0}, y{0}, width{0}, height{0}, durationMs{0};
  std::vector<double> curve;
};

// The control points of the pill's two curves as the host receives them.
inline const std::vector<double> kExpandCurve{0.16, 1.0, 0.3, 1.0};
inline const std::vector<double> kCollapseCurve{0.32, 0.0, 0.2, 1.0};

// Matches a FrameRequest field by field: the numbers to within 4 ULPs, the curve exactly.
inline auto isFrame(double x, double y, double width, double height, double durationMs, std::vector<double> curve) {
  using ::testing::DoubleEq;
  using ::testing::Field;
  return ::testing::AllOf(Field("x", &FrameRequest::x, DoubleEq(x)), Field("y", &FrameRequest::y, DoubleEq(y)),
                          Field("width", &FrameRequest::width, DoubleEq(width)),
                          Field("height", &FrameRequest::height, DoubleEq(height)),
                          Field("durationMs", &FrameRequest::durationMs, DoubleEq(durationMs)),
                          Field("curve", &FrameRequest::curve, std::move(curve)));
}

// One host method channel that records every call, notes it in the log, and
// answers as told: null when no answer is set for the method.
class FakeHostControl final {
 public:
  FakeHostControl(tk::BinaryMessenger& host, std::string_view channel, std::vector<std::string>& log)
      : channel_(host, std::string(channel)) {
    channel_.setMethodCallHandler([this, &log, name = std::string(channel)](const tk::MethodCall& call,
                                                                           tk::MethodResult result) {
      log.push_back("call " + name + " " + call.method);
      calls.push_back({call.method, call.arguments});
      if (auto it = answers.find(call.method); it != answers.end()) {
        it->second(call, result);
      } else {
        result.success();
      }
    });
  }
  ~FakeHostControl() { channel_.setMethodCallHandler(nullptr); }
  FakeHostControl(const FakeHostControl&) = delete;
  FakeHostControl& operator=(const FakeHostControl&) = delete;

  std::vector<HostCall> calls;
  std::map<std::string, MediaTestHost::Answer> answers;

 private:
  tk::MethodChannel channel_;
};

class ShellTestHost final {
 public:
  // The bus runs on `scheduler`; the UI end becomes the UI messenger.
  explicit ShellTestHost(tk::ManualScheduler& scheduler)
      : bus_(scheduler),
        window_(bus_.host(), OrbelWindowChannel::kChannelName),
        media(bus_.host(), log),
        battery(bus_.host(), battery::kUpdatesChannel, "battery", log),
        bluetoothBattery(bus_.host(), bluetooth_battery::kUpdatesChannel, "bluetooth-battery", log),
        bluetoothClassic(bus_.host(), bluetooth_classic::kUpdatesChannel, "bluetooth-classic", log),
        callEvents(bus_.host(), call_activity::kUpdatesChannel, "calls", log),
        microphone(bus_.host(), privacy_activity::kMicrophoneUpdatesChannel, "microphone", log),
        camera(bus_.host(), privacy_activity::kCameraUpdatesChannel, "camera", log),
        screenCapture(bus_.host(), privacy_activity::kScreenCaptureUpdatesChannel, "screen-capture", log),
        clock(bus_.host(), clock::kUpdatesChannel, "clock", log),
        wifi(bus_.host(), wifi_connection::kUpdatesChannel, "wifi", log),
        weather(bus_.host(), weather::kUpdatesChannel, "weather", log),
        downloads(bus_.host(), downloads::kUpdatesChannel, "downloads", log),
        calamity(bus_.host(), calamity_alert::kUpdatesChannel, "calamity", log),
        shelf(bus_.host(), shelf::kUpdatesChannel, "shelf", log),
        screenshot(bus_.host(), screenshot::kUpdatesChannel, "screenshot", log),
        callControl(bus_.host(), call_activity::kControlChannel, log),
        clockControl(bus_.host(), clock::kControlChannel, log),
        downloadsControl(bus_.host(), downloads::kControlChannel, log),
        shelfControl(bus_.host(), shelf::kControlChannel, log),
        screenshotControl(bus_.host(), screenshot::kControlChannel, log) {
    OrbelWindowChannel::resetForTesting();
    setUiMessenger(&bus_.ui());
    window_.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) { answer(call, result); });
    media.callLog = &log;
  }
  ~ShellTestHost() {
    window_.setMethodCallHandler(nullptr);
    OrbelWindowChannel::resetForTesting();
    setUiMessenger(nullptr);
  }
  ShellTestHost(const ShellTestHost&) = delete;
  ShellTestHost& operator=(const ShellTestHost&) = delete;

  // The geometry the host reports: 1512 wide, a 32-point notch, scale 2.
  static tk::Value notchMap() {
    return tk::mapOf({{"screenWidth", 1512.0},
                      {"screenHeight", 982.0},
                      {"safeAreaTop", 32.0},
                      {"menuBarHeight", 37.0},
                      {"backingScaleFactor", 2.0}});
  }

  // The host's end of the bus, for hosts of other channels.
  tk::BinaryMessenger& hostMessenger() { return bus_.host(); }

  // Host calls to the UI.
  void outsideClick() { window_.invokeMethod("outsideClick"); }
  void screenChanged(const tk::Value& geometry) { window_.invokeMethod("screenParametersChanged", geometry); }
  void sendCall(const tk::Value& event) { callEvents.send(event); }
  int callListens() const { return callEvents.listens; }

  // What the host logs of a start-up: the geometry, the shell's sixteen
  // stream listens in their order, then the first frame. Apps producing
  // audio are the now-playing arbiter's alone and never appear here.
  static std::vector<std::string> startupLog() {
    return {"geometry",          "listen now-playing",        "listen audio-route",
            "listen battery",    "listen bluetooth-battery",  "listen bluetooth-classic",
            "listen calls",      "listen microphone",         "listen camera",
            "listen screen-capture", "listen clock",          "listen wifi",
            "listen weather",    "listen downloads",          "listen calamity",
            "listen shelf",      "listen screenshot",         "frame"};
  }

  // Behaviour switches.
  int failGeometryTimes{0};      // answer "no_screen" this many times first
  bool holdGeometry{false};      // keep the geometry reply until releaseGeometry()
  bool refuseFrames{false};      // answer "animateToFrame" with "no_screen"

  void releaseGeometry() {
    for (auto& r : heldGeometry_) r.success(notchMap());
    heldGeometry_.clear();
  }

  std::vector<FrameRequest> frames;
  std::vector<bool> interactive;
  int geometryRequests{0};

 private:
  void answer(const tk::MethodCall& call, const tk::MethodResult& result) {
    if (call.method == "notchGeometry") {
      log.push_back("geometry");
      ++geometryRequests;
      if (failGeometryTimes > 0) {
        --failGeometryTimes;
        result.error("no_screen", "No screen");
      } else if (holdGeometry) {
        heldGeometry_.push_back(result);
      } else {
        result.success(notchMap());
      }
    } else if (call.method == "setInteractive") {
      const bool on = call.arguments.toBool().value_or(false);
      log.push_back(on ? "interactive true" : "interactive false");
      interactive.push_back(on);
      result.success();
    } else if (call.method == "animateToFrame") {
      log.push_back("frame");
      FrameRequest f;
      auto num = [&](const char* k) { return call.arguments.find(k)->toDouble().value_or(-1); };
      f.x = num("x");
      f.y = num("y");
      f.width = num("width");
      f.height = num("height");
      f.durationMs = num("durationMs");
      for (const auto& v : *call.arguments.find("curve")->toList()) f.curve.push_back(v.toDouble().value_or(-1));
      frames.push_back(f);
      if (refuseFrames) {
        result.error("no_screen", "No screen");
      } else {
        result.success();
      }
    } else {
      result.notImplemented();
    }
  }

  tk::MessageBus bus_;
  tk::MethodChannel window_;
  std::vector<tk::MethodResult> heldGeometry_;

 public:
  // Every line the host saw, in order. Declared before the channels that write to it.
  std::vector<std::string> log;
  // Now playing, audio output and route, their two control channels and the lock card.
  MediaTestHost media;
  // The other fourteen streams.
  FakeHostStream battery;
  FakeHostStream bluetoothBattery;
  FakeHostStream bluetoothClassic;
  FakeHostStream callEvents;
  FakeHostStream microphone;
  FakeHostStream camera;
  FakeHostStream screenCapture;
  FakeHostStream clock;
  FakeHostStream wifi;
  FakeHostStream weather;
  FakeHostStream downloads;
  FakeHostStream calamity;
  FakeHostStream shelf;
  FakeHostStream screenshot;
  // The other five method channels.
  FakeHostControl callControl;
  FakeHostControl clockControl;
  FakeHostControl downloadsControl;
  FakeHostControl shelfControl;
  FakeHostControl screenshotControl;
};

}  // namespace ui::testing
