/*
 * Scripts two stretches of the demo: the privacy indicators turning on and off, and one conference
 * call from joining to its end. Each function only queues timed entries on the script, offset from
 * its own start in the tour. The lambdas change the simulated world when they are run, not when
 * they are added. They hold the world by reference, so it must outlive the script.
 */
#include <QColor>
#include <QImage>
#include <algorithm>

#include "demo/world_script.h"

namespace demo {

namespace {

// Joins the audio process added at the start of the call to the update that stops it, so both must
// use this same id.
constexpr platform::AudioObjectId kConferenceAudio = 302;
constexpr const char* kConferenceApp = "us.zoom.xos";
constexpr const char* kConferenceAppPath = "/Applications/zoom.us.app";

// The window server's line as one of its indicators turns on ("camera added",
// "screen capture added") or off ("camera removed", "screen capture removed").
void logStatusIndicator(const World& world, const char* message) {
  world.systemLog.append({"WindowServer", "com.apple.SkyLight", "StatusIndicator", message, std::nullopt});
}

// Both sequences drive this one device, so each pairs its true with a later false.
void setMicrophoneInUse(World& world, bool inUse) { world.coreAudio.setDeviceRunningSomewhere(kBuiltInMicrophone, inUse); }

}  // namespace

// Microphone use is a device state, while camera and screen recording exist only as log lines. The
// spans run 0 to 8, 10 to 18 and 20 to 28 seconds after the start, so two seconds separate each
// from the next.
void addPrivacyFacts(WorldScript& script, World& world) {
  // Eight seconds each: the notice shows for five, then the dot until the end.
  const tk::Duration start = tour::kPrivacy;
  script.add({start, "a dictation starts: the built-in microphone is in use",
              [&world] { setMicrophoneInUse(world, true); }});
  script.add({start + tk::seconds(8), "the dictation ends", [&world] { setMicrophoneInUse(world, false); }});
  script.add({start + tk::seconds(10), "a video app turns the camera on",
              [&world] { logStatusIndicator(world, "camera added"); }});
  script.add({start + tk::seconds(18), "the video app turns the camera off",
              [&world] { logStatusIndicator(world, "camera removed"); }});
  script.add({start + tk::seconds(20), "a screen recording starts",
              [&world] { logStatusIndicator(world, "screen capture added"); }});
  script.add({start + tk::seconds(28), "the screen recording stops",
              [&world] { logStatusIndicator(world, "screen capture removed"); }});
}

void addCallFacts(WorldScript& script, World& world) {
  const tk::Duration start = tour::kCall;
  script.add({start, "a conferencing app joins \"Design review\" and starts using the microphone", [&world] {
                world.accessibility.setTrusted(true);
                world.runningApplications.addRunning({kConferencingAppPid, kConferenceApp, "zoom.us"});
                world.runningApplications.setInstalled(kConferenceApp, kConferenceAppPath);
                // A new QImage of this size has uninitialised pixels, so the fill must come before
                // the icon is handed over.
                QImage icon(64, 64, QImage::Format_ARGB32);
                icon.fill(QColor(0x2D, 0x8C, 0xFF));
                world.runningApplications.setFileIcon(kConferenceAppPath, icon);
                const auto app = world.accessibility.addApplication(kConferencingAppPid);
                world.accessibility.addWindow(app, "Zoom Meeting - Design review");
                setMicrophoneInUse(world, true);
                world.coreAudio.addProcess({.object = kConferenceAudio,
                                            .pid = kConferencingAppPid,
                                            .bundleId = kConferenceApp,
                                            .runningInput = true,
                                            .runningOutput = true});
              }});
  script.add({start + tk::seconds(4), "the user taps the call pill open",
              [&world] { world.tapPanel(world.panelCentre()); }});
  // The card's Open capsule: 64.4 by 24.3 at (271, 92.45) on a surface inset
  // 6. The card speaks as one node, so the capsule has none of its own.
  script.add({start + tk::seconds(6), "the user presses Open in the call card",
              [&world] { world.tapPanel(QPointF(6 + 271 + 32.2, 6 + 92.45 + 12.15)); }});
  // An entry with no action: its last member reports the outcome as text, one second after the
  // press at (309.2, 110.6). It searches the whole activation list, so the app's position there
  // does not matter.
  script.add({start + tk::seconds(7), "", nullptr, [&world] {
                const auto activated = world.runningApplications.activations();
                return std::find(activated.begin(), activated.end(), kConferencingAppPid) != activated.end()
                           ? std::string("the conferencing app came to the front")
                           : std::string("the conferencing app was not activated");
              }});
  script.add({start + tk::seconds(8), "the pointer leaves the panel", [&world] { world.pointerLeavesPanel(); }});
  script.add({start + tk::seconds(9), "the meeting ends: the conferencing app stops using the microphone", [&world] {
                // Clears input and output together; the process entry itself is not removed here.
                world.coreAudio.setProcessRunning(kConferenceAudio, false, false);
                setMicrophoneInUse(world, false);
              }});
}

}  // namespace demo
