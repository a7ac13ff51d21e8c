/*
 * Puts a lock-screen card together from simulated modules so that tests deriving from it can drive
 * the card by hand. The member order carries the design: the scheduler comes first, the modules
 * follow and the card is last, as it is built from them. The card already exists when the
 * constructor body adds the speakers, so it has to read audio state later. Teardown drops the card
 * before the shared settings are put back.
 */
#pragma once

#include "macos/Runner/lock_card/LockScreenCard.h"
#include "macos/Runner/panel/OrbelSpace.h"
#include "platform/applications/running_applications.h"
#include "platform/audio/simulated_core_audio.h"
#include "platform/preferences/preferences_store.h"
#include "platform/preferences/settings_preferences_store.h"
#include "platform/processes/logger.h"
#include "platform/session/session_monitor.h"
#include "platform/test_qt_app.h"
#include "platform/windows/panel_window.h"
#include "platform/windows/screens.h"
#include "platform/windows/window_server.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/testing/manual_scheduler.h"

namespace runner::testing_support {

// The lock-screen card on simulated modules and a manual scheduler, with a
// 1512 × 982 screen, an unlocked session and the built-in speakers. The card
// is made, not started.
class LockCardFixture {
  // First in, last out: frames left by other tests are dropped before the
  // card's view registers for its own.
  struct FreshFrames {
    FreshFrames() { tk::FrameScheduler::instance().reset(); }
    ~FreshFrames() { tk::FrameScheduler::instance().reset(); }
  };
  FreshFrames freshFrames_;

 public:
  LockCardFixture() {
    ::testing_support::qtApp();
    // Reduced motion is a process-wide setting. It is fixed here so that results do not depend on
    // the machine, and reset in the destructor so that it does not leak into other tests.
    tk::MotionSettings::setReduceMotion(false);
    audio.addDevice({.id = kSpeakers, .name = "MacBook Pro Speakers", .volumes = {{0, 0.4f}}});
    audio.setDefaultOutputDevice(kSpeakers);
    panel.setWindowNumber(2);
  }
  ~LockCardFixture() {
    // Destroyed by hand, because members otherwise go only after this body and the card would
    // outlive the reset below.
    card.reset();
    tk::MotionSettings::reset();
  }

  LockCardModel& model() { return card->model(); }
  void setSetting(std::string_view key, std::optional<platform::PlistValue> value) {
    preferences.setValue(platform::SettingsPreferencesStore::kProgramDomain, key, std::move(value));
  }

  static constexpr platform::AudioObjectId kSpeakers = 50;

  tk::ManualScheduler scheduler;
  // Declared right after the scheduler it installs, so it is undone before that scheduler is
  // destroyed.
  tk::ScopedScheduler scope{scheduler};
  platform::MemoryLogger logger;
  platform::SimulatedScreens screens{{platform::SimulatedScreens::makeScreen(1512, 982, 37, 32)}};
  platform::SimulatedPanelWindow panel{scheduler};
  platform::SimulatedSessionMonitor session{scheduler};
  platform::SimulatedPreferencesStore preferences;
  platform::SimulatedCoreAudio audio;
  platform::SimulatedWindowServer windowServer;
  platform::SimulatedRunningApplications applications;
  OrbelSpace orbelSpace{windowServer, logger};
  std::unique_ptr<LockScreenCard> card{std::make_unique<LockScreenCard>(
      LockScreenCardServices{scheduler, screens, panel, session, preferences, audio, orbelSpace})};
};

}  // namespace runner::testing_support
