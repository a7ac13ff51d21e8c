/*
 * Feeds player events and audio reports through a fake host and checks which player
 * NowPlayingProvider shows and where its commands go. While the system player is paused, an app
 * that played earlier and still produces sound can be held in its place; the audio stream is
 * listened to for that purpose and cancelled when no longer needed. The fixture's subscription
 * records what is shown in events_, and the scheduler must run before anything arrives there. One
 * test builds a NowPlayingArbiter directly, without a host.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/ui/media_test_host.h"
#include "tests/ui/media_test_support.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/testing/manual_scheduler.h"
#include "ui/providers/now_playing/now_playing_arbiter.h"
#include "ui/providers/now_playing/now_playing_provider.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::HostCall;
using testing::playerEvent;

constexpr const char* kA = "com.example.A";
constexpr const char* kB = "com.example.B";
constexpr const char* kC = "com.example.C";

// The provider against a fake host on a message bus.
class NowPlayingArbiterTest : public ::testing::Test {
 protected:
  // The messenger must be set before listening, since the provider reaches the host through it.
  // The run at the end lets the listen call arrive, so that a test's first event already has a
  // listener.
  NowPlayingArbiterTest() : scoped_(scheduler_), bus_(scheduler_), host_(bus_.host(), log_) {
    setUiMessenger(&bus_.ui());
    updates_ = NowPlayingProvider::updates().listen(
        [this](const std::optional<NowPlayingSnapshot>& s) { events_.push_back(s); });
    scheduler_.runPending();
  }
  ~NowPlayingArbiterTest() override { setUiMessenger(nullptr); }

  // Stamps the event with the scheduler's current time, so a playing position counts on from the
  // moment of sending. The run delivers it before the caller looks at events_.
  void system(const std::string& bundle, bool playing, double elapsed) {
    host_.nowPlaying.send(playerEvent(bundle, playing, elapsed, scheduler_.now()));
    scheduler_.runPending();
  }
  // One report is the full list of apps producing sound: an app left out counts as silent in that
  // report.
  void audio(tk::ValueList apps) {
    host_.audioOutput.send(tk::Value(std::move(apps)));
    scheduler_.runPending();
  }
  // Who each event shows, as "bundle playing" or "bundle paused", or "none".
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const auto& e : events_)
      out.push_back(e ? e->bundleIdentifier + (e->playing ? " playing" : " paused") : "none");
    return out;
  }
  // Finds the line anywhere in the log, so it proves that something happened but not when or how
  // often.
  bool logged(const std::string& line) const { return std::find(log_.begin(), log_.end(), line) != log_.end(); }

  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  tk::MessageBus bus_;
  std::vector<std::string> log_;
  testing::MediaTestHost host_;
  tk::Subscription updates_;
  std::vector<std::optional<NowPlayingSnapshot>> events_;
};

TEST_F(NowPlayingArbiterTest, APausedSystemPlayerGivesWayToTheLastAppStillProducingSound) {
  // Compared with the whole log: at the start only the player stream is open. The audio stream
  // joins it once a player has been paused.
  EXPECT_EQ(log_, std::vector<std::string>{"listen now-playing"});
  system(kA, true, 10);
  system(kB, false, 40);
  EXPECT_EQ(shown(), (std::vector<std::string>{kA + std::string(" playing"), kB + std::string(" paused")}));
  EXPECT_TRUE(logged("listen audio-output"));

  // The first report containing A: A re-based, its position as it runs then.
  scheduler_.advance(5s);
  audio({kA});
  ASSERT_EQ(events_.size(), 3u);
  ASSERT_TRUE(events_[2]);
  EXPECT_EQ(events_[2]->bundleIdentifier, kA);
  EXPECT_TRUE(events_[2]->playing);
  // A was at 10 s and ran on for 5 s before the report, which gives 15. The timestamp moves to now
  // along with it; with the old timestamp those 5 s would be counted twice.
  EXPECT_EQ(events_[2]->elapsedSeconds, 15.0);
  EXPECT_EQ(events_[2]->timestamp, scheduler_.now());
  // The same track again: nothing new.
  audio({kA});
  EXPECT_EQ(events_.size(), 3u);

  // Commands go to the held app.
  (void)NowPlayingProvider::send(2);
  (void)NowPlayingProvider::seek(90s);
  scheduler_.runPending();
  // While an app is held, a command names its bundle through sendTo, and a seek carries the bundle
  // beside the seconds. A bare command would go to the paused system player instead.
  EXPECT_EQ(host_.controlCalls,
            (std::vector<HostCall>{{"sendTo", tk::mapOf({{"bundle", kA}, {"command", 2}})},
                                   {"seek", tk::mapOf({{"seconds", 90.0}, {"bundle", kA}})}}));

  // A falls silent: the held app goes at once and the system player returns.
  audio({});
  EXPECT_EQ(shown().back(), kB + std::string(" paused"));
  EXPECT_TRUE(logged("cancel audio-output"));
  (void)NowPlayingProvider::send(2);
  scheduler_.runPending();
  // With nothing held, the command is bare again.
  EXPECT_EQ(host_.controlCalls.back(), (HostCall{"send", 2}));
}

TEST_F(NowPlayingArbiterTest, AnUnheldAppSurvivesOneSilentReportAndGoesAtTheSecond) {
  // A and C reported playing in turn, then B paused: C is held, A waits behind.
  system(kA, true, 0);
  // The order matters: C played after A, so C is the more recent one and is held first.
  system(kC, true, 0);
  system(kB, false, 0);
  audio({kA, kC});
  EXPECT_EQ(shown().back(), kC + std::string(" playing"));

  audio({kC});  // A silent once: kept
  audio({kA});  // C silent while held: gone at once, A shown
  EXPECT_EQ(shown().back(), kA + std::string(" playing"));

  // C has to play again to be remembered, because it was forgotten when it fell silent while held.
  // A was in the last report, so its silence is counted from zero here.
  system(kC, true, 0);
  system(kB, false, 0);
  audio({kC});  // A silent once
  audio({kC});  // A silent twice: forgotten
  audio({kA});  // C silent while held: gone; A is not brought back
  // A and C are both forgotten by now, so the paused system player is all that is left to show.
  EXPECT_EQ(shown().back(), kB + std::string(" paused"));
}

TEST_F(NowPlayingArbiterTest, WhileTheSystemPlaysCommandsAreBareAndTheAudioStreamCloses) {
  system(kA, true, 0);
  system(kB, false, 0);
  // Confirms that the stream was open, since the check after A resumes would also pass if it had
  // never been opened.
  ASSERT_TRUE(host_.audioOutput.isListened());
  system(kA, true, 0);
  EXPECT_FALSE(host_.audioOutput.isListened());
  (void)NowPlayingProvider::send(4);
  (void)NowPlayingProvider::seek(12'345ms);
  scheduler_.runPending();
  // The whole list is compared, so neither call may carry a bundle; 12'345 ms goes out as 12.345
  // seconds.
  EXPECT_EQ(host_.controlCalls, (std::vector<HostCall>{{"send", 4}, {"seek", tk::mapOf({{"seconds", 12.345}})}}));
}

TEST_F(NowPlayingArbiterTest, NoPlayerMalformedEventsAndErrors) {
  host_.nowPlaying.send(tk::mapOf({{"bundleIdentifier", kA}}));  // no title: no player
  host_.nowPlaying.send(tk::mapOf({{"bundleIdentifier", kA}, {"title", 3}}));  // dropped
  host_.nowPlaying.error("adapter_failed");
  scheduler_.runPending();
  // Three inputs give a single event: the map without a title means no player, while the numeric
  // title and the stream error leave no trace.
  EXPECT_EQ(shown(), std::vector<std::string>{"none"});
  // A malformed audio report is ignored.
  system(kA, true, 0);
  system(kB, false, 0);
  // A number stands where a bundle text belongs.
  audio({1});
  EXPECT_EQ(shown().back(), kB + std::string(" paused"));
}

TEST_F(NowPlayingArbiterTest, MediaKeysReachTheHandlerAndEveryCallIsAnsweredWithSuccess) {
  std::vector<std::string> keys;
  // The handler writes to a local vector, so it has to be removed before the test returns.
  NowPlayingProvider::setMediaKeyHandler([&keys](const std::string& key) { keys.push_back(key); });
  auto key = host_.sendMediaKey("next");
  auto number = host_.sendMediaKey(3);
  scheduler_.runPending();
  // The number is answered with success but never handed to the handler, which takes texts.
  EXPECT_EQ(keys, std::vector<std::string>{"next"});
  ASSERT_TRUE(key.peek() && number.peek());
  EXPECT_TRUE(key.peek()->ok());
  EXPECT_TRUE(number.peek()->ok());
  NowPlayingProvider::setMediaKeyHandler(nullptr);
  auto removed = host_.sendMediaKey("next");
  scheduler_.runPending();
  // Setting a null handler takes the channel's handler away as well, so the host now gets an error
  // instead of a success.
  EXPECT_EQ(removed.peek()->error().kind, tk::ErrorKind::notImplemented);
}

TEST(NowPlayingArbiterUnitTest, NoEventArrivesBeforeTheLoopTurns) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped(scheduler);
  tk::StreamController<std::optional<NowPlayingSnapshot>> source;
  // The second argument makes the audio stream on demand; here it gives a default one, as no
  // report is needed.
  NowPlayingArbiter arbiter(source.stream(), [] { return tk::Stream<NowPlayingArbiter::AudioApps>(); }, scheduler);
  int seen = 0;
  auto sub = arbiter.stream().listen([&seen](const std::optional<NowPlayingSnapshot>&) { ++seen; });
  source.add(std::nullopt);
  // Adding to the source must not call the listener from inside add; the event waits for the
  // scheduler.
  EXPECT_EQ(seen, 0);
  scheduler.runPending();
  EXPECT_EQ(seen, 1);
}

TEST(NowPlayingProviderTest, SpokenWordApps) {
  for (const char* app : {"com.apple.podcasts", "com.apple.iBooksX", "com.apple.Books", "au.com.shiftyjelly.podcasts",
                          "com.overcast.Overcast", "com.audible.mac"}) {
    EXPECT_TRUE(NowPlayingProvider::isSpokenWord(NowPlayingSnapshot{.bundleIdentifier = app})) << app;
  }
  // The match is case-sensitive: the same name with a small p is in the list above.
  EXPECT_FALSE(NowPlayingProvider::isSpokenWord(NowPlayingSnapshot{.bundleIdentifier = "com.apple.Podcasts"}));
  EXPECT_FALSE(NowPlayingProvider::isSpokenWord(NowPlayingSnapshot{.bundleIdentifier = "com.apple.Music"}));
}

}  // namespace
}  // namespace ui
