/*
 * Builds the simulated audio devices and apps, then schedules playback for two stretches of the
 * tour. The setup runs before the script starts, so the facts find their devices and processes in
 * place; the podcast app is the exception and is registered by the fact that introduces it. What
 * the player reports and which process makes sound are set by separate calls, so the facts can
 * make them agree or disagree. The second stretch leaves a podcast episode playing, which the
 * lock-screen facts then control.
 */
#include "demo/world_script.h"

namespace demo {

namespace {

// The world's audio objects and processes.
constexpr platform::AudioObjectId kSpeakers = 40;
// The audio object ids are the demo's own choice, but each must stay unique: later calls pick a
// device or process by its id alone.
constexpr platform::AudioObjectId kHeadphones = 41;
constexpr platform::AudioObjectId kLivingRoom = 42;
constexpr platform::AudioObjectId kPlayerAudio = 300;
constexpr platform::AudioObjectId kBrowserAudio = 301;
constexpr platform::AudioObjectId kPodcastAudio = 303;
constexpr std::int32_t kPlayerPid = 4101;
constexpr std::int32_t kBrowserHelperPid = 4202;
constexpr const char* kBrowser = "com.example.Browser";
constexpr const char* kBrowserApp = "/Applications/Browser.app";
// The executable sits in a helper bundle nested inside kBrowserApp. Only the outer bundle is given
// an identifier in the setup, so the helper's sound can be traced to the browser by way of the
// outer path.
constexpr const char* kBrowserHelper =
    "/Applications/Browser.app/Contents/Frameworks/Engine.framework/Helpers/Browser Helper.app/Contents/MacOS/"
    "Browser Helper";
constexpr std::int32_t kPodcastPid = 4506;
constexpr const char* kPodcasts = "com.apple.podcasts";
constexpr const char* kPodcastsApp = "/System/Applications/Podcasts.app";
constexpr const char* kPodcastsExecutable = "/System/Applications/Podcasts.app/Contents/MacOS/Podcasts";

}  // namespace

// Devices are added before they are made the default, and the apps' paths, identifiers and audio
// processes are registered before any fact uses them.
void setUpNowPlayingWorld(World& world) {
  world.coreAudio.addDevice({.id = kSpeakers, .name = "Built-in Speakers"});
  // A third output, so the card's picker lists more rows than it shows at once.
  world.coreAudio.addDevice({.id = kLivingRoom, .name = "Living Room Speaker", .transport = platform::kTransportUsb});
  world.coreAudio.setDefaultOutputDevice(kSpeakers);
  // Core Audio keeps the output for alert sounds as a property of its own on the system object,
  // apart from the default output, so it is set separately.
  world.coreAudio.setProperty(platform::kAudioSystemObject, {platform::audio_property::kDefaultSystemOutputDevice},
                              kSpeakers);
  // Without output streams this device serves as an input only.
  world.coreAudio.addDevice({.id = kBuiltInMicrophone, .name = "Built-in Microphone", .hasOutputStreams = false});
  world.coreAudio.setDefaultInputDevice(kBuiltInMicrophone);

  // One app is described in several registries that must agree: the pid leads to the executable,
  // the app path to the bundle identifier, and the audio process carries both pid and identifier.
  world.processPaths.setPath(kPlayerPid, DemoPlayer::kExecutablePath);
  world.bundleIdentifiers.setBundle(DemoPlayer::kAppPath, DemoPlayer::kBundleIdentifier);
  world.runningApplications.addRunning({kPlayerPid, DemoPlayer::kBundleIdentifier, "Tunes"});
  world.runningApplications.setInstalled(DemoPlayer::kBundleIdentifier, DemoPlayer::kAppPath);
  world.coreAudio.addProcess({.object = kPlayerAudio, .pid = kPlayerPid, .bundleId = DemoPlayer::kBundleIdentifier});

  world.processPaths.setPath(kBrowserHelperPid, kBrowserHelper);
  world.bundleIdentifiers.setBundle(kBrowserApp, kBrowser);
  // The running entry pairs the helper's pid with the browser's own identifier and name, as the
  // audio process below does.
  world.runningApplications.addRunning({kBrowserHelperPid, kBrowser, "Browser"});
  world.runningApplications.setInstalled(kBrowser, kBrowserApp);
  world.coreAudio.addProcess({.object = kBrowserAudio, .pid = kBrowserHelperPid, .bundleId = kBrowser});
}

void addNowPlayingFacts(WorldScript& script, World& world) {
  const tk::Duration start = tour::kNowPlaying;
  // Both calls are needed: the first starts the track in the player, the second makes the player's
  // process produce sound. The last argument of setProcessRunning is the one that turns sound on
  // or off.
  script.add({start, "the player starts \"Harbour Lights\" by The Quiet Tides", [&world] {
                world.player.play(0);
                world.coreAudio.setProcessRunning(kPlayerAudio, false, true);
              }});
  script.add({start + tk::seconds(2), "the user rests the pointer on the track's pill",
              [&world] { world.movePointer(world.panelCentre()); }});
  script.add({start + tk::seconds(3), "the user taps the pill: the track's card opens",
              [&world] { world.tapPanel(world.panelCentre()); }});
  // Nothing here touches the player: the key goes to the panel's view, and the pause has to come
  // from the panel's handling of it.
  script.add({start + tk::milliseconds(4500), "the user presses Space over the card: the player pauses",
              [&world] { world.typeKey(Qt::Key_Space); }});
  script.add({start + tk::seconds(6),
              "the user presses the keyboard's play/pause key: the system hands it to the player, which plays on",
              [&world] {
                // Delivering the key only shows it to the event monitors. No real system passes it
                // on to the player, so the next call does that part.
                world.pressPlayPauseKey();
                world.player.resume();
              }});
  // Early enough that the card's window has closed when the clock's tasks
  // arrive, so the timer can take the slot.
  script.add({start + tk::seconds(8), "the pointer leaves the panel", [&world] { world.pointerLeavesPanel(); }});
  script.add({start + tk::seconds(9), "the player moves on to the next track, \"Salt and Cedar\"",
              [&world] { world.player.next(); }});
  // The device must exist before it can become the default, which happens a second later. Its name
  // also appears in a label that the lock-screen facts click.
  script.add({start + tk::seconds(10), "wireless headphones connect and appear as an output device", [&world] {
                world.coreAudio.addDevice(
                    {.id = kHeadphones, .name = "Wireless Headphones", .transport = platform::kTransportBluetooth});
              }});
  script.add({start + tk::seconds(11), "the wireless headphones become the default output device",
              [&world] { world.coreAudio.setDefaultOutputDevice(kHeadphones); }});
  // Sound from an app that never reported playing: the track stays shown.
  script.add({start + tk::seconds(12), "a browser's helper process starts producing sound",
              [&world] { world.coreAudio.setProcessRunning(kBrowserAudio, false, true); }});
}

// These facts share kLockScreen with addLockScreenFacts, which locks the screen nine seconds in.
// The episode starts at seven, so new steps here must leave it playing by then.
void addMediaSessionFacts(WorldScript& script, World& world) {
  const tk::Duration start = tour::kLockScreen;
  script.add({start, "the player plays \"Northbound\", a track without artwork", [&world] {
                world.player.play(2);
                world.coreAudio.setProcessRunning(kPlayerAudio, false, true);
              }});
  script.add({start + tk::seconds(3),
              "a podcast app takes the now-playing session with a paused episode while the player keeps producing "
              "sound",
              [&world] {
                // The app's pid, bundle and audio process are registered first, so its identity
                // can be looked up as soon as the session is reported.
                world.processPaths.setPath(kPodcastPid, kPodcastsExecutable);
                world.bundleIdentifiers.setBundle(kPodcastsApp, kPodcasts);
                world.runningApplications.addRunning({kPodcastPid, kPodcasts, "Podcasts"});
                world.runningApplications.setInstalled(kPodcasts, kPodcastsApp);
                world.coreAudio.addProcess({.object = kPodcastAudio, .pid = kPodcastPid, .bundleId = kPodcasts});
                // The session goes through the same player object, so the later resume acts on
                // this episode and not on "Northbound". It stands at 1475 of 3120 seconds, 24:35
                // of 52:00, far enough in for a 15-second skip back.
                world.player.reportSession(
                    {.bundleIdentifier = kPodcasts,
                     .title = "Episode 112: The Long Way Round, or How the Harbour Lights Were Lit Again",
                     .artist = "Low Water Radio",
                     .duration = 3120,
                     .elapsed = 1475,
                     .playing = false});
              }});
  // For the two seconds before this, the paused session and the audible process belonged to
  // different apps.
  script.add({start + tk::seconds(5), "the player stops producing sound",
              [&world] { world.coreAudio.setProcessRunning(kPlayerAudio, false, false); }});
  script.add({start + tk::seconds(7), "the podcast app plays its episode", [&world] {
                world.player.resume();
                world.coreAudio.setProcessRunning(kPodcastAudio, false, true);
              }});
}

}  // namespace demo
