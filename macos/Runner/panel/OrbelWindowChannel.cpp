/*
 * Links the UI layer to the panel over one method channel. Incoming calls ask for the screen
 * geometry, switch interactivity or move the frame; their arguments are checked before anything
 * reaches MainPanelWindow. Outgoing calls tell of presses outside and of changed screens, and
 * expect no reply. The geometry sent out and the frames taken in both rely on targetScreen(), so
 * the two sides measure by the same choice of screen.
 */
#include "macos/Runner/panel/OrbelWindowChannel.h"

#include <cmath>
#include <limits>

#include "channels/window_keys.h"
#include "macos/Runner/panel/MainPanelWindow.h"

namespace runner {

namespace {

constexpr const char* kBadFrameMessage = "Expected x, y, width, height, durationMs";

struct FrameArguments {
  double x{0};
  double y{0};
  double width{0};
  double height{0};
  double durationMs{0};
  platform::CubicCurve curve{OrbelWindowChannel::kDefaultCurve};
};

// Empty for a missing value, a non-number, NaN or infinity, so the caller needs just one test per
// field.
std::optional<double> finiteNumber(const tk::Value* value) {
  if (value == nullptr) return std::nullopt;
  const auto number = value->toDouble();
  // A frame of NaN or infinity cannot be placed on a screen.
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

// A list of exactly four numbers; anything else means the default curve.
platform::CubicCurve curveFrom(const tk::Value* value) {
  if (value == nullptr || !value->isList()) return OrbelWindowChannel::kDefaultCurve;
  const tk::ValueList& list = *value->toList();
  if (list.size() != 4) return OrbelWindowChannel::kDefaultCurve;
  float points[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const auto number = list[i].toDouble();
    // A control point must fit the curve's 32-bit floats.
    if (!number || !(std::abs(*number) <= std::numeric_limits<float>::max())) {
      return OrbelWindowChannel::kDefaultCurve;
    }
    points[i] = static_cast<float>(*number);
  }
  return platform::CubicCurve{points[0], points[1], points[2], points[3]};
}

// All five numbers are required, and one bad value rejects the whole request. The curve is
// optional: a missing or malformed one falls back to the default without failing the call.
std::optional<FrameArguments> frameArgumentsFrom(const tk::Value& arguments) {
  const tk::ValueMap* map = arguments.toMap();
  if (map == nullptr) return std::nullopt;
  for (const auto& [key, value] : *map) {
    // One key that is not a string rejects the map, while unknown string keys are let through.
    if (!key.isString()) return std::nullopt;
  }
  const auto x = finiteNumber(arguments.find(ui::window::kX));
  const auto y = finiteNumber(arguments.find(ui::window::kY));
  const auto width = finiteNumber(arguments.find(ui::window::kWidth));
  const auto height = finiteNumber(arguments.find(ui::window::kHeight));
  const auto durationMs = finiteNumber(arguments.find(ui::window::kDurationMs));
  if (!x || !y || !width || !height || !durationMs) return std::nullopt;
  return FrameArguments{*x, *y, *width, *height, *durationMs, curveFrom(arguments.find(ui::window::kCurve))};
}

}  // namespace

std::unique_ptr<OrbelWindowChannel> OrbelWindowChannel::registerOn(MainPanelWindow& panel,
                                                                   tk::BinaryMessenger& messenger,
                                                                   platform::Screens& screens,
                                                                   platform::MouseMonitor& mouseMonitor) {
  // 1.
  std::unique_ptr<OrbelWindowChannel> channel(new OrbelWindowChannel(panel, messenger, screens));
  // The callbacks below capture this plain pointer. The object lives on the heap, so its address
  // stays the same when the owning pointer is returned to the caller.
  OrbelWindowChannel* self = channel.get();
  // 2.
  channel->outsideClickMonitor_ = mouseMonitor.addGlobalPressMonitor(
      [self] { self->channel_.invokeMethodWithoutReply(std::string(ui::window::kOutsideClickMethod)); });
  // 3.
  channel->screenParametersObserver_ = screens.observeParametersChanged([self] {
    // With no screen left there is no geometry to report, so the notice is skipped.
    if (auto screen = targetScreen(self->screens_)) {
      self->channel_.invokeMethodWithoutReply(std::string(ui::window::kScreenParametersChangedMethod), geometryPayload(*screen));
    }
  });
  // 4.
  channel->channel_.setMethodCallHandler(
      [self](const tk::MethodCall& call, tk::MethodResult result) { self->handle(call, result); });
  return channel;
}

OrbelWindowChannel::OrbelWindowChannel(MainPanelWindow& panel, tk::BinaryMessenger& messenger,
                                       platform::Screens& screens)
    : panel_(panel), screens_(screens), channel_(messenger, kChannelName) {}

// The handler captures a plain pointer to this object, so it must be off the channel before the
// object goes.
OrbelWindowChannel::~OrbelWindowChannel() { channel_.setMethodCallHandler(nullptr); }

// Prefers the main screen, then the first one listed, and is empty only when there are no screens
// at all.
std::optional<platform::Screen> OrbelWindowChannel::targetScreen(const platform::Screens& screens) {
  if (auto main = screens.mainScreen()) return main;
  auto all = screens.screens();
  if (all.empty()) return std::nullopt;
  return all.front();
}

tk::Value OrbelWindowChannel::geometryPayload(const platform::Screen& screen) {
  return tk::mapOf({
      {std::string(ui::window::kScreenWidth), screen.frame.width()},
      {std::string(ui::window::kScreenHeight), screen.frame.height()},
      {std::string(ui::window::kSafeAreaTop), screen.safeAreaTop},
      {std::string(ui::window::kMenuBarHeight), screen.menuBarHeight()},
      {std::string(ui::window::kBackingScaleFactor), screen.backingScaleFactor},
  });
}

// Each path answers the result exactly once, and a new method has to keep to that.
void OrbelWindowChannel::handle(const tk::MethodCall& call, const tk::MethodResult& result) {
  if (call.method == ui::window::kNotchGeometryMethod) {
    notchGeometry(result);
  } else if (call.method == ui::window::kSetInteractiveMethod) {
    setInteractive(call.arguments, result);
  } else if (call.method == ui::window::kAnimateToFrameMethod) {
    animateToFrame(call.arguments, result);
  } else {
    result.notImplemented();
  }
}

void OrbelWindowChannel::notchGeometry(const tk::MethodResult& result) {
  if (auto screen = targetScreen(screens_)) {
    result.success(geometryPayload(*screen));
  } else {
    result.error(std::string(ui::window::kNoScreenCode), "No screen available");
  }
}

// The argument is the bare bool, not a map holding one.
void OrbelWindowChannel::setInteractive(const tk::Value& arguments, const tk::MethodResult& result) {
  const auto interactive = arguments.toBool();
  if (!interactive) {
    result.error(std::string(ui::window::kBadArgsCode), "Expected a bool");
    return;
  }
  panel_.setInteractive(*interactive);
  result.success();
}

// Turns the UI layer's top-left coordinates into the panel's bottom-left ones. On a screen with
// its left edge at 1512 and its top at 982, a request for x 100, y 10 and height 40 gives x 1612
// and y 982 - 10 - 40 = 932.
void OrbelWindowChannel::animateToFrame(const tk::Value& arguments, const tk::MethodResult& result) {
  // 1.
  const auto frame = frameArgumentsFrom(arguments);
  const auto screen = targetScreen(screens_);
  // Without a screen there is no origin to convert from, so that case is refused like a bad frame.
  if (!frame || !screen) {
    result.error(std::string(ui::window::kBadArgsCode), kBadFrameMessage);
    return;
  }
  // 2. The UI layer measures x from the target screen's left edge, as it
  // measures y downwards from its top edge.
  const QRectF target(screen->frame.x() + frame->x, screen->top() - frame->y - frame->height, frame->width,
                      frame->height);
  // 3. and 4.
  if (frame->durationMs > 0) {
    // The panel takes seconds, so 350 ms becomes 0.35. A zero or negative duration goes to the
    // other branch and sets the frame at once.
    panel_.setPillFrame(target, true, frame->durationMs / 1000.0, frame->curve);
  } else {
    panel_.setPillFrame(target, false, 0, frame->curve);
  }
  // 5.
  result.success();
}

}  // namespace runner
