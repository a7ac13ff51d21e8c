#pragma once

#include <chrono>
#include <cstddef>

#include "macos/Runner/lock_card/LockCardView.h"
#include "macos/Runner/lock_card/LockMotion.h"
#include "platform/audio/simulated_core_audio.h"
#include "platform/test_qt_app.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/color_scheme.h"

namespace runner::testing_support {

// A card's model on simulated Core Audio (the built-in speakers, current, and
// a pair of headphones) and a view tester on the same manual scheduler, with
// motion on and the dark appearance. A 200 s track plays from 20 s.
class LockCardViewsFixture {
 public:
  LockCardViewsFixture() {
    ::testing_support::qtApp();
    tk::MotionSettings::setReduceMotion(false);
    tk::ColorSchemeSettings::setColorScheme(tk::ColorScheme::dark);
    audio.addDevice({.id = kSpeakers, .name = "MacBook Pro Speakers", .volumes = {{0, 0.4f}}});
    audio.addDevice({.id = kHeadphones,
                     .name = "Studio Headphones",
                     .transport = platform::kTransportUsb,
                     .volumes = {{0, 0.8f}}});
    audio.setDefaultOutputDevice(kSpeakers);
    model.title.set("Harbour Lights");
    model.artist.set("The Tidewaters");
    model.duration.set(200.0);
    model.elapsed.set(20.0);
    model.stamp.set(scheduler.now());
    model.isPlaying.set(true);
    model.outputName.set("MacBook Pro Speakers");
    model.refreshVolume();
  }
  ~LockCardViewsFixture() {
    tk::MotionSettings::reset();
    tk::ColorSchemeSettings::reset();
  }

  std::size_t writesOf(std::uint32_t selector) const {
    std::size_t count = 0;
    for (const auto& write : audio.writes()) count += write.address.selector == selector;
    return count;
  }
  void seconds(double s) { tester.pump(std::chrono::duration_cast<tk::Duration>(std::chrono::duration<double>(s))); }

  // Long enough for every transition; a playing card never settles, as its
  // waveform and clock keep moving.
  void settle() { seconds(1.0); }

  static constexpr platform::AudioObjectId kSpeakers = 50;
  static constexpr platform::AudioObjectId kHeadphones = 51;

  tk::ManualScheduler scheduler;
  platform::SimulatedCoreAudio audio;
  LockCardModel model{audio, scheduler};
  // Last: the views go before the model they listen to.
  tk::ViewTester tester{scheduler};
};

}  // namespace runner::testing_support
