#include "demo/world_script.h"

#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QMouseEvent>
#include <QTime>
#include <algorithm>

#include "demo/card_click.h"
#include "platform/preferences/settings_preferences_store.h"

namespace demo {

WorldScript::WorldScript(tk::Scheduler& scheduler, platform::Logger& logger)
    : scheduler_(scheduler), logger_(logger) {}

void WorldScript::add(WorldFact fact) { facts_.push_back(std::move(fact)); }

void WorldScript::start() {
  for (const WorldFact& fact : facts_) {
    timers_.push_back(tk::Timer::singleShot(
        fact.at,
        [this, &fact] {
          if (!fact.describe) logger_.log("World: " + fact.description);
          if (fact.happen) fact.happen();
          if (fact.describe) logger_.log("World: " + fact.describe());
        },
        scheduler_));
  }
}

namespace {

void sendMouse(QWidget& view, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&view, &event);
}

}  // namespace

void World::movePointer(QPointF at) {
  if (auto* view = panel.hostViewController()) sendMouse(*view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}

void World::pressPointer(QPointF at) {
  if (auto* view = panel.hostViewController())
    sendMouse(*view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}

void World::releasePointer(QPointF at) {
  if (auto* view = panel.hostViewController())
    sendMouse(*view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void World::tapPanel(QPointF at) {
  movePointer(at);
  pressPointer(at);
  releasePointer(at);
}

void World::pointerLeavesPanel() {
  if (auto* view = panel.hostViewController()) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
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
constexpr platform::AudioObjectId kLivingRoom = 42;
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
  // A third output, so the card's picker lists more rows than it shows at once.
  world.coreAudio.addDevice({.id = kLivingRoom, .name = "Living Room Speaker", .transport = platform::kTransportUsb});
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

namespace {

constexpr platform::AudioObjectId kMicrophone = 42;
constexpr platform::AudioObjectId kConferenceAudio = 302;
constexpr std::int32_t kConferencePid = 4303;
constexpr const char* kConferenceApp = "us.zoom.xos";
constexpr const char* kConferenceAppPath = "/Applications/zoom.us.app";

// The window server's line as one of its indicators turns on ("camera added",
// "screen capture added") or off ("camera removed", "screen capture removed").
void logStatusIndicator(const World& world, const char* message) {
  world.systemLog.append({"WindowServer", "com.apple.SkyLight", "StatusIndicator", message, std::nullopt});
}

}  // namespace

void addCallFacts(WorldScript& script, World& world) {
  script.add({tk::seconds(20), "a conferencing app joins \"Design review\" and starts using the microphone",
              [&world] {
                world.accessibility.setTrusted(true);
                world.runningApplications.addRunning({kConferencePid, kConferenceApp, "zoom.us"});
                world.runningApplications.setInstalled(kConferenceApp, kConferenceAppPath);
                QImage icon(64, 64, QImage::Format_ARGB32);
                icon.fill(QColor(0x2D, 0x8C, 0xFF));
                world.runningApplications.setFileIcon(kConferenceAppPath, icon);
                const auto app = world.accessibility.addApplication(kConferencePid);
                world.accessibility.addWindow(app, "Zoom Meeting - Design review");
                world.coreAudio.addDevice(
                    {.id = kMicrophone, .name = "Built-in Microphone", .hasOutputStreams = false});
                world.coreAudio.setDefaultInputDevice(kMicrophone);
                world.coreAudio.setDeviceRunningSomewhere(kMicrophone, true);
                world.coreAudio.addProcess({.object = kConferenceAudio,
                                            .pid = kConferencePid,
                                            .bundleId = kConferenceApp,
                                            .runningInput = true,
                                            .runningOutput = true});
              }});
  script.add({tk::seconds(22), "the user taps the call pill open", [&world] {
                const auto* view = world.panel.hostViewController();
                if (view) world.tapPanel(QRectF(view->rect()).center());
              }});
  script.add({tk::seconds(25), "the conferencing app turns the camera on while the call card is open",
              [&world] { logStatusIndicator(world, "camera added"); }});
  // The card's Open capsule: 64.4 by 24.3 at (271, 92.45) on a surface inset 6.
  script.add({tk::seconds(28), "the user presses Open in the call card",
              [&world] { world.tapPanel(QPointF(6 + 271 + 32.2, 6 + 92.45 + 12.15)); }});
  script.add({tk::seconds(29), "", nullptr, [&world] {
                const auto activated = world.runningApplications.activations();
                return std::find(activated.begin(), activated.end(), kConferencePid) != activated.end()
                           ? std::string("the conferencing app came to the front")
                           : std::string("the conferencing app was not activated");
              }});
  script.add({tk::seconds(30), "the pointer leaves the panel", [&world] { world.pointerLeavesPanel(); }});
  script.add({tk::seconds(35), "the conferencing app turns the camera off",
              [&world] { logStatusIndicator(world, "camera removed"); }});
  script.add({tk::seconds(40), "the meeting ends: the conferencing app stops using the microphone", [&world] {
                world.coreAudio.setProcessRunning(kConferenceAudio, false, false);
                world.coreAudio.setDeviceRunningSomewhere(kMicrophone, false);
              }});
}

namespace {

using ClockApp = platform::SimulatedClockApp;

constexpr std::int32_t kClockPid = 4404;
constexpr std::int32_t kNotificationCenterPid = 4405;
const ClockApp::Alarm kWakeUp{"wake", "Wake up", 7, 30, true, 31};
const ClockApp::Alarm kLightsOut{"late", "Lights out", 22, 0, false, 0};

// An alarm three hours after the world's present local time.
ClockApp::Alarm gymAlarm(const World& world, bool enabled) {
  const auto ms = static_cast<qint64>(world.clockApp.nowSeconds() * 1000.0);
  const QTime at = QDateTime::fromMSecsSinceEpoch(ms).time().addSecs(3 * 3600);
  return {"gym", "Gym", at.hour(), at.minute(), enabled, 0};
}

}  // namespace

void addClockFacts(WorldScript& script, World& world) {
  script.add({tk::seconds(1), "the Clock app runs and has finished launching, showing its Stopwatch tab; "
                              "Notification Center runs; Marovell is trusted for Accessibility",
              [&world] {
                world.accessibility.setTrusted(true);
                world.runningApplications.setInstalled(std::string(ClockApp::kBundleIdentifier),
                                                       std::string(ClockApp::kPath));
                world.runningApplications.addRunning({kClockPid, std::string(ClockApp::kBundleIdentifier), "Clock"});
                world.runningApplications.addRunning(
                    {kNotificationCenterPid, std::string(ClockApp::kNotificationCenterBundleIdentifier),
                     "Notification Center"});
                world.clockApp.openWindow(kClockPid, ClockApp::kStopwatchTab);
              }});
  script.add({tk::seconds(1), "the Clock app's store: a timer \"Tea\" firing in 50 s, a stopwatch running with "
                              "two laps, alarms at 7:30 (enabled) and 22:00 (disabled)",
              [&world] {
                const double now = world.clockApp.nowSeconds();
                world.clockApp.setTimers({{"tea", "Tea", 180, now + 50, 0}});
                world.clockApp.setStopwatch(ClockApp::Stopwatch{"stopwatch", now - 95, 0, 0, {41.2, 38.7}});
                world.clockApp.setAlarms({kWakeUp, kLightsOut});
              }});
  script.add({tk::seconds(51), "the timer \"Tea\" fires: it leaves the store, its tone plays and Notification Center "
                               "shows its banner",
              [&world] {
                world.clockApp.setTimers({});
                world.clockApp.logTone(ClockApp::Tone::timer, true);
                world.clockApp.showRingingBanner(kNotificationCenterPid, ClockApp::Tone::timer, "Timer: Tea");
              }});
  script.add({tk::seconds(59), "nobody answers the timer: its tone stops and its banner goes",
              [&world] { world.clockApp.stopRinging(ClockApp::Tone::timer); }});
  script.add({tk::seconds(65), "the alarm \"Wake up\" rings: its tone plays and Notification Center shows its banner",
              [&world] {
                world.clockApp.logTone(ClockApp::Tone::alarm, true);
                world.clockApp.showRingingBanner(kNotificationCenterPid, ClockApp::Tone::alarm, "Alarm: Wake up");
              }});
  script.add({tk::seconds(72), "the alarm stops ringing and its banner goes",
              [&world] { world.clockApp.stopRinging(ClockApp::Tone::alarm); }});
  // Hours away from the moment, so switching it off a minute later reads as
  // the user's doing and not as the alarm going off by itself.
  script.add({tk::seconds(140), "the user sets a new alarm \"Gym\" three hours from now", [&world] {
                world.clockApp.setAlarms({kWakeUp, kLightsOut, gymAlarm(world, true)});
              }});
  script.add({tk::seconds(200), "the user switches the alarm \"Gym\" off", [&world] {
                world.clockApp.setAlarms({kWakeUp, kLightsOut, gymAlarm(world, false)});
              }});
}

void addScreenRecordingFacts(WorldScript& script, World& world) {
  script.add({tk::seconds(150), "a screen recording starts",
              [&world] { logStatusIndicator(world, "screen capture added"); }});
  script.add({tk::seconds(158), "the screen recording stops",
              [&world] { logStatusIndicator(world, "screen capture removed"); }});
}

namespace {

const platform::Coordinate kTokyo{35.6762, 139.6503};
constexpr const char* kTrackpad = "5B0C7F3E-3A51-4C8B-9D0E-2B7A4F1C6D90";
constexpr const char* kHeadset = "70-3a-cb-12-34-56";

QByteArray forecastBody(int weatherCode) {
  return QStringLiteral(R"({"current":{"temperature_2m":18.4,"apparent_temperature":17.9,"relative_humidity_2m":72,)"
                        R"("weather_code":%1,"is_day":1,"uv_index":3.2,"wind_speed_10m":%2,"wind_direction_10m":140}})")
      .arg(weatherCode)
      .arg(weatherCode >= 95 ? 38.5 : 9.0)
      .toUtf8();
}

// A feed of point features; each gives its coordinates (longitude, latitude)
// and its properties as JSON text.
QByteArray featureCollection(const std::vector<std::pair<platform::Coordinate, const char*>>& features) {
  QByteArray body = R"({"type":"FeatureCollection","features":[)";
  for (std::size_t i = 0; i < features.size(); ++i) {
    const auto& [at, properties] = features[i];
    if (i > 0) body += ',';
    body += R"({"type":"Feature","properties":)" + QByteArray(properties) + R"(,"geometry":{"type":"Point",)" +
            QStringLiteral(R"("coordinates":[%1,%2,10]}})").arg(at.longitude).arg(at.latitude).toUtf8();
  }
  return body + "]}";
}

void serveFeeds(World& world) {
  world.feedServer.setReply(QStringLiteral("/v1/forecast"), {200, forecastBody(0)});
  world.feedServer.setReply(
      QStringLiteral("/earthquakes/feed/v1.0/summary/4.5_day.geojson"),
      {200, featureCollection({{{35.60, 140.35}, R"({"mag":5.1,"place":"20 km E of Chiba, Japan","code":"demo01"})"},
                               {{34.69, 135.50}, R"({"mag":6.0,"place":"Osaka, Japan","code":"demo02"})"}})});
  world.feedServer.setReply(
      QStringLiteral("/gdacsapi/api/events/geteventlist/SEARCH"),
      {200, featureCollection(
                {{{35.86, 139.65}, R"({"eventtype":"FL","eventid":1102233,"alertlevel":"Orange","country":"Japan"})"},
                 {{35.40, 139.90}, R"({"eventtype":"TC","eventid":1102234,"alertlevel":"Green","country":"Japan"})"}})});
}

void logHeadsetBattery(const World& world, int percent) {
  world.systemLog.append({"bluetoothd", "com.apple.bluetooth", "CBPowerSource",
                          "Nm 'Travel Headset' Battery " + std::to_string(percent) + "% (classic)", std::nullopt});
}

}  // namespace

void addStatusFacts(WorldScript& script, World& world) {
  script.add({tk::seconds(0), "the battery is at 64 % and the machine runs on battery power", [&world] {
                world.powerSources.setDescription(platform::SimulatedPowerSources::battery(64, false, false));
              }});
  script.add({tk::seconds(0),
              "the forecast is clear; the quake feed lists an M5.1 quake near Chiba and an M6.0 one at Osaka, too far; "
              "the disaster list holds an Orange flood nearby and a Green storm",
              [&world] { serveFeeds(world); }});
  script.add({tk::seconds(0), "location access is granted and the machine is in Tokyo", [&world] {
                world.locationServices.setAutomaticPlacemarks(
                    std::vector<platform::Placemark>{platform::SimulatedLocationServices::town("Tokyo")});
                world.locationServices.setAutomaticFix(kTokyo);
                world.locationServices.setAuthorization(platform::LocationAuthorization::authorizedAlways);
              }});
  script.add({tk::seconds(0), "Bluetooth is on with a trackpad at 80 %; a headset is paired", [&world] {
                world.bluetoothLE.setPoweredOn(true);
                world.bluetoothLE.addAccessory({{kTrackpad, "Magic Trackpad"}, {80}});
                world.bluetoothClassic.addPaired({kHeadset, "Travel Headset", false});
              }});
  script.add({tk::seconds(44), "the machine joins the Wi-Fi network \"Office\"", [&world] {
                world.wifiClient.setHasInterface(true);
                world.wifiClient.setNetwork("Office");
              }});
  script.add({tk::seconds(48), "the system logs the headset's battery at 85 %",
              [&world] { logHeadsetBattery(world, 85); }});
  script.add({tk::seconds(50), "the headset connects", [&world] { world.bluetoothClassic.connect(kHeadset); }});
  script.add({tk::seconds(54), "the charger is plugged in", [&world] {
                world.powerSources.setDescription(platform::SimulatedPowerSources::battery(65, true, true));
              }});
  script.add({tk::seconds(58), "the trackpad's battery drops to 15 %",
              [&world] { world.bluetoothLE.setLevel(kTrackpad, {15}); }});
  script.add({tk::seconds(60), "the machine leaves \"Office\"", [&world] { world.wifiClient.setNetwork(std::nullopt); }});
  script.add({tk::seconds(62), "the machine joins the Wi-Fi network \"Home\"",
              [&world] { world.wifiClient.setNetwork("Home"); }});
  script.add({tk::seconds(64), "a thunderstorm moves in; a new position fix fetches the forecast again", [&world] {
                world.feedServer.setReply(QStringLiteral("/v1/forecast"), {200, forecastBody(95)});
                world.locationServices.moveTo({kTokyo.latitude + 0.001, kTokyo.longitude});
              }});
  script.add({tk::seconds(70), "the headset disconnects", [&world] { world.bluetoothClassic.disconnect(kHeadset); }});
}

namespace {

constexpr platform::AudioObjectId kPodcastAudio = 303;
constexpr std::int32_t kPodcastPid = 4506;
constexpr const char* kPodcasts = "com.apple.podcasts";
constexpr const char* kPodcastsApp = "/System/Applications/Podcasts.app";
constexpr const char* kPodcastsExecutable = "/System/Applications/Podcasts.app/Contents/MacOS/Podcasts";

}  // namespace

void addMediaSessionFacts(WorldScript& script, World& world) {
  script.add({tk::seconds(78), "the player plays \"Northbound\", a track without artwork", [&world] {
                world.player.play(2);
                world.coreAudio.setProcessRunning(kPlayerAudio, false, true);
              }});
  script.add({tk::seconds(84),
              "a podcast app takes the now-playing session with a paused episode while the player keeps producing "
              "sound",
              [&world] {
                world.processPaths.setPath(kPodcastPid, kPodcastsExecutable);
                world.bundleIdentifiers.setBundle(kPodcastsApp, kPodcasts);
                world.runningApplications.addRunning({kPodcastPid, kPodcasts, "Podcasts"});
                world.runningApplications.setInstalled(kPodcasts, kPodcastsApp);
                world.coreAudio.addProcess({.object = kPodcastAudio, .pid = kPodcastPid, .bundleId = kPodcasts});
                world.player.reportSession(
                    {.bundleIdentifier = kPodcasts,
                     .title = "Episode 112: The Long Way Round, or How the Harbour Lights Were Lit Again",
                     .artist = "Low Water Radio",
                     .duration = 3120,
                     .elapsed = 1475,
                     .playing = false});
              }});
  script.add({tk::seconds(90), "the player stops producing sound",
              [&world] { world.coreAudio.setProcessRunning(kPlayerAudio, false, false); }});
  script.add({tk::seconds(96), "the podcast app plays its episode", [&world] {
                world.player.resume();
                world.coreAudio.setProcessRunning(kPodcastAudio, false, true);
              }});
}

namespace {

void setHideDetails(World& world, bool hide) {
  world.preferences.setValue(platform::SettingsPreferencesStore::kProgramDomain,
                             runner::LockScreenCard::kHideDetailsKey, platform::PlistValue(hide));
}

}  // namespace

void addLockScreenFacts(WorldScript& script, World& world) {
  script.add({tk::seconds(100), "the user locks the screen", [&world] { world.session.lock(); }});
  script.add({tk::seconds(102), "the user presses pause on the lock-screen card",
              [&world] { clickCardControl(world.lockScreenCard, "Pause"); }});
  script.add({tk::seconds(103), "the user presses play on the lock-screen card",
              [&world] { clickCardControl(world.lockScreenCard, "Play"); }});
  script.add({tk::seconds(104), "the user skips back 15 seconds on the lock-screen card",
              [&world] { clickCardControl(world.lockScreenCard, "Back 15 Seconds"); }});
  script.add({tk::seconds(105), "the user changes the playback speed on the lock-screen card",
              [&world] { clickCardControl(world.lockScreenCard, "Playback speed 1.0x"); }});
  script.add({tk::seconds(106), "the user opens the audio output picker on the lock-screen card",
              [&world] { clickCardControl(world.lockScreenCard, "Audio Output: Wireless Headphones"); }});
  script.add({tk::seconds(107), "the user picks the built-in speakers in the card's picker",
              [&world] { clickCardControl(world.lockScreenCard, "Built-in Speakers"); }});
  script.add({tk::seconds(110), "the screens go to sleep", [&world] { world.session.sleepScreens(); }});
  script.add({tk::seconds(114), "the screens wake", [&world] { world.session.wakeScreens(); }});
  script.add({tk::seconds(118), "the user unlocks the screen", [&world] { world.session.unlock(); }});
  script.add({tk::seconds(121), "the user turns on hiding details for the lock-screen card",
              [&world] { setHideDetails(world, true); }});
  script.add({tk::seconds(124), "the user locks the screen", [&world] { world.session.lock(); }});
  script.add({tk::seconds(130), "the user unlocks the screen", [&world] { world.session.unlock(); }});
  script.add({tk::seconds(133), "the user turns off hiding details for the lock-screen card",
              [&world] { setHideDetails(world, false); }});
}

void addAllFacts(WorldScript& script, World& world) {
  addHostFacts(script, world);
  addNowPlayingFacts(script, world);
  addCallFacts(script, world);
  addClockFacts(script, world);
  addStatusFacts(script, world);
  addMediaSessionFacts(script, world);
  addFileSourceFacts(script, world);
  addLockScreenFacts(script, world);
  addScreenRecordingFacts(script, world);
  addDashboardFacts(script, world);
}

}  // namespace demo
