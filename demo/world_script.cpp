#include "demo/world_script.h"

namespace demo {

WorldScript::WorldScript(tk::Scheduler& scheduler, platform::Logger& logger)
    : scheduler_(scheduler), logger_(logger) {}

void WorldScript::add(WorldFact fact) { facts_.push_back(std::move(fact)); }

void WorldScript::start() {
  for (const WorldFact& fact : facts_) {
    timers_.push_back(tk::Timer::singleShot(
        fact.at,
        [this, &fact] {
          logger_.log("World: " + fact.description);
          if (fact.happen) fact.happen();
        },
        scheduler_));
  }
}

void addHostFacts(WorldScript& script, World& world) {
  script.add({tk::seconds(2), "the user clicks on the desktop, outside the panel", [&world] {
                const QRectF panel = world.panel.frame();
                world.mouseMonitor.injectPress(QPointF(panel.x() - 200, panel.y() - 200));
              }});
  script.add({tk::seconds(4), "the user clicks on the panel itself (nothing is reported)", [&world] {
                world.mouseMonitor.injectPress(world.panel.frame().center());
              }});
}

namespace {

// The world's audio objects and processes.
constexpr platform::AudioObjectId kSpeakers = 40;
constexpr platform::AudioObjectId kHeadphones = 41;
constexpr platform::AudioObjectId kPlayerAudio = 300;
constexpr platform::AudioObjectId kBrowserAudio = 301;
constexpr std::int32_t kPlayerPid = 4101;
constexpr std::int32_t kBrowserHelperPid = 4202;
constexpr const char* kBrowser = "com.example.Browser";
constexpr const char* kBrowserApp = "/Applications/Browser.app";
constexpr const char* kBrowserHelper =
    "/Applications/Browser.app/Contents/Frameworks/Engine.framework/Helpers/Browser Helper.app/Contents/MacOS/"
    "Browser Helper";

}  // namespace

void setUpNowPlayingWorld(World& world) {
  world.coreAudio.addDevice({.id = kSpeakers, .name = "Built-in Speakers"});
  world.coreAudio.setDefaultOutputDevice(kSpeakers);
  world.coreAudio.setProperty(platform::kAudioSystemObject, {platform::audio_property::kDefaultSystemOutputDevice},
                              kSpeakers);

  world.processPaths.setPath(kPlayerPid, DemoPlayer::kExecutablePath);
  world.bundleIdentifiers.setBundle(DemoPlayer::kAppPath, DemoPlayer::kBundleIdentifier);
  world.runningApplications.addRunning({kPlayerPid, DemoPlayer::kBundleIdentifier, "Tunes"});
  world.runningApplications.setInstalled(DemoPlayer::kBundleIdentifier, DemoPlayer::kAppPath);
  world.coreAudio.addProcess({.object = kPlayerAudio, .pid = kPlayerPid, .bundleId = DemoPlayer::kBundleIdentifier});

  world.processPaths.setPath(kBrowserHelperPid, kBrowserHelper);
  world.bundleIdentifiers.setBundle(kBrowserApp, kBrowser);
  world.runningApplications.addRunning({kBrowserHelperPid, kBrowser, "Browser"});
  world.runningApplications.setInstalled(kBrowser, kBrowserApp);
  world.coreAudio.addProcess({.object = kBrowserAudio, .pid = kBrowserHelperPid, .bundleId = kBrowser});
}

void addNowPlayingFacts(WorldScript& script, World& world) {
  script.add({tk::seconds(6), "the player starts \"Harbour Lights\" by The Quiet Tides", [&world] {
                world.player.play(0);
                world.coreAudio.setProcessRunning(kPlayerAudio, false, true);
              }});
  script.add({tk::seconds(10), "the player moves on to the next track, \"Salt and Cedar\"",
              [&world] { world.player.next(); }});
  script.add({tk::seconds(12), "wireless headphones connect and appear as an output device", [&world] {
                world.coreAudio.addDevice(
                    {.id = kHeadphones, .name = "Wireless Headphones", .transport = platform::kTransportBluetooth});
              }});
  script.add({tk::seconds(13), "the wireless headphones become the default output device",
              [&world] { world.coreAudio.setDefaultOutputDevice(kHeadphones); }});
  script.add({tk::seconds(15), "the player pauses", [&world] {
                world.player.pause();
                world.coreAudio.setProcessRunning(kPlayerAudio, false, false);
              }});
  script.add({tk::seconds(17), "a browser's helper process starts producing sound",
              [&world] { world.coreAudio.setProcessRunning(kBrowserAudio, false, true); }});
}

void addAllFacts(WorldScript& script, World& world) {
  addHostFacts(script, world);
  addNowPlayingFacts(script, world);
  // Each source adds its facts here: a device appears, a process starts
  // producing audio, a window title changes...
}

}  // namespace demo
