#pragma once

// A host end for shell tests: one message bus whose host side answers the
// window channel and serves the call stream, and records what the UI asked, in
// the order the host saw it.

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

#include "toolkit/channels/event_channel.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "channels/call_activity_keys.h"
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

class ShellTestHost final : public tk::StreamHandler {
 public:
  // The bus runs on `scheduler`; the UI end becomes the UI messenger.
  explicit ShellTestHost(tk::ManualScheduler& scheduler)
      : bus_(scheduler),
        window_(bus_.host(), OrbelWindowChannel::kChannelName),
        calls_(bus_.host(), std::string(call_activity::kUpdatesChannel)) {
    OrbelWindowChannel::resetForTesting();
    setUiMessenger(&bus_.ui());
    window_.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) { answer(call, result); });
    calls_.setStreamHandler(this);
  }
  ~ShellTestHost() override {
    calls_.setStreamHandler(nullptr);
    window_.setMethodCallHandler(nullptr);
    OrbelWindowChannel::resetForTesting();
    setUiMessenger(nullptr);
  }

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
  void sendCall(const tk::Value& event) { callSink_.success(event); }

  // StreamHandler of the call stream.
  std::optional<tk::Error> onListen(const tk::Value&, tk::EventSink events) override {
    log.push_back("listen calls");
    ++callListens;
    callSink_ = events;
    return std::nullopt;
  }
  std::optional<tk::Error> onCancel(const tk::Value&) override {
    log.push_back("cancel calls");
    callSink_ = {};
    return std::nullopt;
  }

  // Behaviour switches.
  int failGeometryTimes{0};      // answer "no_screen" this many times first
  bool holdGeometry{false};      // keep the geometry reply until releaseGeometry()
  bool refuseFrames{false};      // answer "animateToFrame" with "no_screen"

  void releaseGeometry() {
    for (auto& r : heldGeometry_) r.success(notchMap());
    heldGeometry_.clear();
  }

  std::vector<std::string> log;  // "geometry", "listen calls", "frame", "interactive true", ...
  std::vector<FrameRequest> frames;
  std::vector<bool> interactive;
  int geometryRequests{0};
  int callListens{0};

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
  tk::EventChannel calls_;
  tk::EventSink callSink_;
  std::vector<tk::MethodResult> heldGeometry_;
};

}  // namespace ui::testing
