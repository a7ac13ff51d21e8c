#pragma once

#include <QPointF>
#include <functional>
#include <string>
#include <vector>

#include "demo/demo_player.h"
#include "macos/Runner/MainPanelWindow.h"
#include "platform/applications/accessibility.h"
#include "platform/files/screen_capture_query.h"
#include "platform/files/transfer_progress.h"
#include "platform/files/user_folders.h"
#include "platform/processes/logger.h"
#include "platform/windows/mouse_monitor.h"
#include "platform/processes/process_paths.h"
#include "platform/applications/running_applications.h"
#include "platform/applications/simulated_clock_app.h"
#include "platform/audio/simulated_core_audio.h"
#include "platform/processes/system_log_feed.h"
#include "platform/bluetooth/bluetooth_central.h"
#include "platform/bluetooth/bluetooth_classic.h"
#include "platform/http/canned_http_server.h"
#include "platform/location/location_services.h"
#include "platform/network/wifi_client.h"
#include "platform/power/power_sources.h"
#include "platform/preferences/preferences_store.h"
#include "platform/session/session_monitor.h"
#include "macos/Runner/LockScreenCard.h"
#include "toolkit/scheduling/scheduler.h"

namespace demo {

// One thing that happens in the demo's world at a time after the start.
struct WorldFact {
  tk::Duration at{0};
  std::string description;
  std::function<void()> happen;
  // When set, tells what was found once it has happened, in place of `description`.
  std::function<std::string()> describe;
};

// The demo's world: timed facts on the scheduler, each logged as "World: "
// followed by its description when it happens. Loop-thread only.
class WorldScript final {
 public:
  WorldScript(tk::Scheduler& scheduler, platform::Logger& logger);
  WorldScript(const WorldScript&) = delete;
  WorldScript& operator=(const WorldScript&) = delete;

  void add(WorldFact fact);
  // Schedules every fact added so far, measured from now.
  void start();
  const std::vector<WorldFact>& facts() const { return facts_; }

 private:
  tk::Scheduler& scheduler_;
  platform::Logger& logger_;
  std::vector<WorldFact> facts_;
  std::vector<tk::Timer> timers_;
};

// What the world can act on: the host and the simulated modules behind it.
// Each source adds its simulated module here and its facts below.
struct World {
  runner::MainPanelWindow& panel;
  platform::InjectableMouseMonitor& mouseMonitor;
  // Now playing and audio.
  DemoPlayer& player;
  platform::SimulatedCoreAudio& coreAudio;
  platform::SimulatedProcessPaths& processPaths;
  platform::SimulatedBundleIdentifiers& bundleIdentifiers;
  platform::SimulatedRunningApplications& runningApplications;
  // Call detection.
  platform::SimulatedAccessibility& accessibility;
  // The demo's own system log, which the host's indicators read.
  const platform::SystemLogFeed& systemLog;
  // The Clock app: its store, window, tones and ringing banner.
  platform::SimulatedClockApp& clockApp;
  // The status sources: battery, Wi-Fi, position, the weather and disaster
  // feeds (served on 127.0.0.1) and Bluetooth accessories.
  platform::SimulatedPowerSources& powerSources;
  platform::SimulatedWiFiClient& wifiClient;
  platform::SimulatedLocationServices& locationServices;
  platform::CannedHttpServer& feedServer;
  platform::SimulatedBluetoothLE& bluetoothLE;
  platform::SimulatedBluetoothClassic& bluetoothClassic;
  // Native file sources: the demo's own folders (never the user's), the
  // transfers other programs publish and the screen-capture index.
  const platform::UserFolders& userFolders;
  platform::SimulatedTransferProgressHub& transferProgress;
  platform::SimulatedScreenCaptureQuery& screenCaptureQuery;
  // The lock-screen card: the session's lock, sleep and wake, the program's
  // own settings (the demo's, never the user's) and the card itself.
  platform::SimulatedSessionMonitor& session;
  platform::SimulatedPreferencesStore& preferences;
  runner::LockScreenCard& lockScreenCard;

  // The user's pointer on the panel: real mouse events sent to the panel's
  // view controller, at points in the panel's own coordinates.
  void movePointer(QPointF at);
  void pressPointer(QPointF at);
  void releasePointer(QPointF at);
  void tapPanel(QPointF at);
  void pointerLeavesPanel();
};

// The host's own facts: presses on the desktop and on the panel.
void addHostFacts(WorldScript& script, World& world);
// The apps and the built-in speakers that are there from the start.
void setUpNowPlayingWorld(World& world);
// A track starts, the next one follows, headphones appear and take over the
// sound, the player pauses, a browser starts producing sound.
void addNowPlayingFacts(WorldScript& script, World& world);
// A conferencing app joins a meeting (microphone on, the meeting's name in its
// window title), turns its camera on and off again, and leaves the meeting.
void addCallFacts(WorldScript& script, World& world);
// The Clock app runs with a timer, a stopwatch and two alarms; after the call
// the timer rings and stops, later an alarm rings and stops; then the user
// sets an alarm hours away and, a minute later, switches it off.
void addClockFacts(WorldScript& script, World& world);
// The battery runs down and then charges; the machine is in Tokyo, where the
// weather turns stormy and the feeds list a quake and a flood nearby (and
// events too far or too small to matter); it joins a Wi-Fi network, leaves it
// and joins another; a trackpad's battery drops; a headset connects with its
// logged battery level and disconnects.
void addStatusFacts(WorldScript& script, World& world);
// After the call, the Clock app and the status facts: the player plays a
// track without artwork, a podcast app takes the session with a paused episode while the player still sounds, the
// player falls silent, and the podcast app plays its episode.
void addMediaSessionFacts(WorldScript& script, World& world);
// The demo's folders and a browser profile whose download history names the
// file of its unconfirmed download.
void setUpFileSourcesWorld(World& world);
// A file and later a sentence dropped on the panel; a browser download
// growing in Downloads that takes its final name when it ends, beside a
// paused transfer; a screenshot saved and reported by the index.
void addFileSourceFacts(WorldScript& script, World& world);
// While the podcast plays, the user locks the screen and works the card:
// pause, play, a 15-second skip back, the speed, and the built-in speakers
// picked in the output picker; the screens sleep and wake and the user
// unlocks; then the user hides the card's details, locks and unlocks again,
// and shows them again.
void addLockScreenFacts(WorldScript& script, World& world);
// A screen recording starts and stops some seconds later.
void addScreenRecordingFacts(WorldScript& script, World& world);
// A second timer while the transfers run, so the dashboard holds more tasks
// than it shows; the timer passes into its last minute among them.
void addDashboardFacts(WorldScript& script, World& world);
// Every fact of the demo, in order of the sources.
void addAllFacts(WorldScript& script, World& world);

}  // namespace demo
