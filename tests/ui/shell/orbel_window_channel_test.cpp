/*
 * Puts both ends of the window channel on one bus and checks what crosses it in each direction.
 * When the UI client calls, the fixture's host handler records the call and answers, and the
 * returned future is settled by running the scheduler by hand. When the host calls, an installed
 * dispatcher passes the call to callback slots. The client is used through static methods, so the
 * fixture sets its messenger and resets it around each test.
 */
#include "ui/shell/orbel_window_channel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

// Mixes integers and reals, so menuBarHeight 37 has to be read as 37.0. screenHeight is sent too,
// but the geometry the tests expect has no value for it.
tk::Value geometryPayload() {
  return tk::mapOf({{"screenWidth", 1512.0},
                    {"screenHeight", 982},
                    {"safeAreaTop", 32.0},
                    {"menuBarHeight", 37},
                    {"backingScaleFactor", 2.0}});
}

// The host's end of "marovell/window" and the UI client on one bus.
class OrbelWindowChannelTest : public ::testing::Test {
 protected:
  OrbelWindowChannelTest() {
    // The client's calls take no bus argument and rely on this messenger, so it is set before a
    // test can make one.
    setUiMessenger(&bus.ui());
    OrbelWindowChannel::resetForTesting();
    host.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) {
      received.push_back(call);
      // A test that cares only about what was sent leaves hostReply empty and gets a plain
      // success.
      if (hostReply) {
        hostReply(result);
      } else {
        result.success();
      }
    });
  }
  ~OrbelWindowChannelTest() override {
    // A destructor's body runs before the members are destroyed, so the messenger pointer is
    // cleared while the bus it refers to still exists.
    OrbelWindowChannel::resetForTesting();
    setUiMessenger(nullptr);
  }

  // Replies arrive only when the scheduler runs. A future still open after that becomes a
  // never_answered error, so a lost reply fails a check instead of being read as a result that is
  // not there.
  template <typename T>
  tk::Result<T> settle(const tk::Future<T>& future) {
    scheduler.runPending();
    if (!future.isComplete()) return tk::Error::other("never_answered");
    return *future.peek();
  }

  // The order matters: scoped and bus refer to scheduler, and host to bus. Members are destroyed
  // in reverse, so each goes before what it depends on.
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  tk::MessageBus bus{scheduler};
  tk::MethodChannel host{bus.host(), "marovell/window"};
  std::vector<tk::MethodCall> received;
  std::function<void(const tk::MethodResult&)> hostReply;
};

TEST_F(OrbelWindowChannelTest, AnimateToFrameSendsSixDoubles) {
  // 340 ms plus 900 microseconds must arrive as 340.0, so the duration is cut to whole
  // milliseconds, not rounded to 341. The integers 34, 253 and 41 must arrive as doubles.
  const auto reply = settle(OrbelWindowChannel::animateToFrame(
      629.5, 34, 253, 41, tk::milliseconds(340) + tk::Duration(900), tk::Cubic(0.16, 1, 0.3, 1)));
  EXPECT_TRUE(reply.ok());

  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "animateToFrame");
  const tk::Value expected = tk::mapOf({{"x", 629.5},
                                        {"y", 34.0},
                                        {"width", 253.0},
                                        {"height", 41.0},
                                        {"durationMs", 340.0},
                                        {"curve", tk::ValueList{0.16, 1.0, 0.3, 1.0}}});
  // Value equality keeps doubles and integers apart, so this also checks the kinds.
  EXPECT_EQ(received[0].arguments, expected) << received[0].arguments.debugString();
}

TEST_F(OrbelWindowChannelTest, AnimateToFrameFailsWithTheHostsError) {
  hostReply = [](const tk::MethodResult& r) { r.error("bad_args", "Expected x, y, width, height, durationMs"); };
  const auto reply = settle(OrbelWindowChannel::animateToFrame(0, 0, 253, 41, {}, tk::Cubic(0, 0, 1, 1)));
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().code, "bad_args");
}

TEST_F(OrbelWindowChannelTest, SetInteractiveSendsTheBareBool) {
  EXPECT_TRUE(settle(OrbelWindowChannel::setInteractive(true)).ok());
  EXPECT_TRUE(settle(OrbelWindowChannel::setInteractive(false)).ok());
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].method, "setInteractive");
  EXPECT_EQ(received[0].arguments, tk::Value(true));
  EXPECT_EQ(received[1].arguments, tk::Value(false));
}

TEST_F(OrbelWindowChannelTest, NotchGeometryReadsTheHostsPayload) {
  hostReply = [](const tk::MethodResult& r) { r.success(geometryPayload()); };
  const auto reply = settle(OrbelWindowChannel::notchGeometry());
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply.value(), (NotchGeometry{1512.0, 32.0, 37.0, 2.0}));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "notchGeometry");
  EXPECT_TRUE(received[0].arguments.isNull());
}

TEST_F(OrbelWindowChannelTest, NotchGeometryFailsOnEveryUnusableAnswer) {
  tk::Value lacking = geometryPayload();
  lacking.toMap()->erase(tk::Value("backingScaleFactor"));
  // An error code from the host passes through unchanged, while a success that cannot be read, be
  // it empty or a map short of one key, turns into bad_args.
  const struct {
    const char* name;
    std::function<void(const tk::MethodResult&)> reply;
    std::string code;
  } cases[] = {
      {"host error", [](const tk::MethodResult& r) { r.error("no_screen", "No screen available"); }, "no_screen"},
      {"no value", [](const tk::MethodResult& r) { r.success(); }, "bad_args"},
      {"lacks a number", [lacking](const tk::MethodResult& r) { r.success(lacking); }, "bad_args"},
      {"not implemented", [](const tk::MethodResult& r) { r.notImplemented(); }, "not_implemented"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostReply = c.reply;
    const auto reply = settle(OrbelWindowChannel::notchGeometry());
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().code, c.code);
  }
}

// Host-to-UI calls, with the dispatcher installed as the shell does.
class OrbelWindowDispatchTest : public OrbelWindowChannelTest {
 protected:
  // Runs after the base constructor, whose reset therefore comes before the installation and not
  // after it.
  OrbelWindowDispatchTest() { OrbelWindowChannel::ensureDispatcherInstalled(); }

  tk::Result<tk::Value> hostCalls(const std::string& method, const tk::Value& arguments = {}) {
    return settle(host.invokeMethod(method, arguments));
  }

  void fillSlots() {
    OrbelWindowChannel::setOutsideClickCallback([this] { ++outsideClicks; });
    OrbelWindowChannel::setScreenChangedCallback([this](const NotchGeometry& g) { screens.push_back(g); });
  }

  int outsideClicks = 0;
  std::vector<NotchGeometry> screens;
};

TEST_F(OrbelWindowDispatchTest, HostCallsReachTheSlots) {
  fillSlots();
  auto click = hostCalls("outsideClick");
  ASSERT_TRUE(click.ok());
  EXPECT_TRUE(click.value().isNull());
  EXPECT_EQ(outsideClicks, 1);

  auto change = hostCalls("screenParametersChanged", geometryPayload());
  ASSERT_TRUE(change.ok());
  EXPECT_TRUE(change.value().isNull());
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0], (NotchGeometry{1512.0, 32.0, 37.0, 2.0}));
}

TEST_F(OrbelWindowDispatchTest, MalformedScreenChangeIsAnErrorAndKeepsTheSlotUncalled) {
  fillSlots();
  tk::Value lacking = geometryPayload();
  lacking.toMap()->erase(tk::Value("screenWidth"));
  // A map short of one key, no arguments and a text are all refused. The host gets bad_args as its
  // reply, and the slot never sees a partly filled geometry.
  for (const tk::Value& arguments : {lacking, tk::Value(), tk::Value("1512")}) {
    SCOPED_TRACE(arguments.debugString());
    auto reply = hostCalls("screenParametersChanged", arguments);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().code, "bad_args");
  }
  EXPECT_TRUE(screens.empty());
}

TEST_F(OrbelWindowDispatchTest, EmptySlotsAndUnknownMethodsGetAnEmptySuccess) {
  const struct {
    const char* method;
    tk::Value arguments;
  } calls[] = {
      {"outsideClick", {}},
      {"screenParametersChanged", geometryPayload()},
      {"screenParametersChanged", {}},  // nobody listens, so nothing is read
      {"resize", tk::mapOf({{"width", 1.0}})},
  };
  // The first pass has slots that were never set, the second has slots set and then cleared with
  // nullptr; both must answer alike.
  for (bool filledThenEmptied : {false, true}) {
    if (filledThenEmptied) {
      fillSlots();
      OrbelWindowChannel::setOutsideClickCallback(nullptr);
      OrbelWindowChannel::setScreenChangedCallback(nullptr);
    }
    for (const auto& c : calls) {
      SCOPED_TRACE(c.method);
      auto reply = hostCalls(c.method, c.arguments);
      ASSERT_TRUE(reply.ok()) << reply.error().code;
      EXPECT_TRUE(reply.value().isNull());
    }
  }
  EXPECT_EQ(outsideClicks, 0);
  EXPECT_TRUE(screens.empty());
}

// Uses the base fixture, which does not install the dispatcher. The call still completes, but with
// notImplemented, where the same call gets an empty success once the dispatcher is in place.
TEST_F(OrbelWindowChannelTest, HostCallsGoUnansweredUntilTheDispatcherIsInstalled) {
  auto before = host.invokeMethod("outsideClick");
  scheduler.runPending();
  ASSERT_TRUE(before.isComplete());
  EXPECT_EQ(before.peek()->error().kind, tk::ErrorKind::notImplemented);
}

}  // namespace
}  // namespace ui
