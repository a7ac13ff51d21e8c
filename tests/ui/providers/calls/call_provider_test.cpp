/*
 * Pins down how call messages from the host become CallEvent values and how a call action goes
 * back. CallEvent::fromMap is fed ready-made maps: a fault in a required field, and in some
 * optional ones, drops the message, while others fall back to a neutral value. The channel tests
 * then put a host end and the UI end on one bus and run the scheduler to deliver messages:
 * updates() must drop bad messages and go on, and perform() must turn failures into false.
 */
#include "ui/providers/calls/call_provider.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "toolkit/channels/event_channel.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "channels/call_activity_keys.h"
#include "ui/ui_messenger.h"
#include "ui/channel_host_fixture.h"

namespace ui {
namespace {

using tk::Value;
using tk::ValueList;
using tk::ValueMap;

// A well-formed live event with every optional key absent; each case edits it.
ValueMap baseEvent() {
  return tk::mapOf({{"id", "us.zoom.xos#1"}, {"state", "inCall"}, {"appName", "Zoom"}});
}

// The cases that edit baseEvent() break one thing each, so a rejection can be put down to that
// field. appId and title may be absent, but a value of the wrong type, such as 42 or a list, still
// drops the message.
TEST(CallEventFromMap, DropsMessagesWithoutTheFieldsOfACall) {
  struct Case {
    const char* name;
    Value input;
  };
  // The last case is one millisecond past the largest time that the lenient table below accepts.
  // An integer out of range drops the event, whereas a time of the wrong type just leaves it
  // without a start.
  const Case cases[] = {
      {"not a map", Value(ValueList{Value("id")})},
      {"null", Value()},
      {"state absent", without(baseEvent(), "state")},
      {"state unknown text", with(baseEvent(), "state", "ringing")},
      {"state wrong case", with(baseEvent(), "state", "InCall")},
      {"state not text", with(baseEvent(), "state", 1)},
      {"id absent", without(baseEvent(), "id")},
      {"id a number", with(baseEvent(), "id", 7)},
      {"appName absent", without(baseEvent(), "appName")},
      {"appName null", with(baseEvent(), "appName", Value())},
      {"appId a number", with(baseEvent(), "appId", 42)},
      {"title a list", with(baseEvent(), "title", ValueList{})},
      {"connectedAtMs past the last date", with(baseEvent(), "connectedAtMs", std::numeric_limits<std::int64_t>::max())},
      {"connectedAtMs before the first date", with(baseEvent(), "connectedAtMs", std::numeric_limits<std::int64_t>::min())},
      {"connectedAtMs just past the range", with(baseEvent(), "connectedAtMs", std::int64_t{8'640'000'000'000'001})},
  };
  for (const Case& c : cases) EXPECT_FALSE(CallEvent::fromMap(c.input).has_value()) << c.name;
}

TEST(CallEventFromMap, ReadsEveryKeyOfACompleteEvent) {
  const tk::Bytes icon{0x89, 'P', 'N', 'G'};
  // Padding around the title, the newline included, is trimmed, while the icon comes through byte
  // for byte. The time counts in milliseconds since the epoch and keeps its last 123 ms.
  auto event = CallEvent::fromMap(tk::mapOf({{"id", "com.google.Chrome#3"},
                                             {"state", "ended"},
                                             {"appName", "Google Meet"},
                                             {"appId", "com.google.Chrome"},
                                             {"title", "  Weekly sync \n"},
                                             {"video", true},
                                             {"actions", ValueList{Value("open")}},
                                             {"connectedAtMs", std::int64_t{1'700'000'000'123}},
                                             {"icon", icon}}));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->id, "com.google.Chrome#3");
  EXPECT_EQ(event->state, CallState::ended);
  EXPECT_EQ(event->appName, "Google Meet");
  EXPECT_EQ(event->appId, "com.google.Chrome");
  EXPECT_EQ(event->title, "Weekly sync");
  EXPECT_TRUE(event->video);
  EXPECT_EQ(event->actions, std::set<CallAction>{CallAction::open});
  ASSERT_TRUE(event->connectedAt);
  EXPECT_EQ(event->connectedAt->time_since_epoch(), std::chrono::milliseconds(1'700'000'000'123));
  EXPECT_EQ(event->icon, icon);
}

// Actions have two fallbacks: absent or not a list means open, but a list is taken at its word, so
// an empty one or one with nothing known gives an empty set. Unknown words beside a known one are
// skipped, and "Open" with a capital is unknown.
TEST(CallEventFromMap, LenientFieldsTakeTheirNeutralValue) {
  struct Case {
    const char* name;
    ValueMap input;
    bool video;
    std::set<CallAction> actions;
    std::optional<std::string> title;
    bool hasConnectedAt;
    bool hasIcon;
  };
  const std::set<CallAction> open{CallAction::open};
  // Video given as 1 or as text reads as false. A title of blanks counts as none, no-break spaces
  // included. Connection times are read from 32-bit and 64-bit integers, while a double or text
  // leaves the time empty.
  const Case cases[] = {
      {"all optional keys absent", baseEvent(), false, open, std::nullopt, false, false},
      {"video as text", with(baseEvent(), "video", "true"), false, open, std::nullopt, false, false},
      {"video as one", with(baseEvent(), "video", 1), false, open, std::nullopt, false, false},
      {"video false", with(baseEvent(), "video", false), false, open, std::nullopt, false, false},
      {"actions with an unknown word", with(baseEvent(), "actions", ValueList{Value("open"), Value("mute")}), false, open,
       std::nullopt, false, false},
      {"actions empty", with(baseEvent(), "actions", ValueList{}), false, {}, std::nullopt, false, false},
      {"actions only unknown", with(baseEvent(), "actions", ValueList{Value("Open"), Value(3)}), false, {}, std::nullopt,
       false, false},
      {"actions not a list", with(baseEvent(), "actions", "open"), false, open, std::nullopt, false, false},
      {"title of blanks", with(baseEvent(), "title", "   "), false, open, std::nullopt, false, false},
      {"title of no-break spaces", with(baseEvent(), "title", "\xC2\xA0 \xE3\x80\x80"), false, open, std::nullopt, false,
       false},
      {"title padded", with(baseEvent(), "title", "\t Standup  "), false, open, "Standup", false, false},
      {"title null", with(baseEvent(), "title", Value()), false, open, std::nullopt, false, false},
      {"connectedAtMs as double", with(baseEvent(), "connectedAtMs", 1000.0), false, open, std::nullopt, false, false},
      {"connectedAtMs as text", with(baseEvent(), "connectedAtMs", "1000"), false, open, std::nullopt, false, false},
      {"connectedAtMs 32-bit", with(baseEvent(), "connectedAtMs", 987), false, open, std::nullopt, true, false},
      {"connectedAtMs at the last date", with(baseEvent(), "connectedAtMs", std::int64_t{8'640'000'000'000'000}), false,
       open, std::nullopt, true, false},
      {"icon as list", with(baseEvent(), "icon", ValueList{Value(1)}), false, open, std::nullopt, false, false},
      {"icon as text", with(baseEvent(), "icon", "png"), false, open, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    auto event = CallEvent::fromMap(c.input);
    ASSERT_TRUE(event) << c.name;
    EXPECT_EQ(event->video, c.video) << c.name;
    EXPECT_EQ(event->actions, c.actions) << c.name;
    EXPECT_EQ(event->title, c.title) << c.name;
    EXPECT_EQ(event->connectedAt.has_value(), c.hasConnectedAt) << c.name;
    EXPECT_EQ(event->icon.has_value(), c.hasIcon) << c.name;
  }
}

// The app name is neither trimmed nor rejected when blank, unlike the title, whose blanks are
// dropped.
TEST(CallEventFromMap, KeepsABlankAppName) {
  auto event = CallEvent::fromMap(with(baseEvent(), "appName", "  "));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->appName, "  ");
}

TEST(CallEventCopyWith, ReplacesOnlyTheConnectionTime) {
  auto event = *CallEvent::fromMap(with(with(baseEvent(), "title", "Design"), "video", true));
  const tk::WallTime at(std::chrono::seconds(5));
  CallEvent copy = event.copyWith(at);
  EXPECT_EQ(copy.connectedAt, at);
  // Putting the old time back and comparing whole events covers the other fields without naming
  // them; title and video were set so that losing them would show.
  copy.connectedAt = event.connectedAt;
  EXPECT_EQ(copy, event);
}

// The stream and the control wrapper against a host end on one bus.
using CallChannelsTest = ChannelHostTest;
using RecordingHandler = RecordingStreamHandler;

TEST_F(CallChannelsTest, UpdatesSkipBadMessagesAndErrorsAndKeepListening) {
  // The handler is declared before the host channel that points to it, and is detached at the end
  // of the test while both still exist.
  RecordingHandler handler;
  tk::EventChannel host(bus_.host(), std::string(call_activity::kUpdatesChannel));
  host.setStreamHandler(&handler);

  std::vector<std::string> ids;
  bool done = false;
  tk::Subscription sub = CallProvider::updates().listen(tk::Observer<CallEvent>{
      [&](const CallEvent& e) { ids.push_back(e.id); }, [](const tk::Error&) { FAIL() << "error reached listener"; },
      [&] { done = true; }});
  // Listening reaches the host as a message, so the sink is checked after the scheduler has run,
  // and events are sent from then on.
  scheduler_.runPending();
  ASSERT_TRUE(handler.sink.isActive());

  // Good, not a map, wrong appId type, host error, good: the second good id proves that neither a
  // bad message nor an error ended the stream.
  handler.sink.success(baseEvent());
  handler.sink.success(Value("not a map"));
  handler.sink.success(with(baseEvent(), "appId", 5));
  handler.sink.error("boom", "host failed");
  handler.sink.success(with(baseEvent(), "id", "second"));
  scheduler_.runPending();

  EXPECT_EQ(ids, (std::vector<std::string>{"us.zoom.xos#1", "second"}));
  EXPECT_FALSE(done);
  host.setStreamHandler(nullptr);
}

TEST_F(CallChannelsTest, PerformSendsIdAndActionAndReadsTheBoolean) {
  tk::MethodChannel host(bus_.host(), std::string(call_activity::kControlChannel));
  std::optional<tk::MethodCall> received;
  host.setMethodCallHandler([&](const tk::MethodCall& call, tk::MethodResult result) {
    received = call;
    result.success(true);
  });
  auto answer = CallControl::perform("us.zoom.xos#1", CallAction::open);
  scheduler_.runPending();
  ASSERT_TRUE(received);
  EXPECT_EQ(received->method, "perform");
  // The whole argument map is compared, so an extra or misnamed key would fail too.
  EXPECT_EQ(received->arguments, Value(tk::mapOf({{"id", "us.zoom.xos#1"}, {"action", "open"}})));
  ASSERT_TRUE(answer.peek());
  EXPECT_TRUE(answer.peek()->value());
  host.setMethodCallHandler(nullptr);
}

// Each failure arrives as a successful future holding false, so callers have one value to test and
// no error to handle.
TEST_F(CallChannelsTest, PerformAnswersFalseOnEveryFailure) {
  tk::MethodChannel host(bus_.host(), std::string(call_activity::kControlChannel));
  struct Case {
    const char* name;
    std::function<void(tk::MethodResult)> reply;
  };
  const Case cases[] = {
      {"false", [](tk::MethodResult r) { r.success(false); }},
      {"null", [](tk::MethodResult r) { r.success(); }},
      {"not a boolean", [](tk::MethodResult r) { r.success(Value(1)); }},
      {"error reply", [](tk::MethodResult r) { r.error("no_call", "No such call"); }},
      {"not implemented", [](tk::MethodResult r) { r.notImplemented(); }},
  };
  for (const Case& c : cases) {
    // The lambda holds c by reference, which works because the scheduler runs it within the same
    // pass of the loop.
    host.setMethodCallHandler([&](const tk::MethodCall&, tk::MethodResult result) { c.reply(result); });
    auto answer = CallControl::perform("x", CallAction::open);
    scheduler_.runPending();
    ASSERT_TRUE(answer.peek()) << c.name;
    ASSERT_TRUE(answer.peek()->ok()) << c.name;
    EXPECT_FALSE(answer.peek()->value()) << c.name;
  }
  // With the handler removed nothing on the host side replies, yet the future still completes with
  // false instead of staying open.
  host.setMethodCallHandler(nullptr);
  auto unanswered = CallControl::perform("x", CallAction::open);
  scheduler_.runPending();
  ASSERT_TRUE(unanswered.peek());
  EXPECT_FALSE(unanswered.peek()->value()) << "no handler";
}

}  // namespace
}  // namespace ui
