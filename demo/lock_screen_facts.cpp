/*
 * Puts the lock-screen part of the demo on the script's timeline: card clicks during a first lock,
 * screen sleep and wake, then a second lock with details hidden. Adding a fact only stores it;
 * WorldScript::start makes the timers, so these facts must be added before it runs. The callbacks
 * hold the world by reference, so it must stay alive for as long as they can fire.
 */
#include "demo/card_click.h"
#include "demo/world_script.h"
#include "platform/preferences/settings_preferences_store.h"

namespace demo {

namespace {

// Turning hiding off stores an explicit false under the key; it does not remove the key.
void setHideDetails(World& world, bool hide) {
  world.preferences.setValue(platform::SettingsPreferencesStore::kProgramDomain,
                             runner::LockScreenCard::kHideDetailsKey, platform::PlistValue(hide));
}

}  // namespace

void addLockScreenFacts(WorldScript& script, World& world) {
  // After the podcast has begun to play (see the media session's facts).
  const tk::Duration start = tour::kLockScreen + tk::seconds(9);
  script.add({start, "the user locks the screen", [&world] { world.session.lock(); }});
  // The labels spell out state, so order matters: Pause is clicked while the episode plays, Play
  // only after that click.
  script.add({start + tk::seconds(2), "the user presses pause on the lock-screen card",
              [&world] { clickCardControl(world.lockScreenCard, "Pause"); }});
  script.add({start + tk::seconds(3), "the user presses play on the lock-screen card",
              [&world] { clickCardControl(world.lockScreenCard, "Play"); }});
  script.add({start + tk::seconds(4), "the user skips back 15 seconds on the lock-screen card",
              [&world] { clickCardControl(world.lockScreenCard, "Back 15 Seconds"); }});
  script.add({start + tk::seconds(5), "the user changes the playback speed on the lock-screen card",
              [&world] { clickCardControl(world.lockScreenCard, "Playback speed 1.0x"); }});
  // The label names the output that addNowPlayingFacts makes the default, so a new device name
  // there has to be repeated here.
  script.add({start + tk::seconds(6), "the user opens the audio output picker on the lock-screen card",
              [&world] { clickCardControl(world.lockScreenCard, "Audio Output: Wireless Headphones"); }});
  script.add({start + tk::seconds(7), "the user picks the built-in speakers in the card's picker",
              [&world] { clickCardControl(world.lockScreenCard, "Built-in Speakers"); }});
  script.add({start + tk::seconds(9), "the screens go to sleep", [&world] { world.session.sleepScreens(); }});
  script.add({start + tk::seconds(12), "the screens wake", [&world] { world.session.wakeScreens(); }});
  script.add({start + tk::seconds(15), "the user unlocks the screen", [&world] { world.session.unlock(); }});
  // Set while the screen is unlocked, so the setting is already in place when the next lock comes
  // two seconds later.
  script.add({start + tk::seconds(17), "the user turns on hiding details for the lock-screen card",
              [&world] { setHideDetails(world, true); }});
  script.add({start + tk::seconds(19), "the user locks the screen", [&world] { world.session.lock(); }});
  script.add({start + tk::seconds(22), "the user unlocks the screen", [&world] { world.session.unlock(); }});
  script.add({start + tk::seconds(24), "the user turns off hiding details for the lock-screen card",
              [&world] { setHideDetails(world, false); }});
}

}  // namespace demo
