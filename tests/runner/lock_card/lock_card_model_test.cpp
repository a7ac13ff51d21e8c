/*
 * Tests the lock card's model on its own, with two simulated audio devices and a clock that moves
 * only when a test advances it. Picking an output starts a chain of timers: a 180 ms wait, the
 * write of the default device, then either a refresh and a delayed close or a failure notice. The
 * tests stop the clock one millisecond before and exactly at the limits of that chain. Others set
 * the model's fields directly to check the playback position, speed, volume and text rules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "macos/Runner/lock_card/LockCardView.h"
#include "platform/audio/simulated_core_audio.h"
#include "toolkit/testing/manual_scheduler.h"

namespace runner {
namespace {

using Output = LockCardModel::Output;
using SwitchState = LockCardModel::SwitchState;
using Command = LockCardModel::Command;

constexpr platform::AudioObjectId kSpeakers = 50;
constexpr platform::AudioObjectId kHeadphones = 51;

class LockCardModelTest : public testing::Test {
 protected:
  LockCardModelTest() {
    audio.addDevice({.id = kSpeakers, .name = "MacBook Pro Speakers", .volumes = {{0, 0.4f}}});
    // The headphones differ from the speakers in volume and are muted, so a refresh after a switch
    // shows in both values.
    audio.addDevice({.id = kHeadphones,
                     .name = "AirPods Pro",
                     .transport = platform::kTransportBluetooth,
                     .volumes = {{0, 0.8f}},
                     .muted = true});
    audio.setDefaultOutputDevice(kSpeakers);
  }

  LockCardModel::OutputDevice headphones() const { return {kHeadphones, "AirPods Pro", Output::airpodsPro, false}; }
  // Adds one for each recorded write to the default-output property. Choosing the speakers in the
  // constructor is not among the recorded writes, so the count starts at 0.
  std::size_t defaultOutputWrites() const {
    std::size_t count = 0;
    for (const auto& write : audio.writes()) {
      count += write.address.selector == platform::audio_property::kDefaultOutputDevice;
    }
    return count;
  }
  // Reads the device from the simulated system, so a switch is checked there and not only in what
  // the model believes.
  std::optional<platform::PropertyValue> defaultOutput() const {
    return audio.value(platform::kAudioSystemObject, {platform::audio_property::kDefaultOutputDevice});
  }

  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scope{scheduler};
  platform::SimulatedCoreAudio audio;
  LockCardModel model{audio, scheduler};
};

TEST_F(LockCardModelTest, ClassifiesOutputsByBuiltInFlagThenName) {
  struct Case {
    const char* name;
    bool builtIn;
    Output expected;
  };
  // The built-in flag decides first, which is why a built-in "AirPods Max" is the speakers. After
  // that the name is matched without regard to case, and the Max and Pro names must be tried
  // before plain "airpods", which they contain. An empty name matches nothing and is other.
  const Case cases[] = {
      {"Mira's AIRPODS MAX", false, Output::airpodsMax}, {"AirPods Pro (2nd generation)", false, Output::airpodsPro},
      {"airpods", false, Output::airpods},               {"Beats Studio", false, Output::headphones},
      {"USB Headset", false, Output::headphones},         {"Studio Headphones", false, Output::headphones},
      {"LG UltraFine Display", false, Output::other},     {"AirPods Max", true, Output::speakers},
      {"", false, Output::other},
  };
  for (const auto& c : cases) EXPECT_EQ(LockCardModel::classify(c.name, c.builtIn), c.expected) << c.name;
}

TEST_F(LockCardModelTest, OpeningThePickerListsTheDevicesAndEightSecondsCloseIt) {
  model.toggleOutputPicker();
  EXPECT_TRUE(model.outputPickerOpen());
  // The devices come in the order in which they were added, and the current one is marked from the
  // system's default output.
  const std::vector<LockCardModel::OutputDevice> expected{
      {kSpeakers, "MacBook Pro Speakers", Output::speakers, true},
      {kHeadphones, "AirPods Pro", Output::airpodsPro, false},
  };
  EXPECT_EQ(model.outputDevices(), expected);
  scheduler.advance(std::chrono::milliseconds(7999));
  EXPECT_TRUE(model.outputPickerOpen());
  scheduler.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(model.outputPickerOpen());
}

TEST_F(LockCardModelTest, PickingTheCurrentDeviceClosesThePickerWithoutAWrite) {
  model.toggleOutputPicker();
  model.pickOutput(model.outputDevices()[0]);
  EXPECT_FALSE(model.outputPickerOpen());
  // A second is well past the 180 ms wait, so a write that was merely delayed would show in the
  // count.
  scheduler.advance(tk::seconds(1));
  EXPECT_EQ(defaultOutputWrites(), 0u);
}

TEST_F(LockCardModelTest, OfTwoPicksInTheWaitOnlyTheSecondIsWritten) {
  audio.addDevice({.id = 52, .name = "Desk Monitor", .transport = platform::kTransportUsb});
  model.toggleOutputPicker();
  model.pickOutput({52, "Desk Monitor", Output::other, false});
  // 100 ms is still inside the first pick's wait. The second pick must cancel that pending write,
  // or two writes would be counted.
  scheduler.advance(std::chrono::milliseconds(100));
  model.pickOutput(headphones());
  scheduler.advance(tk::seconds(1));
  EXPECT_EQ(defaultOutputWrites(), 1u);
  EXPECT_EQ(defaultOutput(), platform::PropertyValue(kHeadphones));
}

TEST_F(LockCardModelTest, ClosingDuringTheWaitWritesNothing) {
  model.toggleOutputPicker();
  model.pickOutput(headphones());
  scheduler.advance(std::chrono::milliseconds(100));
  // Closing at 100 ms has to cancel the pending write as well as hide the list, and takes the
  // state from connecting back to idle.
  model.closeOutputPicker();
  scheduler.advance(tk::seconds(1));
  EXPECT_EQ(defaultOutputWrites(), 0u);
  EXPECT_EQ(model.switchState(), SwitchState::idle());
}

TEST_F(LockCardModelTest, AFailedSwitchShowsForTwoAndAHalfSecondsWithThePickerOpen) {
  audio.setWriteFails(platform::kAudioSystemObject, {platform::audio_property::kDefaultOutputDevice}, true);
  model.toggleOutputPicker();
  model.pickOutput(headphones());
  EXPECT_EQ(model.switchState(), SwitchState::connecting(kHeadphones));
  // The state is connecting from the moment of the pick; the write is tried 180 ms later and
  // fails. The model keeps showing the speakers, and the notice stays until 2500 ms after the
  // failure, so 2499 ms is still too early.
  scheduler.advance(std::chrono::milliseconds(180));
  EXPECT_EQ(model.switchState(), SwitchState::failed(kHeadphones));
  EXPECT_TRUE(model.outputPickerOpen());
  EXPECT_EQ(model.output(), Output::speakers);
  scheduler.advance(std::chrono::milliseconds(2499));
  EXPECT_EQ(model.switchState(), SwitchState::failed(kHeadphones));
  scheduler.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(model.switchState(), SwitchState::idle());
  EXPECT_TRUE(model.outputPickerOpen());
}

TEST_F(LockCardModelTest, ASwitchThatWorksRefreshesAndClosesThePickerAQuarterSecondLater) {
  model.toggleOutputPicker();
  model.pickOutput(headphones());
  scheduler.advance(std::chrono::milliseconds(180));
  EXPECT_EQ(defaultOutput(), platform::PropertyValue(kHeadphones));
  // All of this is already true at 180 ms: the model reads the new device's name, volume and mute
  // right after the write, without waiting for an update from the UI.
  EXPECT_EQ(model.output(), Output::airpodsPro);
  EXPECT_EQ(model.outputName(), "AirPods Pro");
  EXPECT_TRUE(model.outputDevices()[1].isCurrent);
  EXPECT_TRUE(model.volumeSupported());
  EXPECT_FLOAT_EQ(model.volume(), 0.8f);
  EXPECT_TRUE(model.volumeMuted());
  EXPECT_EQ(model.switchState(), SwitchState::idle());
  // The picker stays open for 260 ms after the write, so it closes 440 ms after the pick.
  scheduler.advance(std::chrono::milliseconds(259));
  EXPECT_TRUE(model.outputPickerOpen());
  scheduler.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(model.outputPickerOpen());
}

TEST_F(LockCardModelTest, VolumeWithoutADefaultOutputKeepsItsValues) {
  model.refreshVolume();
  ASSERT_TRUE(model.volumeSupported());
  EXPECT_FLOAT_EQ(model.volume(), 0.4f);
  audio.removeProperty(platform::kAudioSystemObject, {platform::audio_property::kDefaultOutputDevice});
  model.refreshVolume();
  EXPECT_FALSE(model.volumeSupported());
  // The last known volume stays when there is no device to ask, while the supported and muted
  // flags fall to false.
  EXPECT_FLOAT_EQ(model.volume(), 0.4f);
  EXPECT_FALSE(model.volumeMuted());
}

TEST_F(LockCardModelTest, SetVolumeClampsAndUnmutes) {
  struct Case {
    float requested;
    float stored;
  };
  // NaN passes through an ordinary clamp, since its comparisons are false, and so needs its own
  // handling to end as 0.
  for (const Case c : {Case{1.7f, 1.0f}, Case{-0.2f, 0.0f}, Case{std::nanf(""), 0.0f}}) {
    // Muted again in each round, so that each setVolume has to clear it itself.
    model.volumeMuted.set(true);
    model.setVolume(c.requested);
    EXPECT_EQ(model.volume(), c.stored) << c.requested;
    EXPECT_FALSE(model.volumeMuted());
  }
}

TEST_F(LockCardModelTest, SixSpeedCyclesGiveTheRatesAndLabels) {
  std::vector<double> sent;
  model.onSpeed = [&](double rate) { sent.push_back(rate); };
  std::vector<QString> labels;
  for (int i = 0; i < 6; ++i) {
    model.cycleSpeed();
    labels.push_back(model.speedLabel());
  }
  // The five rates start at 1.0 and wrap round after 2.0 to 0.75. The fifth call is back at 1.0,
  // and the sixth gives 1.25 again.
  EXPECT_EQ(sent, (std::vector<double>{1.25, 1.5, 2.0, 0.75, 1.0, 1.25}));
  EXPECT_EQ(labels, (std::vector<QString>{"1.25x", "1.5x", "2.0x", "0.75x", "1.0x", "1.25x"}));
  // Without a callback the index still moves.
  model.onSpeed = nullptr;
  model.cycleSpeed();
  EXPECT_EQ(model.speedLabel(), "1.5x");
}

TEST_F(LockCardModelTest, SkipStaysWithinTheTrackAndSeeksToTheAbsolutePosition) {
  struct Case {
    const char* name;
    std::optional<double> duration;
    double delta;
    double expected;
  };
  const Case cases[] = {
      {"back past the start", 300.0, -15, 0},
      {"forward past a known end", 20.0, 30, 20},
      {"no duration: no cap", std::nullopt, 1000, 1010},
      {"an endless duration caps nothing", std::numeric_limits<double>::infinity(), 30, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> seeks;
    model.onSeek = [&](double seconds) { seeks.push_back(seconds); };
    model.isPlaying.set(true);
    model.elapsed.set(4);
    // A stored position of 4 with a stamp six seconds old puts playback at 10, and the expected
    // values count from there: 10 - 15 is held at 0, and 10 + 30 is capped at a duration of 20.
    // Counting from the stored 4 would give 1004 in the third case instead of 1010.
    model.stamp.set(scheduler.now() - std::chrono::seconds(6));
    model.duration.set(c.duration);
    model.skip(c.delta);
    EXPECT_EQ(model.elapsed(), c.expected);
    // The stamp has to move together with the position, or the six seconds already included would
    // be added a second time.
    EXPECT_EQ(model.stamp(), scheduler.now());
    EXPECT_EQ(seeks, std::vector<double>{c.expected});
  }
}

TEST_F(LockCardModelTest, ElapsedNowRunsOnlyWhilePlayingAndStopsAtTheEnd) {
  model.elapsed.set(500);
  model.duration.set(200.0);
  model.stamp.set(scheduler.now());
  // Paused: as stored, even beyond the end.
  EXPECT_EQ(model.elapsedNow(scheduler.now() + std::chrono::seconds(10)), 500);
  model.isPlaying.set(true);
  model.elapsed.set(10);
  // 10 stored plus 5 elapsed gives 15. Below, a negative difference counts as 0, and 10 + 500 is
  // cut to the duration of 200.
  EXPECT_EQ(model.elapsedNow(scheduler.now() + std::chrono::seconds(5)), 15);
  // A stamp in the future adds nothing; the end caps.
  EXPECT_EQ(model.elapsedNow(scheduler.now() - std::chrono::seconds(5)), 10);
  EXPECT_EQ(model.elapsedNow(scheduler.now() + std::chrono::seconds(500)), 200);
  // A stamp at the far end of what a time point holds: no overflow, the end caps.
  model.stamp.set(tk::WallTime(tk::Duration::min()));
  EXPECT_EQ(model.elapsedNow(scheduler.now()), 200);
}

TEST_F(LockCardModelTest, ACommandGivesTheNextTrackChangeItsDirectionForThreeSeconds) {
  struct Case {
    Command command;
    tk::Duration after;
    int expected;
  };
  // The limit itself is outside: 2900 ms still gives the direction, exactly 3 seconds does not. A
  // toggle has no direction to give.
  const Case cases[] = {
      {Command::previous, std::chrono::milliseconds(2900), -1},
      {Command::previous, std::chrono::seconds(3), 0},
      {Command::next, std::chrono::milliseconds(10), 1},
      {Command::toggle, std::chrono::milliseconds(10), 0},
  };
  std::vector<Command> sent;
  model.onCommand = [&](Command command) { sent.push_back(command); };
  for (const auto& c : cases) {
    model.send(c.command);
    scheduler.advance(c.after);
    EXPECT_EQ(model.consumeDirection(), c.expected) << LockCardModel::rawValue(c.command);
    // One command colours one change at most.
    EXPECT_EQ(model.consumeDirection(), 0);
  }
  // The callback hears the toggle too, and all four commands whether or not their direction was
  // used.
  EXPECT_EQ(sent.size(), 4u);
}

TEST_F(LockCardModelTest, FormatsPositionsAsMinutesAndSeconds) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Minutes are not carried into hours: 4503 is 75 × 60 + 3 and reads 75:03. Fractions are cut
  // off, not rounded, so 187.9 is 3:07. Negative and non-finite values, and those too large to
  // convert to an integer, read 0:00.
  const Case cases[] = {
      {0, "0:00"},
      {187.9, "3:07"},
      {4503, "75:03"},
      {3725, "62:05"},
      {-4, "0:00"},
      {std::nan(""), "0:00"},
      {std::numeric_limits<double>::infinity(), "0:00"},
      {1e300, "0:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(LockCardModel::formatted(c.seconds), c.text) << c.seconds;
}

TEST_F(LockCardModelTest, CompactWithoutAPositiveDurationOrWhenDetailsAreHidden) {
  EXPECT_TRUE(model.isCompact());
  // A duration of zero counts like a missing one, as it gives no length to show progress against.
  model.duration.set(0.0);
  EXPECT_TRUE(model.isCompact());
  model.duration.set(180.0);
  EXPECT_FALSE(model.isCompact());
  // Hiding the details wins even over a valid duration.
  model.hideDetails.set(true);
  EXPECT_TRUE(model.isCompact());
}

TEST_F(LockCardModelTest, EveryAssignmentIsAnnouncedAlsoOfTheSameValue) {
  int heard = 0;
  model.title.addListener([&] { ++heard; });
  model.title.set("Harbour Lights");
  model.title.set("Harbour Lights");
  EXPECT_EQ(heard, 2);
}

TEST_F(LockCardModelTest, TimersDoNothingOnceTheModelIsGone) {
  auto gone = std::make_unique<LockCardModel>(audio, scheduler);
  gone->toggleOutputPicker();
  gone->pickOutput(headphones());
  // Both the delayed write and the picker's eight-second close are still pending when the model
  // goes. Ten seconds run past both, and a timer that still used the model would touch freed
  // memory.
  gone.reset();
  scheduler.advance(tk::seconds(10));
  EXPECT_EQ(defaultOutputWrites(), 0u);
}

}  // namespace
}  // namespace runner
