// The UI layer's now-playing and audio providers against the real host on
// simulated backends: the stand-in adapter under the real perl, simulated
// Core Audio, the real channel handlers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/now_playing/now_playing_fixture.h"
#include "runner/now_playing/mpris_player_fixture.h"
#include "support/private_bus.h"
#include "runner/simulated_host.h"
#include "ui/providers/now_playing/audio_route_provider.h"
#include "ui/providers/now_playing/card/now_playing_card_state.h"
#include "ui/providers/now_playing/now_playing_provider.h"
#include "ui/ui_messenger.h"

namespace runner {
namespace {

using namespace std::chrono_literals;

// The ids by which the simulated Core Audio and the output control both name the two devices.
constexpr platform::AudioObjectId kSpeakers = 40;
constexpr platform::AudioObjectId kHeadphones = 41;
constexpr const char* kMusic = "com.apple.Music";

// Runs the whole host with two simulated outputs and the shipped adapter. Starting the host is a
// separate step, so a test can first lay out players, processes and failures for it to find.
class NowPlayingEndToEndTest : public ::testing::Test, protected SimulatedHost {
 protected:
  NowPlayingEndToEndTest() {
    coreAudio.addDevice({.id = kSpeakers, .name = "Built-in Speakers"});
    coreAudio.addDevice({.id = kHeadphones, .name = "Wireless Headphones", .transport = platform::kTransportBluetooth});
    // The speakers are the current output at the start, which the route and picker tests rely on.
    coreAudio.setDefaultOutputDevice(kSpeakers);
    adapter.installShippedAdapter();
  }
  // Clears the UI layer's global pointer before the base class takes down the host that it points
  // into.
  ~NowPlayingEndToEndTest() override { ui::setUiMessenger(nullptr); }

  void startHost() {
    PlatformServices withResources = services();
    // Only the copy of the services is pointed at the temporary folder, where the host then finds
    // the adapter.
    withResources.resourcesFolder = adapter.resources();
    host = std::make_unique<MainInterface>(withResources, QString::fromLatin1(kNoUiLayer));
    host->load();
    // The providers send through this messenger, so startHost() must come before a test listens or
    // calls.
    ui::setUiMessenger(&uiMessenger());
  }
  // Replaces the whole file. Calling it again while the host runs is how a test lets the player
  // change its state.
  void player(const std::string& nowPlaying) {
    adapter.writeFrameworkFile("player.json", R"({"nowPlaying": )" + nowPlaying + "}");
  }
  template <typename T>
  T answerOf(tk::Future<T> future) {
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value. The future
    // therefore has to complete with a value, which the next line reads without a further check.
    EXPECT_TRUE(scheduler.runUntil([&] { return future.isComplete(); }));
    return future.peek()->value();
  }
  void waitFor(tk::Future<void> future) { EXPECT_TRUE(scheduler.runUntil([&] { return future.isComplete(); })); }

  testing_support::AdapterFolder adapter;
};

TEST_F(NowPlayingEndToEndTest, APlayAndAPauseReachTheArbitratedStream) {
  // Written before the host starts, so the first event already carries this track.
  player(R"({"bundleIdentifier": "com.example.Tunes", "title": "Northbound", "playing": true})");
  startHost();
  std::vector<std::optional<ui::NowPlayingSnapshot>> events;
  auto sub = ui::NowPlayingProvider::updates().listen(
      [&events](const std::optional<ui::NowPlayingSnapshot>& s) { events.push_back(s); });
  // The limit is generous because a real perl process has to start and print first.
  ASSERT_TRUE(scheduler.runUntil([&] { return !events.empty(); }, 20s));
  ASSERT_TRUE(events[0]);
  EXPECT_EQ(events[0]->title, "Northbound");
  EXPECT_TRUE(events[0]->playing);

  player(R"({"bundleIdentifier": "com.example.Tunes", "title": "Northbound", "playing": false})");
  ASSERT_TRUE(scheduler.runUntil([&] { return events.size() >= 2; }, 20s));
  // An event may hold no snapshot at all, so this is checked before the pause is read from it.
  ASSERT_TRUE(events[1]);
  EXPECT_FALSE(events[1]->playing);
}

// On a desktop the adapter follows the media players on the session bus: one
// of the test's own on a private bus, playing a track.
TEST_F(NowPlayingEndToEndTest, ADesktopPlayerReachesTheUiLayer) {
  ::testing_support::PrivateBus bus{::testing_support::PrivateBus::Standing::Session};
  ASSERT_TRUE(bus.isRunning());
  // The bus comes first, then the player on it, then the host, so the player is already there when
  // the adapter begins to look.
  testing_support::MprisTestPlayer desktopPlayer(QStringLiteral("tunes"));
  ASSERT_TRUE(desktopPlayer.isReady());
  // Each value is paired with its D-Bus type. MPRIS counts in microseconds, so the position is 5 s
  // and the length 243 s. The call returns once the properties are set, so the host never meets a
  // half-described player.
  ASSERT_TRUE(desktopPlayer.tell(R"({"root": {"DesktopEntry": ["s", "org.example.Tunes"]},
      "player": {"PlaybackStatus": ["s", "Playing"], "Position": ["x", 5000000],
                 "Metadata": ["a{sv}", {"xesam:title": ["s", "Northbound"], "xesam:artist": ["as", ["Mira Okafor"]],
                                        "mpris:length": ["x", 243000000]}]}})"));
  // Must be in the folder before the host starts the adapter.
  adapter.installShippedBridge();
  startHost();
  std::vector<std::optional<ui::NowPlayingSnapshot>> events;
  auto sub = ui::NowPlayingProvider::updates().listen(
      [&events](const std::optional<ui::NowPlayingSnapshot>& s) { events.push_back(s); });
  // Early events may be empty while the player is still being found, so the wait is for a last
  // event that holds a snapshot.
  ASSERT_TRUE(scheduler.runUntil([&] { return !events.empty() && events.back(); }, 20s));
  EXPECT_EQ(events.back()->title, "Northbound");
  // The identifier is taken from the player's DesktopEntry, not from the name "tunes" it was
  // started with.
  EXPECT_EQ(events.back()->bundleIdentifier, "org.example.Tunes");
  EXPECT_EQ(events.back()->artist, "Mira Okafor");
  EXPECT_TRUE(events.back()->playing);
}

TEST_F(NowPlayingEndToEndTest, TheRouteAndTheOutputControlThroughTheRealHandler) {
  startHost();
  std::vector<std::optional<ui::AudioRouteSnapshot>> routes;
  auto sub = ui::AudioRouteProvider::updates().listen(
      [&routes](const std::optional<ui::AudioRouteSnapshot>& r) { routes.push_back(r); });
  // Lets the starting route arrive before the switch, so that the list below records both.
  scheduler.runPending();
  const auto devices = answerOf(ui::AudioOutputControl::list());
  EXPECT_EQ(devices, (std::vector<ui::AudioOutputDevice>{{kSpeakers, "Built-in Speakers", true, true},
                                                         {kHeadphones, "Wireless Headphones", false, false}}));
  EXPECT_TRUE(answerOf(ui::AudioOutputControl::select(kHeadphones)));
  scheduler.runPending();
  // Exactly two entries: the speakers at the start and the headphones after the switch, with no
  // repeats.
  EXPECT_EQ(routes, (std::vector<std::optional<ui::AudioRouteSnapshot>>{ui::AudioRouteSnapshot{"Built-in Speakers", true},
                                                                        ui::AudioRouteSnapshot{"Wireless Headphones", false}}));
  EXPECT_EQ(answerOf(ui::AudioVolumeControl::read()), (ui::AudioVolume{true, 0.5, false}));
  // Setting the volume answers no value, so its effect is read back: 0.5 becomes 0.25 while the
  // two flags stay as they were.
  waitFor(ui::AudioVolumeControl::setVolume(0.25));
  EXPECT_EQ(answerOf(ui::AudioVolumeControl::read()), (ui::AudioVolume{true, 0.25, false}));
}

TEST_F(NowPlayingEndToEndTest, ATogglePressedWhileMusicIsHeldReachesItsScript) {
  // Pid 501 ties the next lines together: the running app, its executable path, the bundle at that
  // path and a process that is producing sound.
  runningApps.addRunning({501, kMusic, "Music"});
  processPaths.setPath(501, "/System/Applications/Music.app/Contents/MacOS/Music");
  bundles.setBundle("/System/Applications/Music.app", kMusic);
  coreAudio.addProcess({.object = 300, .pid = 501, .bundleId = kMusic, .runningOutput = true});
  player(R"({"bundleIdentifier": "com.apple.Music", "title": "Harbour Lights", "playing": true})");
  startHost();
  std::vector<std::optional<ui::NowPlayingSnapshot>> events;
  auto sub = ui::NowPlayingProvider::updates().listen(
      [&events](const std::optional<ui::NowPlayingSnapshot>& s) { events.push_back(s); });
  ASSERT_TRUE(scheduler.runUntil([&] { return !events.empty(); }, 20s));

  // Another app takes the session, paused; Music keeps producing sound.
  player(R"({"bundleIdentifier": "com.apple.podcasts", "title": "Episode", "playing": false})");
  // The first event already named Music, so without the count the wait would end at once. At least
  // three events show that the takeover has been worked through.
  ASSERT_TRUE(scheduler.runUntil(
      [&] { return events.size() >= 3 && events.back() && events.back()->bundleIdentifier == kMusic; }, 20s));
  // The session now says paused, yet the held snapshot still says playing, as Music is still
  // heard.
  EXPECT_TRUE(events.back()->playing);

  (void)ui::NowPlayingProvider::send(2);
  // The reply to the toggle is not waited for; its effect is the script, which must go to Music
  // and not to the app that holds the session.
  ASSERT_TRUE(scheduler.runUntil([&] { return !scripts.scripts().empty(); }));
  EXPECT_EQ(scripts.scripts().back(),
            "with timeout of 2 seconds\n  tell application id \"com.apple.Music\" to playpause\nend timeout");
}

// The card's output picker against the real route channel.
class CardPickerEndToEndTest : public NowPlayingEndToEndTest {
 protected:
  // The card gets a hand-made snapshot, so no player is needed; only the route and the device list
  // come from the host.
  void startCard() {
    startHost();
    ui::NowPlayingSnapshot s;
    s.bundleIdentifier = "com.example.Tunes";
    s.title = "Northbound";
    card = std::make_unique<ui::NowPlayingCardState>(
        ui::NowPlayingCardState::Inputs{s, ui::AudioRouteSnapshot{"Built-in Speakers", true}, 1.0, nullptr}, scheduler);
    // Plays the part of the view around the card: each route change is put into a copy of the
    // current inputs and handed back.
    routes = ui::AudioRouteProvider::updates().listen([this](const std::optional<ui::AudioRouteSnapshot>& r) {
      auto inputs = card->inputs();
      inputs.route = r;
      card->update(inputs);
    });
    card->openPicker();
    // Opening is not immediate, so the device list may be used only after this wait.
    ASSERT_TRUE(scheduler.runUntil([&] { return card->pickerOpen(); }));
  }

  std::unique_ptr<ui::NowPlayingCardState> card;
  // Declared after the card that its callback uses, so it is destroyed first.
  tk::Subscription routes;
};

TEST_F(CardPickerEndToEndTest, ChoosingTheHeadphonesSwitchesConfirmsAndCloses) {
  startCard();
  // Devices are listed in the order they were added, so index 1 is the headphones.
  card->select(card->devices().at(1));
  ASSERT_TRUE(scheduler.runUntil([&] { return card->switchState() == ui::OutputSwitchState::idle; }));
  // Read from the simulated Core Audio itself, to show that the choice reached the system and not
  // just the card.
  EXPECT_EQ(coreAudio.readUInt32(platform::kAudioSystemObject, {platform::audio_property::kDefaultOutputDevice}),
            kHeadphones);
  EXPECT_TRUE(card->devices().at(1).isCurrent);
  EXPECT_TRUE(card->pickerOpen());
  // The picker stays open for 260 ms after the switch: open at 259, closed with the last
  // millisecond.
  scheduler.advance(259ms);
  EXPECT_TRUE(card->pickerOpen());
  scheduler.advance(1ms);
  EXPECT_FALSE(card->pickerOpen());
}

TEST_F(CardPickerEndToEndTest, ARefusedWriteShowsTheFailureThenIdle) {
  // Set before the card starts; reading the default output still works, only writing it fails.
  coreAudio.setWriteFails(platform::kAudioSystemObject, {platform::audio_property::kDefaultOutputDevice}, true);
  startCard();
  card->select(card->devices().at(1));
  ASSERT_TRUE(scheduler.runUntil([&] { return card->switchState() == ui::OutputSwitchState::failed; }));
  // The failure is shown for 2500 ms, again checked on both sides of the last millisecond.
  scheduler.advance(2499ms);
  EXPECT_EQ(card->switchState(), ui::OutputSwitchState::failed);
  scheduler.advance(1ms);
  EXPECT_EQ(card->switchState(), ui::OutputSwitchState::idle);
  // Unlike after a successful switch, the picker remains open once the state is idle again.
  EXPECT_TRUE(card->pickerOpen());
}

}  // namespace
}  // namespace runner
