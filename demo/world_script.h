#pragma once

#include <QPointF>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "demo/demo_player.h"
#include "macos/Runner/panel/MainPanelWindow.h"
#include "platform/applications/accessibility.h"
#include "platform/applications/event_monitors.h"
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
#include "macos/Runner/lock_card/LockScreenCard.h"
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

// The tour: one walk through every activity of the panel, broadly from the
// least urgent to the most, each stage beginning this long after the start.
namespace tour {
// Battery, weather, Wi-Fi and Bluetooth on the dashboard; the user opens it.
inline constexpr tk::Duration kDashboardAtRest = tk::seconds(0);
// A track plays; the user opens its card, pauses it with Space and plays it
// on with the play/pause key.
inline constexpr tk::Duration kNowPlaying = tk::seconds(16);
// The timer "Tea", then the stopwatch, take the clock slot; the user opens
// the dashboard and taps the timer's tile.
inline constexpr tk::Duration kClockSlot = tk::seconds(40);
// Wi-Fi, a Bluetooth headset, severe weather, a nearby quake, an alarm set.
inline constexpr tk::Duration kAlerts = tk::seconds(66);
// The microphone, the camera and a screen recording, one after another.
inline constexpr tk::Duration kPrivacy = tk::seconds(90);
// A browser download runs and finishes.
inline constexpr tk::Duration kDownload = tk::seconds(120);
// A file dropped on the shelf; the user hovers it twice.
inline constexpr tk::Duration kShelf = tk::seconds(135);
// A screenshot, then "Tea" rings over it.
inline constexpr tk::Duration kScreenshot = tk::seconds(148);
inline constexpr tk::Duration kTimerRings = tk::seconds(150);
// A call over all of it: opened, ended; then the ringing timer is dismissed
// and the screenshot dragged back onto the panel.
inline constexpr tk::Duration kCall = tk::seconds(152);
inline constexpr tk::Duration kAlarmRings = tk::seconds(180);
// A podcast takes over the media session; the screen is locked and unlocked.
inline constexpr tk::Duration kLockScreen = tk::seconds(188);
// Nothing happens after this.
inline constexpr tk::Duration kEnd = tk::seconds(234);
}  // namespace tour

// The built-in microphone: the default input device from the start.
inline constexpr platform::AudioObjectId kBuiltInMicrophone = 43;
// The process of the conferencing app that joins a meeting.
inline constexpr std::int32_t kConferencingAppPid = 4303;

// What the world can act on: the host and the simulated modules behind it.
// Each source adds its simulated module here and its facts below.
struct World {
  runner::MainPanelWindow& panel;
  platform::InjectableMouseMonitor& mouseMonitor;
  // The system's input events the host watches: the media keys.
  platform::SimulatedEventMonitors& eventMonitors;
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
  // The user lets go of a drag that the panel began over the panel itself,
  // as the desktop the world runs on delivers it. False when no such drag
  // is under way.
  std::function<bool()> dropDragOutOnPanel;

  // The user's pointer on the panel, at points in the panel's own
  // coordinates: mouse events through the window system's own input path,
  // whatever the desktop. A move while the button is held drags; leaving
  // the panel is a move to a point below it.
  void movePointer(QPointF at);
  void pressPointer(QPointF at);
  void releasePointer(QPointF at);
  void tapPanel(QPointF at);
  // The middle of the panel as it is now.
  QPointF panelCentre() const;
  void pointerLeavesPanel();
  static constexpr int kPointerAwayDistance = 40;
  // Taps the control (or text) the panel shows with this label, or whose
  // label begins with it, where the panel has it. False when it shows none.
  bool tapPanelControl(const QString& label);

  // The user's keyboard: key events sent to the panel's view controller,
  // with Qt's key codes.
  void pressKey(int key);
  void releaseKey(int key);
  void typeKey(int key);
  // The keyboard's play/pause key, which the system reports to every
  // program watching its media keys.
  void pressPlayPauseKey();

  // Whether the user holds the pointer's button down now.
  bool buttonHeld{false};
  // The alarms the world has set in the Clock app, as it last set them.
  std::vector<platform::SimulatedClockApp::Alarm> clockAlarms;
};

// The host's own facts: presses on the desktop and on the panel.
void addHostFacts(WorldScript& script, World& world);
// The apps (among them a browser, whose sound comes from a helper process),
// the built-in speakers and microphone that are there from the start.
void setUpNowPlayingWorld(World& world);
// A track starts; the user opens its card, pauses it with Space and plays it
// on with the play/pause key; the next track follows, headphones appear and
// take over the sound, and a browser's helper process starts producing sound.
void addNowPlayingFacts(WorldScript& script, World& world);
// Over the screenshot and the ringing timer, a conferencing app joins a
// meeting (microphone on, the meeting's name in its window title); the user
// opens the call and presses Open; the meeting ends.
void addCallFacts(WorldScript& script, World& world);
// The Clock app runs, showing its Stopwatch tab, with three alarms, one of
// them set for the minute in which the tour rings it; Notification Center
// runs; the program is trusted for Accessibility.
void setUpClockWorld(World& world);
// The timer "Tea" and then the stopwatch start; the user sets an alarm hours
// away; while the transfers run the user sets a second timer "Pasta", which
// passes into its last minute, and stops it before the shelf's stage ends.
// "Tea" rings over the screenshot, and the user dismisses it after the
// call; later the alarm set for that minute rings, the user opens its card,
// and it stops; at the end the user switches the new alarm off.
void addClockFacts(WorldScript& script, World& world);
// The battery on battery power, the machine in Tokyo with a clear sky, on
// the Wi-Fi network "Office", a trackpad and a paired headset; then the alerts:
// it moves to the network "Home", the headset connects with its logged
// battery level, a thunderstorm moves in, a quake near enough to report
// (beside one too far) with an Orange-alert flood nearby (beside a storm too
// weak), the charger; at the end the
// headset disconnects.
void addStatusFacts(WorldScript& script, World& world);
// The microphone, the camera and a screen recording, each in use for long
// enough that its notice gives way to its dot.
void addPrivacyFacts(WorldScript& script, World& world);
// Near the end: the player plays a track without artwork, a podcast app
// takes the session with a paused episode while the player still sounds,
// the player falls silent, and the podcast app plays its episode.
void addMediaSessionFacts(WorldScript& script, World& world);
// The demo's folders and a browser profile whose download history names the
// file of its unconfirmed download.
void setUpFileSourcesWorld(World& world);
// A browser download growing in Downloads that takes its final name when it
// ends, beside a paused transfer; a file dropped on the panel, which the user
// hovers at once (the shelf stays closed) and again (it opens), and a
// sentence of text dropped on the open shelf; a screenshot
// saved and reported by the index, which the user later drags back onto the
// panel.
void addFileSourceFacts(WorldScript& script, World& world);
// While the podcast plays, the user locks the screen and works the card:
// pause, play, a 15-second skip back, the speed, and the built-in speakers
// picked in the output picker; the screens sleep and wake and the user
// unlocks; then the user hides the card's details, locks and unlocks again,
// and shows them again.
void addLockScreenFacts(WorldScript& script, World& world);
// The user opens the dashboard at rest, and later opens it again and taps
// the timer's tile, out of which the timer's card grows.
void addDashboardFacts(WorldScript& script, World& world);
// Every fact of the tour.
void addAllFacts(WorldScript& script, World& world);

}  // namespace demo
