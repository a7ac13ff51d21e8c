/*
 * Calls the window channel as the UI layer does and checks the answers, the effect on the
 * simulated panel and the calls the host sends back. SetUp starts the host, and callWindow()
 * carries a method to it and returns the reply. Calls in the other direction are gathered by
 * recordHostCalls() and arrive once the scheduler has run its pending work. Screens are changed
 * after start-up in several tests, since the host must measure against the screens of the moment.
 */
#include "macos/Runner/panel/OrbelWindowChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "runner/simulated_host.h"

namespace runner {
namespace {

using platform::CubicCurve;
using tk::mapOf;
using tk::Value;
using tk::ValueList;

// The curve expected whenever the caller gives none or gives one that cannot be used.
constexpr CubicCurve kDefault{0.16f, 1.0f, 0.3f, 1.0f};

// x and the duration are plain Values so that a case can pass a wrong type. Without a curve the
// key is left out altogether rather than set to null.
Value frameArgs(Value x, Value durationMs, std::optional<Value> curve = std::nullopt) {
  auto map = mapOf({{"x", x}, {"y", 0.0}, {"width", 253.0}, {"height", 41.0}, {"durationMs", durationMs}});
  if (curve) map.emplace(Value("curve"), *curve);
  return map;
}

// A failed ASSERT leaves this helper alone, not the calling test; it keeps error() from being read
// on a successful result.
void expectError(const tk::Result<Value>& result, const char* code, const char* message) {
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, tk::ErrorKind::platform);
  EXPECT_EQ(result.error().code, code);
  EXPECT_EQ(result.error().message, message);
  EXPECT_TRUE(result.error().details.isNull());
}

class OrbelWindowChannelTest : public ::testing::Test, protected SimulatedHost {
 protected:
  void SetUp() override { start(); }
};

// With y = 0 and a height of 41 the panel's lower edge lies at 982 - 0 - 41 = 941, while x is
// taken over as it is.
TEST_F(OrbelWindowChannelTest, AnimateToFrameSetsOrAnimatesThePanel) {
  // The target screen is 1512 by 982 at the origin: y is measured down from its top.
  const QRectF pill(629.5, 941, 253, 41);
  struct Case {
    const char* name;
    Value arguments;
    std::optional<tk::Duration> animatedFor;  // nullopt: set at once
    CubicCurve curve;
  };
  // A duration of 0 or less sets the frame directly, and whole numbers count like fractions. An
  // unusable curve is no error: the animation runs with the default. 1e300 is a valid double but
  // lies beyond the largest float, about 3.4e38, so it falls back too.
  const Case cases[] = {
      {"duration 0 sets the frame at once", frameArgs(629.5, 0.0), std::nullopt, kDefault},
      {"integer duration 0", frameArgs(629.5, 0), std::nullopt, kDefault},
      {"negative duration", frameArgs(629.5, -20.0), std::nullopt, kDefault},
      {"360 without a curve", frameArgs(629.5, 360.0), tk::milliseconds(360), kDefault},
      {"integer 360", frameArgs(629.5, 360), tk::milliseconds(360), kDefault},
      {"four-point curve", frameArgs(629.5, 360.0, Value(ValueList{0.2, 0.9, 0.1, 1})), tk::milliseconds(360),
       CubicCurve{0.2f, 0.9f, 0.1f, 1.0f}},
      {"three-point curve", frameArgs(629.5, 360.0, Value(ValueList{0.2, 0.9, 0.1})), tk::milliseconds(360),
       kDefault},
      {"curve that is not a list", frameArgs(629.5, 360.0, Value("snappy")), tk::milliseconds(360), kDefault},
      {"curve with a text", frameArgs(629.5, 360.0, Value(ValueList{0.2, "a", 0.1, 1})), tk::milliseconds(360),
       kDefault},
      {"curve beyond a float", frameArgs(629.5, 360.0, Value(ValueList{0.2, 1e300, 0.1, 1})), tk::milliseconds(360),
       kDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    panel.setFrame(QRectF(0, 0, 10, 10));
    // Read after the line above, so the test's own setFrame() is not part of the comparison.
    const int setsBefore = panel.frameSetCount();

    const auto result = callWindow("animateToFrame", c.arguments);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_TRUE(result.value().isNull());

    if (c.animatedFor) {
      ASSERT_TRUE(panel.lastAnimation());
      EXPECT_EQ(panel.lastAnimation()->to, pill);
      EXPECT_EQ(panel.lastAnimation()->duration, *c.animatedFor);
      EXPECT_EQ(panel.lastAnimation()->curve, c.curve);
      // Starting an animation is not a direct set, which tells the two ways apart.
      EXPECT_EQ(panel.frameSetCount(), setsBefore);
      // Longer than the 360 ms of the longest case, so the animation has ended before the frame is
      // checked and the next case begins.
      scheduler.advance(tk::milliseconds(400));
    } else {
      EXPECT_EQ(panel.frameSetCount(), setsBefore + 1);
    }
    EXPECT_EQ(panel.frame(), pill);
  }
}

TEST_F(OrbelWindowChannelTest, AnimateToFrameRejectsBadArgumentsAndChangesNothing) {
  auto missingHeight = mapOf({{"x", 1.0}, {"y", 0.0}, {"width", 253.0}, {"durationMs", 0.0}});
  Value numberKey = frameArgs(1.0, 0.0);
  // Adds an entry in place to otherwise valid arguments: a single key that is not a string makes
  // the whole call fail.
  numberKey.toMap()->emplace(Value(7), Value(1.0));
  struct Case {
    const char* name;
    Value arguments;
  };
  // The last two have the right type but no usable value, so checking for a number is not enough;
  // it must be finite as well.
  const Case cases[] = {
      {"x as a string", frameArgs("629.5", 0.0)},
      {"missing height", missingHeight},
      {"duration as a bool", frameArgs(1.0, true)},
      {"not a map", Value(ValueList{629.5, 0.0, 253.0, 41.0, 0.0})},
      {"no arguments", Value()},
      {"a key that is not a string", numberKey},
      {"x not a number", frameArgs(std::numeric_limits<double>::quiet_NaN(), 0.0)},
      {"infinite duration", frameArgs(1.0, std::numeric_limits<double>::infinity())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    panel.setFrame(QRectF(5, 5, 10, 10));
    const int setsBefore = panel.frameSetCount();
    const auto animationBefore = panel.lastAnimation();
    expectError(callWindow("animateToFrame", c.arguments), "bad_args", "Expected x, y, width, height, durationMs");
    EXPECT_EQ(panel.frame(), QRectF(5, 5, 10, 10));
    EXPECT_EQ(panel.frameSetCount(), setsBefore);
    // Looks at whether an animation exists, not at its contents: a rejected call must not start
    // the first one.
    EXPECT_EQ(panel.lastAnimation().has_value(), animationBefore.has_value());
  }
}

TEST_F(OrbelWindowChannelTest, AnimateToFrameMeasuresFromTheTargetScreen) {
  // A main screen whose left edge is not at 0 keeps the pill on that screen.
  screens.setScreens({platform::SimulatedScreens::makeScreen(1920, 1080, 27, 0, 1, QPointF(1512, -98))});
  ASSERT_TRUE(callWindow("animateToFrame", frameArgs(833.5, 0.0)).ok());
  // The screen's origin is added on both axes: x = 1512 + 833.5 = 2345.5 and y = -98 + 1080 - 41 =
  // 941.
  EXPECT_EQ(panel.frame(), QRectF(1512 + 833.5, -98 + 1080 - 41, 253, 41));

  screens.setScreens({});
  panel.setFrame(QRectF(5, 5, 10, 10));
  // Without a screen there is nothing to measure from, and good arguments get the same error as
  // bad ones.
  expectError(callWindow("animateToFrame", frameArgs(1.0, 0.0)), "bad_args",
              "Expected x, y, width, height, durationMs");
  EXPECT_EQ(panel.frame(), QRectF(5, 5, 10, 10));
}

TEST_F(OrbelWindowChannelTest, SetInteractiveActsOnlyOnAChange) {
  auto& window = host->panel();
  ASSERT_TRUE(callWindow("setInteractive", true).ok());
  EXPECT_TRUE(window.isInteractive());
  EXPECT_TRUE(window.canBecomeKeyWindow());
  EXPECT_TRUE(panel.isKeyWindow());
  EXPECT_EQ(panel.makeKeyCount(), 1);

  ASSERT_TRUE(callWindow("setInteractive", true).ok());
  // Still 1: asking for the state the panel is already in must not take the keyboard again.
  EXPECT_EQ(panel.makeKeyCount(), 1);

  ASSERT_TRUE(callWindow("setInteractive", false).ok());
  EXPECT_FALSE(window.canBecomeKeyWindow());
  EXPECT_FALSE(panel.isKeyWindow());
  EXPECT_EQ(panel.resignKeyCount(), 1);

  // Turned off while another window has the keyboard: only the flag changes.
  ASSERT_TRUE(callWindow("setInteractive", true).ok());
  // Takes the keyboard away without going through the channel, so the panel stays interactive but
  // is no longer the key window. The count is read afterwards because this call may raise it.
  panel.resignKeyWindow();
  const int resigns = panel.resignKeyCount();
  ASSERT_TRUE(callWindow("setInteractive", false).ok());
  EXPECT_FALSE(window.isInteractive());
  EXPECT_EQ(panel.resignKeyCount(), resigns);
  EXPECT_FALSE(window.canBecomeMainWindow());
}

TEST_F(OrbelWindowChannelTest, SetInteractiveRejectsAnythingButABool) {
  // Nothing is converted: 1 is not taken for true, nor a missing argument for false.
  for (const Value& argument : {Value("true"), Value(mapOf({{"value", true}})), Value(1), Value()}) {
    SCOPED_TRACE(argument.debugString());
    expectError(callWindow("setInteractive", argument), "bad_args", "Expected a bool");
    EXPECT_FALSE(host->panel().isInteractive());
    EXPECT_EQ(panel.makeKeyCount(), 0);
  }
}

TEST_F(OrbelWindowChannelTest, NotchGeometryAnswersTheTargetScreensPayload) {
  const auto result = callWindow("notchGeometry");
  ASSERT_TRUE(result.ok());
  // The menu bar and the notch are reported separately, and the sizes are doubles even where they
  // are whole.
  EXPECT_EQ(result.value(), Value(mapOf({{"screenWidth", 1512.0},
                                         {"screenHeight", 982.0},
                                         {"safeAreaTop", 32.0},
                                         {"menuBarHeight", 37.0},
                                         {"backingScaleFactor", 2.0}})));

  screens.setScreens({platform::SimulatedScreens::makeScreen(1920, 1080, 24, 0, 1)});
  // A screen without a notch still has the key, with the value 0.0. The pointer from find() is
  // used before the temporary result ends with the statement.
  EXPECT_EQ(*callWindow("notchGeometry").value().find("safeAreaTop"), Value(0.0));

  screens.setScreens({});
  expectError(callWindow("notchGeometry"), "no_screen", "No screen available");
}

TEST_F(OrbelWindowChannelTest, UnknownMethodsGetTheNotImplementedReply) {
  const auto result = callWindow("resize", mapOf({{"width", 10.0}}));
  ASSERT_FALSE(result.ok());
  // A kind of its own, so the caller can tell an unknown method from one that was known but
  // failed.
  EXPECT_EQ(result.error().kind, tk::ErrorKind::notImplemented);
}

TEST_F(OrbelWindowChannelTest, PressesOutsideTheProgramSendOutsideClick) {
  auto& calls = recordHostCalls();
  // The centre of the panel is surely inside it; (20, 20) below is far from the starting frame,
  // which begins at x = 646.
  const QPointF onPanel = panel.frame().center();
  mouse.injectPress(onPanel, platform::MouseButton::left);
  mouse.injectPress(onPanel, platform::MouseButton::right);
  // Runs the queue before checking for silence, or a call still waiting there would be missed.
  scheduler.runPending();
  EXPECT_TRUE(calls.empty());

  mouse.injectPress(QPointF(20, 20), platform::MouseButton::left);
  mouse.injectPress(QPointF(20, 20), platform::MouseButton::right);
  scheduler.runPending();
  // One call for each press, whichever button was used; ASSERT stops here if the number is wrong.
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.method, "outsideClick");
    EXPECT_TRUE(call.arguments.isNull());
  }
}

TEST_F(OrbelWindowChannelTest, ScreenChangesSendTheNewPayload) {
  auto& calls = recordHostCalls();
  const auto external = platform::SimulatedScreens::makeScreen(2560, 1440, 30, 0, 1);
  // Changing the screens is itself the trigger; the test makes no call over the channel.
  screens.setScreens({external});
  scheduler.runPending();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "screenParametersChanged");
  EXPECT_EQ(calls[0].arguments, OrbelWindowChannel::geometryPayload(external));
  EXPECT_EQ(*calls[0].arguments.find("menuBarHeight"), Value(30.0));

  // Without any screen there is nothing to report.
  screens.setScreens({});
  scheduler.runPending();
  // Still the one call from before: losing the last screen sends neither an empty payload nor the
  // old one again.
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
}  // namespace runner
