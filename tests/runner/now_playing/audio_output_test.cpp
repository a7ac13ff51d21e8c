/*
 * Checks how running audio processes are turned into a list of application identifiers and how
 * that list is streamed to the UI. A process is followed from its audio object to its pid, its
 * executable path, the outermost bundle on that path and finally the bundle's identifier; a gap at
 * any step drops the process. The stream sends a list on listening and then one every two seconds
 * until it is cancelled. The tests alter the fakes between steps of a manual scheduler and compare
 * the collected events.
 */
#include <gtest/gtest.h>

#include "channels/now_playing_keys.h"

#include <optional>
#include <string>
#include <vector>

#include "macos/Runner/now_playing/AudioOutputProbe.h"
#include "macos/Runner/now_playing/NowPlayingChannel.h"
#include "runner/now_playing/now_playing_fixture.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/channels/message_bus.h"

namespace runner {
namespace {

using testing_support::SimulatedNowPlayingServices;

TEST(OutermostAppPathTest, FindsTheOutermostBundle) {
  struct Case {
    const char* path;
    std::optional<std::string> bundle;
  };
  // The first path component ending in ".app", read from the left, ends the result, so the helper
  // inside the browser yields the browser. Repeated slashes are collapsed, and a path that is
  // itself a bundle is returned whole.
  const std::vector<Case> cases = {
      {"/Applications/Player.app/Contents/MacOS/Player", "/Applications/Player.app"},
      {"/Applications/Browser.app/Contents/Frameworks/Engine.framework/Helpers/Browser Helper.app/Contents/MacOS/"
       "Browser Helper",
       "/Applications/Browser.app"},
      {"//Applications///Player.app//Contents/MacOS/Player", "/Applications/Player.app"},
      {"/usr/libexec/audiod", std::nullopt},
      {"/Applications/Shout.APP/Contents/MacOS/Shout", std::nullopt},  // compared with case
      {"/Applications/Player.app", "/Applications/Player.app"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(AudioOutputProbe::outermostAppPath(c.path), c.bundle) << c.path;
}

class AudioOutputTest : public testing::Test {
 protected:
  // Objects 101 and 102 have different pids but resolve to one bundle, so they must give a single
  // entry. The daemon produces sound as well, yet has no bundle to be named by.
  void SetUp() override {
    addApp(101, 10, "/Applications/Browser.app/Contents/MacOS/Browser", "/Applications/Browser.app",
           "com.example.browser");
    // The browser's helper lives in a bundle inside the browser's bundle.
    addApp(102, 11,
           "/Applications/Browser.app/Contents/Frameworks/Engine.framework/Helpers/Helper.app/Contents/MacOS/Helper",
           "/Applications/Browser.app", "com.example.browser");
    addApp(103, 20, "/Applications/Player.app/Contents/MacOS/Player", "/Applications/Player.app", "com.example.player");
    addApp(104, 21, "/Applications/Loud.app/Contents/MacOS/Loud", "/Applications/Loud.app", "Org.example.Loud");
    // A daemon outside any bundle, and an app that is quiet.
    services_.audio.addProcess({105, 30, "", false, true});
    services_.paths.setPath(30, "/usr/libexec/audiod");
    addApp(106, 40, "/Applications/Quiet.app/Contents/MacOS/Quiet", "/Applications/Quiet.app", "com.example.quiet");
    services_.audio.setProcessRunning(106, false, false);
    channel_.registerOn(bus_.host());
  }

  // Fills all three fakes, so the whole chain from audio object to identifier resolves; tests then
  // break single links of it.
  void addApp(platform::AudioObjectId object, std::int32_t pid, const std::string& executable, const std::string& bundle,
              const std::string& identifier) {
    services_.audio.addProcess({object, pid, identifier, false, true});
    services_.paths.setPath(pid, executable);
    services_.bundles.setBundle(bundle, identifier);
  }

  tk::Subscription listen() {
    return tk::EventChannel(bus_.ui(), std::string(ui::now_playing::kAudioOutputChannel))
        .receiveBroadcastStream()
        .listen([this](const tk::Value& event) { events_.push_back(event); });
  }

  static tk::Value apps(std::vector<std::string> ids) {
    tk::ValueList list;
    for (auto& id : ids) list.emplace_back(std::move(id));
    return tk::Value(std::move(list));
  }

  // Order matters: the scheduler is declared first because the scope and the bus are built on it,
  // and members are destroyed in reverse order.
  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scope_{scheduler_};
  SimulatedNowPlayingServices services_;
  tk::MessageBus bus_{scheduler_};
  NowPlayingChannel channel_{services_.services(), std::nullopt};
  std::vector<tk::Value> events_;
};

TEST_F(AudioOutputTest, SendsSortedUniqueAppsAtOnceAndEveryTwoSeconds) {
  // Sorting compares bytes, so "Org" with its capital comes before "com".
  const auto all = apps({"Org.example.Loud", "com.example.browser", "com.example.player"});
  auto subscription = listen();
  scheduler_.runPending();
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0], all);

  // The event after the first comes at exactly 2000 ms, 1999 + 1.
  scheduler_.advance(tk::milliseconds(1999));
  EXPECT_EQ(events_.size(), 1u);
  scheduler_.advance(tk::milliseconds(1));
  ASSERT_EQ(events_.size(), 2u);

  // A process that stops playing, and one that vanishes between the list read
  // and its own reads, drop out of the next event.
  services_.audio.setProcessRunning(103, false, false);
  services_.audio.removeProcess(104);
  // Five of the six objects remain after the removal, but the reported size is still 24 bytes, six
  // ids of 4 bytes. The probe has to cope with a list shorter than its announced size.
  services_.audio.setDataSizeOverride(platform::kAudioSystemObject, {platform::audio_property::kProcessObjectList}, 4 * 6);
  scheduler_.advance(tk::seconds(2));
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[2], apps({"com.example.browser"}));

  subscription.cancel();
  scheduler_.runPending();
  // Cancelling has to remove the timer as well, not merely silence it.
  EXPECT_EQ(scheduler_.pendingTimerCount(), 0u);
  scheduler_.advance(tk::seconds(10));
  EXPECT_EQ(events_.size(), 3u);

  auto again = listen();
  scheduler_.runPending();
  // A new listen gets its first event at once, without waiting for the two-second step.
  EXPECT_EQ(events_.size(), 4u);
}

TEST_F(AudioOutputTest, FailedReadsSkipOnlyTheirProcess) {
  // Each line breaks a different link: the player's pid, the loud app's path and the identifier of
  // the bundle shared by both browser processes. The audio objects still carry identifiers of
  // their own, but these are not used as a fallback, so the set is empty.
  services_.audio.setReadFails(103, {platform::audio_property::kProcessPid}, true);
  services_.paths.removePath(21);
  services_.bundles.removeBundle("/Applications/Browser.app");
  EXPECT_EQ(AudioOutputProbe::outputtingApps(services_.audio, services_.paths, services_.bundles),
            std::set<std::string>{});

  services_.audio.setReadFails(platform::kAudioSystemObject, {platform::audio_property::kProcessObjectList}, true);
  auto subscription = listen();
  scheduler_.runPending();
  // An unreadable process list is sent as an empty list and not left out.
  EXPECT_EQ(events_, std::vector<tk::Value>{apps({})});
}

TEST_F(AudioOutputTest, WithoutPerProcessObjectsEveryEventIsEmpty) {
  services_.audio.setSupportsProcessObjects(false);
  auto subscription = listen();
  scheduler_.advance(tk::seconds(4));
  // Events at 0, 2 and 4 seconds make three.
  EXPECT_EQ(events_, (std::vector<tk::Value>{apps({}), apps({}), apps({})}));
}

TEST_F(AudioOutputTest, ASecondListenKeepsOneTimer) {
  // The handler is called directly, with no cancel between the two listens. If the second added a
  // timer, one would be left after the single cancel below.
  channel_.audioOutputChannel().onListen({}, tk::EventSink());
  channel_.audioOutputChannel().onListen({}, tk::EventSink());
  EXPECT_EQ(scheduler_.pendingTimerCount(), 1u);
  channel_.audioOutputChannel().onCancel({});
  EXPECT_EQ(scheduler_.pendingTimerCount(), 0u);
}

}  // namespace
}  // namespace runner
