/*
 * Drives a LockCardBridge against a fake host over an in-process MessageBus. Snapshots and routes
 * go in through nowPlaying and audioRoute, and the maps that reach the host pile up in
 * lockCardUpdates. Commands travel the other way, from the host's lock card calls through the
 * bridge to controlCalls. Messages and timers move only when the ManualScheduler is run or
 * advanced, so a test must do that before it looks at a result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "tests/ui/media_test_host.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/testing/manual_scheduler.h"
#include "ui/providers/now_playing/lock_card_bridge.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::HostCall;

// The extra 700 microseconds sit below the millisecond: the expected timestampMs ends in 123, so
// the fraction is cut off and not rounded up to 124.
const tk::WallTime kAt = tk::WallTime(std::chrono::milliseconds(1'777'636'800'123)) + 700us;

// Each call copies the artwork into a new shared buffer, so two tracks with equal bytes still hold
// different pointers. The artwork steps below therefore test a comparison by content, not by
// identity.
NowPlayingSnapshot track(const std::string& title, bool playing, std::optional<tk::Bytes> artwork = std::nullopt) {
  NowPlayingSnapshot s;
  s.bundleIdentifier = "com.example.Tunes";
  s.title = title;
  s.artist = "Mira Okafor";
  s.playing = playing;
  s.elapsedSeconds = 12.5;
  s.durationSeconds = 243.0;
  s.timestamp = kAt;
  if (artwork) s.artwork = std::make_shared<const tk::Bytes>(*artwork);
  return s;
}

// The scheduler is declared first because the bus and the bridge are built on it; members are
// destroyed in reverse order, so it also outlives them.
class LockCardBridgeTest : public ::testing::Test {
 protected:
  LockCardBridgeTest() : scoped_(scheduler_), bus_(scheduler_), host_(bus_.host(), log_) {
    // The messenger is global, so it is set before the bridge is built and started. The destructor
    // goes the other way round, bridge first, so that the bridge exists only while a messenger is
    // set.
    setUiMessenger(&bus_.ui());
    bridge_ = std::make_unique<LockCardBridge>(scheduler_);
    bridge_->start();
  }
  ~LockCardBridgeTest() override {
    bridge_.reset();
    setUiMessenger(nullptr);
  }

  // Runs the queued work first, because a map sent by the bridge reaches the host only when the
  // scheduler turns. The result is the host's own growing list, not a copy.
  const std::vector<tk::Value>& updates() {
    scheduler_.runPending();
    return host_.lockCardUpdates;
  }
  // Needs at least one update to have arrived, since back() on an empty vector is undefined. The
  // next update may move the elements, so don't keep the reference across one.
  const tk::Value& last() { return updates().back(); }
  bool has(const tk::Value& map, const char* key) { return map.find(key) != nullptr; }

  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  tk::MessageBus bus_;
  std::vector<std::string> log_;
  testing::MediaTestHost host_;
  std::unique_ptr<LockCardBridge> bridge_;
};

// Compared as a whole map, so equality also proves that no title, artwork or clearArtwork travels
// with a hidden card.
const tk::Value kHidden = tk::mapOf({{"visible", false}});

TEST_F(LockCardBridgeTest, TheFullMapWithItsWireTypes) {
  bridge_->nowPlaying(track("Northbound", true, tk::Bytes{1, 2, 3}));
  // Whole-map equality makes an extra or a missing key fail too. No route has been given yet, and
  // the output then reads as an empty name that counts as built in.
  EXPECT_EQ(last(), tk::Value(tk::mapOf({{"visible", true},
                                         {"title", "Northbound"},
                                         {"artist", "Mira Okafor"},
                                         {"bundle", "com.example.Tunes"},
                                         {"isPlaying", true},
                                         {"spokenWord", false},
                                         {"elapsed", 12.5},
                                         {"duration", 243.0},
                                         {"timestampMs", std::int64_t{1'777'636'800'123}},
                                         {"outputName", ""},
                                         {"outputBuiltIn", true},
                                         {"artwork", tk::Bytes{1, 2, 3}}})));

  // A track is already held, so this route change sends a map of its own; last() below looks only
  // at the one after it.
  bridge_->audioRoute(AudioRouteSnapshot{"Wireless Headphones", false});
  NowPlayingSnapshot bare = track("Northbound", false, tk::Bytes{1, 2, 3});
  bare.artist.reset();
  bare.elapsedSeconds.reset();
  bare.durationSeconds.reset();
  bare.timestamp.reset();
  bare.bundleIdentifier = "com.apple.podcasts";
  bridge_->nowPlaying(bare);
  const tk::Value& map = last();
  // A missing artist becomes an empty text, while a missing position, duration or timestamp keeps
  // its key with a null value. Were such a key left out, find would return a null pointer and the
  // isNull calls would crash.
  EXPECT_EQ(*map.find("artist"), tk::Value(""));
  EXPECT_EQ(*map.find("spokenWord"), tk::Value(true));
  EXPECT_TRUE(map.find("elapsed")->isNull());
  EXPECT_TRUE(map.find("duration")->isNull());
  EXPECT_TRUE(map.find("timestampMs")->isNull());
  EXPECT_EQ(*map.find("outputName"), tk::Value("Wireless Headphones"));
  EXPECT_EQ(*map.find("outputBuiltIn"), tk::Value(false));
}

TEST_F(LockCardBridgeTest, MillisecondsAreRoundedTowardsMinusInfinity) {
  NowPlayingSnapshot s = track("Early", true);
  // This is -1.5 ms: cutting towards zero would give -1, rounding down gives -2.
  s.timestamp = tk::WallTime(-1500us);
  bridge_->nowPlaying(s);
  EXPECT_EQ(*last().find("timestampMs"), tk::Value(std::int64_t{-2}));
}

TEST_F(LockCardBridgeTest, ArtworkCrossesOnlyWhenTheTrackOrThePictureChanges) {
  // A route with no snapshot held sends nothing, which also lets the count at the end start from
  // zero.
  bridge_->audioRoute(AudioRouteSnapshot{"Speakers", true});
  EXPECT_TRUE(updates().empty());

  struct Step {
    const char* name;
    std::optional<NowPlayingSnapshot> snapshot;
    bool artwork;
    bool clearArtwork;
  };
  // The rows are one sequence, each relying on the state left by those before it. Hiding keeps the
  // remembered track and picture, so coming back with {1, 3} sends no artwork. Track B has none,
  // so clearArtwork goes out once and is not repeated. Track C sends {1, 3} again because the
  // track changed.
  const std::vector<Step> steps = {
      {"a track with artwork", track("A", true, tk::Bytes{1, 2}), true, false},
      {"the same bytes again", track("A", false, tk::Bytes{1, 2}), false, false},
      {"a new picture of the same track", track("A", false, tk::Bytes{1, 3}), true, false},
      {"hidden", std::nullopt, false, false},
      {"back with the same picture", track("A", true, tk::Bytes{1, 3}), false, false},
      {"a new track without artwork", track("B", true), false, true},
      {"that track again", track("B", true), false, false},
      {"a new track with the same bytes", track("C", true, tk::Bytes{1, 3}), true, false},
  };
  for (const Step& step : steps) {
    bridge_->nowPlaying(step.snapshot);
    // Reading last() inside the loop delivers each step before the next one is fed in.
    const tk::Value& map = last();
    EXPECT_EQ(has(map, "artwork"), step.artwork) << step.name;
    EXPECT_EQ(has(map, "clearArtwork"), step.clearArtwork) << step.name;
    if (!step.snapshot) {
      EXPECT_EQ(map, kHidden) << step.name;
    }
  }
  // Each step sends exactly one map, even where nothing but the playing flag or nothing at all has
  // changed.
  EXPECT_EQ(updates().size(), steps.size());
  // A route change with a snapshot held pushes once more.
  bridge_->audioRoute(std::nullopt);
  EXPECT_EQ(updates().size(), steps.size() + 1);
}

TEST_F(LockCardBridgeTest, APausedPlayerIsHiddenOnceAfter300Seconds) {
  // The count starts here at 0 s. The repeat at 200 s still sends its own map, so two updates
  // stand at 299.999 s, and the hidden map follows as the third at exactly 300 s.
  bridge_->nowPlaying(track("A", false));
  scheduler_.advance(200s);
  bridge_->nowPlaying(track("A", false));  // does not restart the count
  scheduler_.advance(100s - 1ms);
  EXPECT_EQ(updates().size(), 2u);
  scheduler_.advance(1ms);
  EXPECT_EQ(updates().size(), 3u);
  EXPECT_EQ(last(), kHidden);
  // Twice the limit passes without another map, so the expiry fires once and does not repeat.
  scheduler_.advance(600s);
  EXPECT_EQ(updates().size(), 3u);
  // Still paused: still hidden. Playing shows the full map again.
  bridge_->nowPlaying(track("A", false));
  EXPECT_EQ(last(), kHidden);
  bridge_->nowPlaying(track("A", true));
  EXPECT_EQ(*last().find("visible"), tk::Value(true));
}

TEST_F(LockCardBridgeTest, QuickUpdatesArriveInOrder) {
  // The scheduler does not run between these calls, so all four maps are in flight together. They
  // must be neither merged nor reordered.
  for (const char* title : {"1", "2", "3", "4"}) bridge_->nowPlaying(track(title, true));
  std::vector<tk::Value> titles;
  for (const tk::Value& map : updates()) titles.push_back(*map.find("title"));
  EXPECT_EQ(titles, (std::vector<tk::Value>{"1", "2", "3", "4"}));
}

TEST_F(LockCardBridgeTest, CommandsAreForwardedAndEveryCallAnsweredWithSuccess) {
  struct Case {
    const char* name;
    const char* method;
    tk::Value argument;
    // Empty means that nothing may reach the host's controls; the call itself is still answered
    // with success.
    std::optional<HostCall> forwarded;
  };
  // Seek positions are rounded to whole milliseconds, so 12.3456 arrives as 12.346, and an integer
  // 30 arrives as the double 30.0. The largest rows test the range of a duration:
  // 9223372036854.776 s comes to 9223372036854776 ms, just past 2^63 microseconds, and is ignored
  // like infinity and NaN.
  const std::vector<Case> cases = {
      {"previous", "command", "previous", HostCall{"send", 5}},
      {"toggle", "command", "toggle", HostCall{"send", 2}},
      {"next", "command", "next", HostCall{"send", 4}},
      {"stop", "command", "stop", std::nullopt},
      {"a seek", "command", tk::mapOf({{"kind", "seek"}, {"seconds", 12.3456}}),
       HostCall{"seek", tk::mapOf({{"seconds", 12.346}})}},
      {"an integer seek", "command", tk::mapOf({{"kind", "seek"}, {"seconds", 30}}),
       HostCall{"seek", tk::mapOf({{"seconds", 30.0}})}},
      {"a speed", "command", tk::mapOf({{"kind", "speed"}, {"rate", 1.5}}), HostCall{"setSpeed", 1.5}},
      {"a seek without seconds", "command", tk::mapOf({{"kind", "seek"}}), std::nullopt},
      {"a speed without a rate", "command", tk::mapOf({{"kind", "speed"}}), std::nullopt},
      {"an infinite seek", "command", tk::mapOf({{"kind", "seek"}, {"seconds", INFINITY}}), std::nullopt},
      {"a NaN seek", "command", tk::mapOf({{"kind", "seek"}, {"seconds", NAN}}), std::nullopt},
      {"a seek beyond a duration", "command", tk::mapOf({{"kind", "seek"}, {"seconds", 1e17}}), std::nullopt},
      {"a seek just beyond a duration", "command", tk::mapOf({{"kind", "seek"}, {"seconds", 9223372036854.776}}),
       std::nullopt},
      {"an unknown kind", "command", tk::mapOf({{"kind", "eject"}}), std::nullopt},
      {"a number", "command", 4, std::nullopt},
      {"another method", "refresh", "next", std::nullopt},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that a call forwarded by an earlier row can't satisfy or spoil
    // this one.
    host_.controlCalls.clear();
    auto answer = host_.callLockCard(c.method, c.argument);
    scheduler_.runPending();
    // An assertion, not an expectation, because the next line reads through the answer, which is
    // empty until the call has completed.
    ASSERT_TRUE(answer.peek()) << c.name;
    EXPECT_TRUE(answer.peek()->ok()) << c.name;
    if (c.forwarded) {
      EXPECT_EQ(host_.controlCalls, std::vector<HostCall>{*c.forwarded}) << c.name;
    } else {
      EXPECT_TRUE(host_.controlCalls.empty()) << c.name;
    }
  }
  // The host sends without waiting for the answer.
  host_.sendLockCardCommand("next");
  scheduler_.runPending();
  EXPECT_EQ(host_.controlCalls.back(), (HostCall{"send", 4}));
}

TEST_F(LockCardBridgeTest, AfterDisposeNothingIsSentOrActedOn) {
  // A paused track starts the 300 s count, so the 600 s advance below also shows that dispose
  // stops the pending hide.
  bridge_->nowPlaying(track("A", false));
  EXPECT_EQ(updates().size(), 1u);
  bridge_->dispose();
  bridge_->nowPlaying(track("B", true));
  bridge_->audioRoute(AudioRouteSnapshot{"Speakers", true});
  host_.sendLockCardCommand("next");
  scheduler_.advance(600s);
  EXPECT_EQ(updates().size(), 1u);
  EXPECT_TRUE(host_.controlCalls.empty());
}

TEST_F(LockCardBridgeTest, WithoutAPeerTheBridgeKeepsWorking) {
  // Takes away the host's handler on the lock card channel, so the bridge's maps have no receiver.
  // Commands from the host must still get through afterwards, which shows that the unanswered
  // sends did not stop the bridge.
  tk::MethodChannel(bus_.host(), std::string(lock_card::kChannel)).setMethodCallHandler(nullptr);
  bridge_->nowPlaying(track("A", true));
  bridge_->nowPlaying(std::nullopt);
  scheduler_.runPending();
  EXPECT_TRUE(host_.lockCardUpdates.empty());
  host_.sendLockCardCommand("toggle");
  scheduler_.runPending();
  EXPECT_EQ(host_.controlCalls, std::vector<HostCall>{(HostCall{"send", 2})});
}

}  // namespace
}  // namespace ui
