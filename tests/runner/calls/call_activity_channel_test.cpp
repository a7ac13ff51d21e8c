/*
 * Drives the host's call channel over a simulated desktop and checks what comes out at the UI end:
 * the events, the call the pill controller shows, and the answers to control requests. The fixture
 * tests set up apps and audio, start listening, then step the manual clock, so sustain and grace
 * periods pass without real waiting. After each step, window and tab reads are let finish before
 * time moves on. The last two tests start a whole simulated host instead and reach its streams by
 * channel name.
 */
#include "macos/Runner/calls/CallActivityChannel.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <memory>
#include <vector>

#include "call_detection_fixture.h"
#include "runner/simulated_host.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "ui/engine/activity_stack.h"
#include "ui/providers/calls/call_pill_controller.h"
#include "ui/providers/calls/call_provider.h"
#include "ui/ui_messenger.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing_support::kChrome;
using testing_support::kZoom;

// The host's call channel and the UI layer's call provider and pill
// controller on one bus and one manual clock, over the simulated desktop. The
// camera indicator is the shipped log-tool stand-in on a feed of the test's own.
class CallActivityChannelTest : public testing::Test {
 protected:
  // The host's handlers go on the bus before a test can subscribe. The UI code finds the bus
  // through one global messenger pointer, so the destructor has to clear it again.
  CallActivityChannelTest() {
    channel.registerOn(bus.host());
    ui::setUiMessenger(&bus.ui());
  }
  // The subscription is cancelled while the messenger is still set. The pointer is cleared next,
  // because the bus it points to is a member and dies with the fixture.
  ~CallActivityChannelTest() override {
    subscription.cancel();
    ui::setUiMessenger(nullptr);
  }

  // The UI layer starts listening, as the shell does.
  void listen() {
    // Each event is stored with the manual time of its arrival, so `eventTimes[i]` belongs to
    // `events[i]`. The grace checks rely on that pairing.
    subscription = ui::CallProvider::updates().listen([this](const ui::CallEvent& event) {
      events.push_back(event);
      eventTimes.push_back(desktop.scheduler.monotonicNow());
      controller.handle(event);
    });
    // Runs what the subscription queued on the shared scheduler, so the host side has started
    // before the test goes on.
    desktop.scheduler.runPending();
  }
  // Two kinds of work leave the loop: window reads and browser tab reads. Both must be finished
  // before the clock may move again.
  bool idle() { return !channel.adapter().isWindowReadInFlight() && channel.browserTabs().isIdle(); }
  // Goes in whole 50 ms steps, so a duration that is no multiple of 50 ms is rounded up.
  // `afterEachStep` runs once the step's reads are filed and sees the world as it stands at that
  // instant.
  void advance(tk::Duration d, const std::function<void()>& afterEachStep = nullptr) {
    for (tk::Duration done{0}; done < d; done += 50ms) {
      desktop.advance(50ms, [this] { return idle(); });
      if (afterEachStep) afterEachStep();
    }
  }
  // Sends a control request as the UI would and returns true only for a successful reply holding
  // true. A missing reply or an error also gives false, but fails the test through the
  // expectation, so a case that expects false still requires a proper answer.
  bool perform(const tk::Value& arguments, const std::string& method = "perform") {
    auto reply = tk::MethodChannel(bus.ui(), "marovell/call-activity/control").invokeMethod(method, arguments);
    desktop.scheduler.runPending();
    const auto* result = reply.peek();
    EXPECT_TRUE(result && result->ok()) << method;  // never an error, never not-implemented
    return result && result->ok() && result->value() == tk::Value(true);
  }
  bool callOnStack() const { return stack.remainingOf(ui::kCallActivityId).has_value(); }
  void logCamera(const std::string& message) { systemLog.logStatusIndicator(message); }

  // Members are built in this order and destroyed in reverse. The desktop comes first because the
  // bus, the channel and the stack are constructed from its scheduler and services.
  testing_support::CallDesktop desktop;
  testing_support::TemporarySystemLog systemLog;
  tk::MessageBus bus{desktop.scheduler};
  CallActivityChannel channel{{desktop.audio, desktop.paths, desktop.bundles, desktop.applications,
                               desktop.accessibility, desktop.scripts, systemLog.tool, desktop.scheduler}};
  ui::ActivityStack stack{desktop.scheduler};
  ui::CallPillController controller{stack};
  tk::Subscription subscription;
  std::vector<ui::CallEvent> events;
  std::vector<tk::MonoTime> eventTimes;
};

TEST_F(CallActivityChannelTest, NativeCallEndToEnd) {
  const auto zoom = desktop.addApp(kZoom, "zoom.us", 700, {"Zoom Meeting - Weekly sync"});
  logCamera("camera added");  // the camera is already on when the call starts
  listen();
  // Taken just before the microphone goes on: the published `connectedAt` must be this instant,
  // not the moment 1.5 s later when the call is announced.
  const tk::WallTime micOn = desktop.scheduler.now();
  desktop.setAudio(zoom, true);

  // Zoom's condition must last 1.5 s. After 29 steps of 50 ms nothing may be published; the 30th
  // step brings the event.
  advance(1450ms);
  EXPECT_TRUE(events.empty());
  advance(50ms);
  ASSERT_GE(events.size(), 1u);
  const ui::CallEvent first = events[0];
  EXPECT_EQ(first.id, "us.zoom.xos#1");
  EXPECT_EQ(first.state, ui::CallState::inCall);
  EXPECT_EQ(first.appName, "Zoom");
  EXPECT_EQ(first.appId, kZoom);
  // The window title was "Zoom Meeting - Weekly sync"; only the part that names the meeting is
  // published.
  EXPECT_EQ(first.title, "Weekly sync");
  // The wall time is cut to milliseconds, the precision `connectedAt` is compared in.
  EXPECT_EQ(first.connectedAt, std::chrono::time_point_cast<std::chrono::milliseconds>(micOn));
  EXPECT_EQ(first.actions, std::set<ui::CallAction>{ui::CallAction::open});
  // The camera was already on, but the start is published before the camera state is known. Video
  // therefore comes as a second event.
  EXPECT_FALSE(first.video);
  ASSERT_TRUE(first.icon);
  // The fixture's app icon is 32 by 32 pixels, so a 96 by 96 PNG shows that it was scaled on its
  // way to the event.
  EXPECT_EQ(QImage::fromData(first.icon->data(), static_cast<int>(first.icon->size()), "PNG").size(), QSize(96, 96));
  EXPECT_EQ(controller.displayedCallId(), first.id);
  EXPECT_TRUE(channel.cameraIndicator().isStarted());

  // The camera indicator's look-back finds the camera on: the call turns to video.
  ASSERT_TRUE(desktop.waitFor([&] { return events.size() >= 2; }));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[1].video);
  EXPECT_TRUE(events[1].icon);  // every event carries the icon

  // "Open": the app is activated, its call window raised, and the pill goes.
  auto pressed = controller.press(events[1], ui::CallAction::open);
  // Carries the request to the host and the reply back; without it `pressed` could not be
  // complete.
  desktop.scheduler.runPending();
  ASSERT_TRUE(pressed.isComplete());
  EXPECT_EQ(desktop.applications.activations(), std::vector<std::int32_t>{700});
  // Raising the window happens off the loop and posts nothing back, so the manual clock can't tell
  // when it is done. The test polls in real time instead.
  ASSERT_TRUE(desktop.waitFor([&] { return !desktop.accessibility.performedActions().empty(); }));
  EXPECT_EQ(desktop.accessibility.performedActions()[0],
            std::make_pair(desktop.windows[0], std::string("AXRaise")));
  // Only the pill is gone here. The call itself goes on, and its end is still published below.
  EXPECT_FALSE(callOnStack());

  // The microphone stops; the call ends once the grace has run out.
  desktop.setAudio(zoom, false);
  const tk::MonoTime silent = desktop.scheduler.monotonicNow();
  advance(8s);
  // Three events in all: the start, the turn to video and the end. Pressing "Open" published none.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].state, ui::CallState::ended);
  EXPECT_EQ(events[2].id, "us.zoom.xos#1");
  // The tracker's grace for a native call is 6 s. A second either way leaves room for the 1000 ms
  // clock that runs while a session is held.
  EXPECT_GE(eventTimes[2] - silent, 5s);
  EXPECT_LE(eventTimes[2] - silent, 7s);
  // Watching the camera is tied to the call: it began with the session and stops when the last one
  // ends.
  EXPECT_FALSE(channel.cameraIndicator().isStarted());
  EXPECT_TRUE(controller.liveCalls().empty());
}

// The window title says only "Docs", so the meeting can be found only by reading the tab list. The
// event then carries the service's name but keeps the browser's identifier as `appId`.
TEST_F(CallActivityChannelTest, BrowserCallFoundFromATabTitle) {
  const auto chrome = desktop.addApp(kChrome, "Google Chrome", 500, {"Docs - Google Chrome"});
  // "Meet – Standup" is split in two: the service becomes the app name, "Google Meet", and the
  // rest becomes the title, "Standup".
  desktop.scripts.setBrowserTabs(kChrome, {{"Docs"}, {"Meet – Standup"}});
  listen();
  desktop.setAudio(chrome, true, true);

  advance(1500ms);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].appName, "Google Meet");
  EXPECT_EQ(events[0].appId, kChrome);
  EXPECT_EQ(events[0].title, "Standup");
  EXPECT_EQ(controller.displayedCallId(), "com.google.Chrome#1");

  // The meeting tab is closed while the microphone stays on.
  desktop.scripts.setBrowserTabs(kChrome, {{"Docs"}});
  // Closing the tab is noticed only at a later tab read. The grace is measured from the first step
  // at which the world shows the service missing, not from the closing itself.
  std::optional<tk::MonoTime> missingSince;
  advance(15s, [&] {
    const auto& windows = channel.adapter().world().windows;
    const auto info = windows.find(kChrome);
    // An entry counts only if its tabs were really read. A missing service in unread tabs proves
    // nothing and would set the start too early.
    if (!missingSince && info != windows.end() && info->second.tabsRead && !info->second.service)
      missingSince = desktop.scheduler.monotonicNow();
  });
  ASSERT_TRUE(missingSince);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].state, ui::CallState::ended);
  // The ended event still names the service, although the tabs no longer show it: the session
  // keeps what it started with.
  EXPECT_EQ(events[1].appName, "Google Meet");
  // A missing service has a grace of 3 s. The end comes at the first clock tick after that, less
  // than a second later.
  EXPECT_GE(eventTimes[1] - *missingSince, 3s);
  EXPECT_LT(eventTimes[1] - *missingSince, 4s);
}

TEST_F(CallActivityChannelTest, PerformAnswersFalseToAnythingButOpeningALiveCall) {
  const auto zoom = desktop.addApp(kZoom, "zoom.us", 700);
  listen();
  desktop.setAudio(zoom, true);
  advance(1500ms);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(channel.cameraIndicator().isStarted());

  // Each case departs from the request that succeeds further down, while the call it could refer
  // to is live. A false answer is therefore due to the request and not to a lack of calls.
  struct Case {
    const char* what;
    std::string method;
    tk::Value arguments;
  };
  const Case cases[] = {
      {"action in another case", "perform", tk::mapOf({{"id", "us.zoom.xos#1"}, {"action", "Open"}})},
      {"numeric id", "perform", tk::mapOf({{"id", 1}, {"action", "open"}})},
      {"no arguments", "perform", tk::Value()},
      {"arguments not a map", "perform", tk::ValueList{"us.zoom.xos#1", "open"}},
      {"action missing", "perform", tk::mapOf({{"id", "us.zoom.xos#1"}})},
      {"unknown id", "perform", tk::mapOf({{"id", "us.zoom.xos#9"}, {"action", "open"}})},
      {"another method", "open", tk::mapOf({{"id", "us.zoom.xos#1"}, {"action", "open"}})},
  };
  for (const Case& c : cases) EXPECT_FALSE(perform(c.arguments, c.method)) << c.what;
  // A refused request must have no side effect either: no app was brought to the front.
  EXPECT_TRUE(desktop.applications.activations().empty());

  EXPECT_TRUE(perform(tk::mapOf({{"id", "us.zoom.xos#1"}, {"action", "open"}})));
  EXPECT_EQ(desktop.applications.activations(), std::vector<std::int32_t>{700});

  // A session the tracker still holds can be opened after the stream is cancelled.
  subscription.cancel();
  // The cancel reaches the host through the scheduler, so detection stops only once this has run.
  desktop.scheduler.runPending();
  EXPECT_FALSE(channel.adapter().isStarted());
  EXPECT_FALSE(channel.cameraIndicator().isStarted());
  EXPECT_TRUE(perform(tk::mapOf({{"id", "us.zoom.xos#1"}, {"action", "open"}})));
}

TEST_F(CallActivityChannelTest, ListenStartsDetectionOnceAndCancelStopsIt) {
  // Counting the listeners on this property shows whether detection is attached: one while
  // listening, none after the cancel.
  const platform::PropertyAddress processList{platform::audio_property::kProcessObjectList};
  const auto zoom = desktop.addApp(kZoom, "zoom.us", 700);
  listen();
  desktop.setAudio(zoom, true);
  advance(1500ms);
  ASSERT_TRUE(channel.cameraIndicator().isStarted());
  // Counted while a call is in progress, so that the timers detection needs at that point are part
  // of the baseline.
  const std::size_t timers = desktop.scheduler.pendingTimerCount();

  // A second listen only replaces the sink: no second watcher or timer.
  channel.onListen(tk::Value(), tk::EventSink());
  // The second listen went straight to the channel with an empty sink. The count must stay at one,
  // as a second listener would report each audio change twice.
  EXPECT_EQ(desktop.audio.listenerCount(platform::kAudioSystemObject, processList), 1u);
  EXPECT_EQ(desktop.scheduler.pendingTimerCount(), timers);
  desktop.setAudio(zoom, false);  // the call ends, which would be published
  advance(8s);
  EXPECT_EQ(events.size(), 1u);  // the old listener gets nothing more

  channel.onCancel(tk::Value());
  EXPECT_FALSE(channel.adapter().isStarted());
  EXPECT_EQ(desktop.audio.listenerCount(platform::kAudioSystemObject, processList), 0u);
  // The stack uses the same scheduler, so zero means that neither detection nor the pill has left
  // a timer behind.
  EXPECT_EQ(desktop.scheduler.pendingTimerCount(), 0u);
}

// The panel registers the call channels and the three privacy streams at start-up.
TEST(HostCallWiringTest, ThePanelServesTheCallAndPrivacyChannels) {
  SimulatedHost simulated;
  simulated.coreAudio.addDevice({.id = 40, .name = "Built-in Microphone"});
  simulated.coreAudio.setDefaultInputDevice(40);
  simulated.start();

  // Sent before the scheduler runs and checked afterwards. No call exists, so the answer must be
  // false, yet an ok reply shows that a handler is registered.
  auto reply = tk::MethodChannel(simulated.uiMessenger(), "marovell/call-activity/control")
                   .invokeMethod("perform", tk::mapOf({{"id", "us.zoom.xos#1"}, {"action", "open"}}));
  std::vector<tk::Value> microphone;
  auto subscription = tk::EventChannel(simulated.uiMessenger(), "marovell/microphone-activity/updates")
                          .receiveBroadcastStream()
                          .listen([&](const tk::Value& v) { microphone.push_back(v); });
  simulated.scheduler.runPending();
  ASSERT_TRUE(reply.peek() && reply.peek()->ok());
  EXPECT_EQ(reply.peek()->value(), tk::Value(false));
  // A new listener is told the present state at once, here that the microphone is idle, without
  // waiting for a change.
  EXPECT_EQ(microphone, std::vector<tk::Value>{tk::Value(false)});
  simulated.coreAudio.setDeviceRunningSomewhere(40, true);
  simulated.scheduler.runPending();
  EXPECT_EQ(microphone.back(), tk::Value(true));
  // The cancel is queued too, so the scheduler runs once more while the host still exists.
  subscription.cancel();
  simulated.scheduler.runPending();
}

// The camera and screen-capture streams read the log the host was given, not
// the user's own: a camera line in the host's feed turns the camera stream on.
TEST(HostCallWiringTest, ThePrivacyIndicatorsReadTheHostsOwnSystemLog) {
  SimulatedHost simulated;
  // Logged before the host starts, so the stream has to find a line that is already in the feed.
  simulated.systemLog.logStatusIndicator("camera added");
  simulated.start();

  std::vector<tk::Value> camera;
  std::vector<tk::Value> screenCapture;
  auto cameraSubscription = tk::EventChannel(simulated.uiMessenger(), "marovell/camera-activity/updates")
                                .receiveBroadcastStream()
                                .listen([&](const tk::Value& v) { camera.push_back(v); });
  auto screenSubscription = tk::EventChannel(simulated.uiMessenger(), "marovell/screen-capture-activity/updates")
                                .receiveBroadcastStream()
                                .listen([&](const tk::Value& v) { screenCapture.push_back(v); });
  // Waits for both streams, since their first values may arrive in either order.
  ASSERT_TRUE(simulated.scheduler.runUntil([&] { return !camera.empty() && !screenCapture.empty(); }, 10s));
  EXPECT_EQ(camera.front(), tk::Value(true));
  // The camera line must not leak into the other stream, though both read the same log.
  EXPECT_EQ(screenCapture.front(), tk::Value(false));
  cameraSubscription.cancel();
  screenSubscription.cancel();
  simulated.scheduler.runPending();
}

}  // namespace
}  // namespace runner
