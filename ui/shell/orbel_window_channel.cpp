/*
 * Carries calls between the UI and the host window over one method channel, in both directions.
 * Outgoing requests go through a channel object made for the call and come back as futures, with
 * the reply's value dropped where callers need none. Incoming calls reach handleHostCall, which
 * takes the matching callback from the process-wide ClientState. They are handled here only once
 * ensureDispatcherInstalled has run for the current messenger, while callbacks can be set before
 * or after that.
 */
#include "ui/shell/orbel_window_channel.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include "channels/window_keys.h"
#include "toolkit/channels/method_channel.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

// The generation starts empty, which equals no real generation, so the first
// ensureDispatcherInstalled always installs.
struct ClientState {
  // The messenger generation the host-call handler was installed on.
  std::optional<std::uint64_t> dispatcherGeneration;
  OrbelWindowChannel::OutsideClickCallback outsideClick;
  OrbelWindowChannel::ScreenChangedCallback screenChanged;
};

ClientState& state() {
  static ClientState instance;
  return instance;
}

tk::MethodChannel channel() { return tk::MethodChannel(uiMessenger(), OrbelWindowChannel::kChannelName); }

tk::Future<void> withoutValue(const tk::Future<tk::Value>& reply) {
  return reply.map([](const tk::Value&) {});
}

void handleScreenChange(const tk::Value& arguments, const tk::MethodResult& result) {
  // Copy the slot: the callback may replace it while it runs.
  const auto callback = state().screenChanged;
  // An empty slot answers before the arguments are parsed, so a malformed map is reported only
  // when a callback is set.
  if (!callback) {
    result.success();
    return;
  }
  const auto geometry = NotchGeometry::fromMap(arguments);
  if (!geometry.ok()) {
    // The shell keeps the geometry it had.
    result.error(geometry.error().code, geometry.error().message);
    return;
  }
  callback(geometry.value());
  result.success();
}

void handleHostCall(const tk::MethodCall& call, const tk::MethodResult& result) {
  if (call.method == window::kOutsideClickMethod) {
    // Copied as in handleScreenChange, so a callback that replaces itself does not destroy the
    // function being run.
    const auto callback = state().outsideClick;
    if (callback) callback();
    result.success();
  } else if (call.method == window::kScreenParametersChangedMethod) {
    handleScreenChange(call.arguments, result);
  } else {
    // An unknown method gets an empty success, so the host sees no error for it.
    result.success();
  }
}

}  // namespace

tk::Future<NotchGeometry> OrbelWindowChannel::notchGeometry() {
  tk::Promise<NotchGeometry> promise;
  // The promise is captured by value because the reply may arrive after this function has
  // returned.
  channel().invokeMethod(std::string(window::kNotchGeometryMethod)).then([promise](const tk::Result<tk::Value>& reply) {
    if (!reply.ok()) {
      promise.fail(reply.error());
      return;
    }
    auto geometry = NotchGeometry::fromMap(reply.value());
    if (geometry.ok()) {
      promise.succeed(geometry.value());
    } else {
      promise.fail(geometry.error());
    }
  });
  return promise.future();
}

tk::Future<void> OrbelWindowChannel::setInteractive(bool interactive) {
  return withoutValue(channel().invokeMethod(std::string(window::kSetInteractiveMethod), tk::Value(interactive)));
}

tk::Future<void> OrbelWindowChannel::animateToFrame(double x, double y, double width, double height,
                                                    tk::Duration duration, const tk::Cubic& curve) {
  // The cast drops any part of a millisecond: 16.9 ms is sent as 16.
  const auto wholeMs = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  const tk::Value frame = tk::mapOf({
      {std::string(window::kX), x},
      {std::string(window::kY), y},
      {std::string(window::kWidth), width},
      {std::string(window::kHeight), height},
      {std::string(window::kDurationMs), static_cast<double>(wholeMs)},
      {std::string(window::kCurve), tk::ValueList{curve.x1(), curve.y1(), curve.x2(), curve.y2()}},
  });
  return withoutValue(channel().invokeMethod(std::string(window::kAnimateToFrameMethod), frame));
}

void OrbelWindowChannel::ensureDispatcherInstalled() {
  // A new engine in the same process brings a new messenger, which needs its own handler.
  if (state().dispatcherGeneration == uiMessengerGeneration()) return;
  channel().setMethodCallHandler(handleHostCall);
  state().dispatcherGeneration = uiMessengerGeneration();
}

void OrbelWindowChannel::setOutsideClickCallback(OutsideClickCallback callback) {
  state().outsideClick = std::move(callback);
}

void OrbelWindowChannel::setScreenChangedCallback(ScreenChangedCallback callback) {
  state().screenChanged = std::move(callback);
}

// Clearing the generation too makes the next ensureDispatcherInstalled install again, even on the
// same messenger.
void OrbelWindowChannel::resetForTesting() { state() = ClientState{}; }

}  // namespace ui
