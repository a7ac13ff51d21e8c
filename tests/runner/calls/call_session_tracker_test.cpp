/*
 * Feeds hand-made snapshots of audio, windows and camera to the session tracker and checks the
 * updates it returns. Every snapshot comes with its own time, so sustain and grace can be tested
 * to a fraction of a second without a clock. A call starts once its condition has lasted for the
 * sustain, is held as a session, and ends when its grace has run out. Between these points only
 * changes are published, so an empty result matters as much as a filled one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "macos/Runner/calls/CallCatalog.h"
#include "macos/Runner/calls/CallServiceMatcher.h"
#include "macos/Runner/calls/CallSessionTracker.h"

namespace runner {
namespace {

const std::string kZoom = "us.zoom.xos";
const std::string kSlack = "com.tinyspeck.slackmacgap";
const std::string kChrome = "com.google.Chrome";
const std::string kSafari = "com.apple.Safari";

const CallService kMeet{"Google Meet", 1.5, false, false};
const CallService kZoomWeb{"Zoom", 1.5, false, false};
// Unlike the two services above, it needs 4 s and output as well. A Chrome call that follows these
// values shows that the service's rules replace the browser's own.
const CallService kWhatsAppWeb{"WhatsApp", 4.0, true, true};

tk::MonoTime at(double seconds) { return tk::MonoTime(tk::seconds(seconds)); }

// Builds a snapshot in one expression: World().audio(kZoom, true).camera().
struct World {
  // The setters return the object itself for chaining. What isn't set is absent from the snapshot,
  // and the tracker may treat that differently from an entry that is switched off.
  CallWorld world;

  // The identifier must be in the catalog, since the look-up is dereferenced unchecked. Calling it
  // again for the same app replaces the earlier entry.
  World& audio(const std::string& bundleId, bool input, bool output = false) {
    world.audio[bundleId] = {*CallAppCatalog::app(bundleId), input, output};
    return *this;
  }
  // With `tabsRead` true, an empty service says that the tabs were read and show no meeting. With
  // false, it says only that nothing is known.
  World& window(const std::string& bundleId, std::optional<CallService> service,
                std::optional<std::string> title = std::nullopt, bool tabsRead = true) {
    world.windows[bundleId] = {std::move(service), std::move(title), tabsRead};
    return *this;
  }
  World& camera(bool on = true) {
    world.cameraInUse = on;
    return *this;
  }
};

class CallSessionTrackerTest : public testing::Test {
 protected:
  std::vector<CallUpdate> feed(const World& world, double seconds) { return tracker.update(world.world, at(seconds)); }

  // Feeds `world` every half second from `from` to `to` and returns the first
  // non-empty result with its time.
  std::optional<std::pair<double, std::vector<CallUpdate>>> firstUpdate(const World& world, double from, double to) {
    // The tiny margin keeps the sample at `to` in the loop should the sum be rounded upwards.
    for (double t = from; t <= to + 1e-9; t += 0.5)
      if (auto updates = feed(world, t); !updates.empty()) return std::pair{t, updates};
    return std::nullopt;
  }

  // A call of `bundleId` in progress since 0, sampled until `until`.
  std::string startCall(const World& world, double until) {
    // Returns the identifier from the last update seen, or an empty string if no call started.
    // With two calls in one world it names only one of them.
    std::string id;
    for (double t = 0; t <= until + 1e-9; t += 0.5)
      for (const auto& u : feed(world, t)) id = u.id;
    return id;
  }

  // GoogleTest builds a new fixture for each test, so session numbers begin at 1 again.
  CallSessionTracker tracker;
};

TEST_F(CallSessionTrackerTest, ZoomStartsExactlyAtItsSustain) {
  const World zoom = World().audio(kZoom, true);
  EXPECT_TRUE(feed(zoom, 0).empty());
  EXPECT_TRUE(feed(zoom, 1.0).empty());
  EXPECT_TRUE(feed(zoom, 1.4).empty());
  const auto updates = feed(zoom, 1.5);
  ASSERT_EQ(updates.size(), 1u);
  // `connectedAt` is 0, when the microphone was first seen on, and not 1.5, when the call was
  // published.
  const CallUpdate expected{"us.zoom.xos#1", CallSessionState::inCall, *CallAppCatalog::app(kZoom), std::nullopt,
                            std::nullopt,    false,                    at(0),                        {CallActionName::open}};
  EXPECT_EQ(updates[0], expected);
  EXPECT_TRUE(tracker.hasSession(kZoom));
}

struct StartCase {
  std::string what;
  std::string bundleId;
  std::optional<CallService> service;
  double inputFrom;
  std::optional<double> outputFrom;
  std::optional<double> startsAt;  // none: never within 20 s
  double connectedAt = 0;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }

// The base is already a GoogleTest fixture, so only the parameter interface is added;
// `TestWithParam` would bring in a second `testing::Test`.
class SessionStartTest : public CallSessionTrackerTest, public testing::WithParamInterface<StartCase> {};

TEST_P(SessionStartTest, StartsOnceTheConditionHasLasted) {
  const auto& c = GetParam();
  std::optional<double> started;
  std::optional<tk::MonoTime> connectedAt;
  for (double t = 0; t <= 20 && !started; t += 0.5) {
    World w;
    w.audio(c.bundleId, t >= c.inputFrom, c.outputFrom && t >= *c.outputFrom);
    if (c.service) w.window(c.bundleId, c.service);
    if (auto updates = feed(w, t); !updates.empty()) {
      started = t;
      connectedAt = updates[0].connectedAt;
    }
  }
  // Compares two optionals, so a case that must never start passes only if both are empty after 20
  // s of samples.
  EXPECT_EQ(started, c.startsAt) << c.what;
  if (c.startsAt) {
    EXPECT_EQ(connectedAt, at(c.connectedAt)) << c.what;
  }
}

// The sustain runs from the moment all conditions hold. Slack has input from 0 and output from
// 2.0, so 3.0 s later it starts at 5.0 with `connectedAt` 2.0. With output first and input from
// 1.0, it starts at 4.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionStartTest,
    testing::Values(StartCase{"slack needs output too", kSlack, std::nullopt, 0, 2.0, 5.0, 2.0},
                    StartCase{"slack input alone", kSlack, std::nullopt, 0, std::nullopt, std::nullopt},
                    StartCase{"slack output first", kSlack, std::nullopt, 1.0, 0, 4.0, 1.0},
                    StartCase{"browser without a service", kChrome, std::nullopt, 0, 0, std::nullopt},
                    StartCase{"browser on meet", kChrome, kMeet, 0, std::nullopt, 1.5, 0},
                    StartCase{"service sustain and output", kChrome, kWhatsAppWeb, 0, 0, 4.0, 0},
                    StartCase{"service requires output", kChrome, kWhatsAppWeb, 0, std::nullopt, std::nullopt}));

// Silence and absence from the audio map count alike.
class NativeEndTest : public CallSessionTrackerTest, public testing::WithParamInterface<bool> {};

TEST_P(NativeEndTest, EndsAtItsGraceOnceAndForGood) {
  const World quiet = GetParam() ? World().audio(kZoom, false, false) : World();
  const std::string id = startCall(World().audio(kZoom, true), 10);
  ASSERT_EQ(id, "us.zoom.xos#1");
  EXPECT_TRUE(tracker.hasSessions());
  EXPECT_TRUE(feed(quiet, 12).empty());
  // The grace is 6 s from the last sample with audio, at 10, and not from the first quiet one, at
  // 12. At 15.9 it still has 0.1 s to go.
  EXPECT_TRUE(feed(quiet, 15.9).empty());
  const auto ended = feed(quiet, 16.0);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].id, id);
  EXPECT_EQ(ended[0].state, CallSessionState::ended);
  EXPECT_EQ(ended[0].actions, std::vector<CallActionName>{CallActionName::open});
  // The end is reported once. From then on the session is forgotten and can't be looked up.
  EXPECT_TRUE(feed(quiet, 17).empty());
  EXPECT_FALSE(tracker.hasSession(kZoom));
  EXPECT_FALSE(tracker.hasSessions());
  EXPECT_FALSE(tracker.liveSession(id));
}

INSTANTIATE_TEST_SUITE_P(SilentOrAbsent, NativeEndTest, testing::Bool());

TEST_F(CallSessionTrackerTest, OutputAloneKeepsNativeButNotBrowserCallAlive) {
  startCall(World().audio(kZoom, true).audio(kChrome, true).window(kChrome, kMeet), 5);
  // Both microphones are off while sound still plays. For Zoom, output alone counts as a sign of
  // life; for a browser it may come from any tab.
  const World playing = World().audio(kZoom, false, true).audio(kChrome, false, true).window(kChrome, kMeet);
  EXPECT_TRUE(feed(playing, 7.5).empty());
  // The last sample with browser input was at 5, so its grace of 3 s ends at 8.0. Zoom is still
  // held at 30.
  const auto updates = feed(playing, 8.0);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].app.bundleId, kChrome);
  EXPECT_EQ(updates[0].state, CallSessionState::ended);
  EXPECT_TRUE(feed(playing, 30).empty());
  EXPECT_TRUE(tracker.hasSession(kZoom));
}

TEST_F(CallSessionTrackerTest, BrowserCallEndsWhenItsServiceIsGoneFromReadTabs) {
  startCall(World().audio(kChrome, true).window(kChrome, kMeet), 5);
  const World gone = World().audio(kChrome, true).window(kChrome, std::nullopt);
  const World back = World().audio(kChrome, true).window(kChrome, kMeet);
  const World unread = World().audio(kChrome, true).window(kChrome, std::nullopt, std::nullopt, false);

  // Back within the grace: the clock restarts.
  EXPECT_TRUE(feed(gone, 6).empty());
  // Only 2.5 s have passed since the service was first seen missing, at 6. Had the grace run from
  // the last good sample, at 5, the call would have ended before this one.
  EXPECT_TRUE(feed(back, 8.5).empty());
  EXPECT_TRUE(feed(gone, 9).empty());
  EXPECT_TRUE(feed(gone, 11.5).empty());
  // Unread tabs prove nothing either way.
  EXPECT_TRUE(feed(unread, 11.9).empty());
  // The grace runs from 9, the first sample after the return that lacks the service, so it ends at
  // 12. The unread sample at 11.9 neither ended the call nor restarted the clock.
  const auto ended = feed(gone, 12);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].state, CallSessionState::ended);

  // The microphone never stopped, yet the next call must sustain afresh.
  EXPECT_TRUE(feed(back, 12.5).empty());
  EXPECT_TRUE(feed(back, 13.5).empty());
  const auto again = feed(back, 14.0);
  ASSERT_EQ(again.size(), 1u);
  // The number goes up for every new session, so a late request for the first call can't hit the
  // second.
  EXPECT_EQ(again[0].id, "com.google.Chrome#2");
  // The new sustain begins at 12.5, the first sample after the end, and is complete at 14.0.
  EXPECT_EQ(again[0].connectedAt, at(12.5));
}

TEST_F(CallSessionTrackerTest, UnreadTabsNeverEndABrowserCall) {
  startCall(World().audio(kChrome, true).window(kChrome, kMeet), 5);
  const World unread = World().audio(kChrome, true).window(kChrome, std::nullopt, std::nullopt, false);
  // Nearly a minute without readable tabs, far beyond the 3 s grace: the clock for a missing
  // service must not start at all.
  for (double t = 5.5; t < 60; t += 0.5) EXPECT_TRUE(feed(unread, t).empty()) << t;
  EXPECT_TRUE(tracker.hasSession(kChrome));
}

TEST_F(CallSessionTrackerTest, BrowserKeepsFirstServiceNativeTakesNewer) {
  startCall(World().audio(kChrome, true).window(kChrome, kMeet).audio(kZoom, true), 5);
  const auto updates =
      feed(World().audio(kChrome, true).window(kChrome, kZoomWeb, {}, false).audio(kZoom, true).window(kZoom, kMeet),
           6);
  // Only Zoom changes. Chrome's differing service comes from unread tabs, and a browser call keeps
  // the service it started with anyway.
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].app.bundleId, kZoom);
  EXPECT_EQ(updates[0].serviceName, "Google Meet");
  EXPECT_EQ(tracker.liveSession("com.google.Chrome#1")->app.bundleId, kChrome);

  // Read tabs that show another service count as the call's service missing.
  const World other = World().audio(kChrome, true).window(kChrome, kZoomWeb).audio(kZoom, true).window(kZoom, kMeet);
  // Chrome's tabs now count as read, so the grace for the missing Meet starts at 7 and runs out at
  // 10.
  EXPECT_TRUE(feed(other, 7).empty());
  const auto ended = feed(other, 10);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].serviceName, "Google Meet");
  EXPECT_EQ(ended[0].state, CallSessionState::ended);
}

TEST_F(CallSessionTrackerTest, VideoAndTitleAreSticky) {
  startCall(World().audio(kZoom, true), 2);

  auto updates = feed(World().audio(kZoom, true).window(kZoom, std::nullopt, "Standup"), 3);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].title, "Standup");
  EXPECT_FALSE(updates[0].isVideo);

  // This snapshot has no window entry, yet the title found earlier must stay in the update.
  updates = feed(World().audio(kZoom, true).camera(), 4);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(updates[0].isVideo);
  EXPECT_EQ(updates[0].title, "Standup");

  // Camera off, another title, no title: nothing published changes.
  EXPECT_TRUE(feed(World().audio(kZoom, true), 5).empty());
  EXPECT_TRUE(feed(World().audio(kZoom, true).window(kZoom, std::nullopt, "Retro"), 6).empty());
  // Audio was last seen at 6, so the 6 s grace is over at 12. The ended update repeats the kept
  // title and video flag, though neither is in this empty snapshot.
  const auto ended = feed(World(), 12);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(ended[0].isVideo);
  EXPECT_EQ(ended[0].title, "Standup");
}

TEST_F(CallSessionTrackerTest, TitleSeenAtCreationIsKept) {
  const auto first = firstUpdate(World().audio(kZoom, true).window(kZoom, std::nullopt, "1:1 with Ana"), 0, 5);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->second[0].title, "1:1 with Ana");
  EXPECT_EQ(tracker.liveSession("us.zoom.xos#1")->title, "1:1 with Ana");
}

TEST_F(CallSessionTrackerTest, UnchangedWorldPublishesNothing) {
  const World call = World().audio(kZoom, true, true).window(kZoom, std::nullopt, "Standup");
  startCall(call, 1.5);
  // Almost ten minutes pass. The growing length of a call doesn't count as a change, so no update
  // may come from it.
  for (double t = 2; t < 600; t += 1) ASSERT_TRUE(feed(call, t).empty()) << t;
}

TEST_F(CallSessionTrackerTest, SimultaneousStartsNumberInIdentifierOrder) {
  // Zoom is added first on purpose: the result must follow the order of the identifiers, not that
  // of the calls. The numbers also come from one count shared by all apps, which gives Safari 1
  // and Zoom 2.
  const World both = World().audio(kZoom, true).audio(kSafari, true).window(kSafari, kMeet);
  const auto first = firstUpdate(both, 0, 5);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->second.size(), 2u);
  EXPECT_EQ(first->second[0].id, "com.apple.Safari#1");
  EXPECT_EQ(first->second[1].id, "us.zoom.xos#2");
}

TEST_F(CallSessionTrackerTest, ClockIntervalFollowsCandidatesAndSessions) {
  EXPECT_EQ(tracker.clockInterval(), std::nullopt);
  feed(World().audio(kZoom, true), 0);
  // A candidate needs the fast tick so that the end of its sustain is met closely. Once it is a
  // held session, one tick per second is enough.
  EXPECT_EQ(tracker.clockInterval(), tk::milliseconds(500));
  feed(World().audio(kZoom, true), 1.5);
  EXPECT_EQ(tracker.clockInterval(), tk::milliseconds(1000));
  // Another app with audio and no session needs the faster tick.
  feed(World().audio(kZoom, true).audio(kSlack, true), 2);
  EXPECT_EQ(tracker.clockInterval(), tk::milliseconds(500));
  feed(World().audio(kZoom, true), 2.5);
  EXPECT_EQ(tracker.clockInterval(), tk::milliseconds(1000));
  // Audio was last seen at 2.5, so the 6 s grace is over by 9. With neither candidate nor session
  // left, no clock is wanted.
  feed(World(), 9);
  EXPECT_EQ(tracker.clockInterval(), std::nullopt);
}

TEST_F(CallSessionTrackerTest, LiveSessionAnswersHeldSessionsOnly) {
  startCall(World().audio(kZoom, true), 2);
  const auto live = tracker.liveSession("us.zoom.xos#1");
  ASSERT_TRUE(live);
  EXPECT_EQ(live->app.name, "Zoom");
  EXPECT_EQ(live->state, CallSessionState::inCall);
  EXPECT_FALSE(tracker.liveSession("us.zoom.xos#2"));
  // The bundle identifier alone isn't a session identifier; the number is part of it.
  EXPECT_FALSE(tracker.liveSession("us.zoom.xos"));
  EXPECT_FALSE(tracker.hasSession(kSlack));
}

TEST(CallWallTimeTest, ShiftsByTheMonotonicAge) {
  const tk::WallTime wallNow{std::chrono::seconds(1'700'000'000)};
  // The call began at 10 and it is now 12.5 on the monotonic clock, so its start lies 2.5 s before
  // the present wall time.
  EXPECT_EQ(callWallTime(at(10), at(12.5), wallNow), wallNow - tk::seconds(2.5));
}

}  // namespace
}  // namespace runner
