/*
 * Checks the simulated audio system, the lookup of process executables and the simulated event
 * monitors by changing their state and comparing what they report. The audio tests share a fixture
 * whose manual scheduler holds notifications back until runPending, so a test can look between a
 * change and its delivery. The other tests need no scheduler and build their own objects, because
 * the calls they check answer at once.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/applications/event_monitors.h"
#include "platform/processes/process_paths.h"
#include "platform/audio/simulated_core_audio.h"
#include "toolkit/testing/manual_scheduler.h"

namespace platform {
namespace {

const PropertyAddress kProcessList{audio_property::kProcessObjectList};

class SimulatedCoreAudioTest : public testing::Test {
 protected:
  // Declaration order matters: the scheduler exists before the scope that refers to it, and both
  // are still there when audio_ is destroyed.
  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scope_{scheduler_};
  SimulatedCoreAudio audio_;
};

TEST_F(SimulatedCoreAudioTest, ObjectListFollowsTheSizeQuery) {
  audio_.addProcess({7, 70, "a", false, true});
  audio_.addProcess({8, 80, "b", false, true});
  struct Case {
    std::optional<std::uint32_t> size;
    std::vector<AudioObjectId> ids;
  };
  // Sizes are in bytes and an id takes four. So 16 asks for four ids where two exist and the rest
  // read as unknown, while 4 has room for the first id only.
  const std::vector<Case> cases = {
      {std::nullopt, {7, 8}},
      {16, {7, 8, kAudioObjectUnknown, kAudioObjectUnknown}},  // the list shrank after the size query
      {4, {7}},
      {0, {}},
  };
  for (const auto& c : cases) {
    audio_.setDataSizeOverride(kAudioSystemObject, kProcessList, c.size);
    EXPECT_EQ(audio_.readObjectList(kAudioSystemObject, kProcessList), c.ids);
  }
  // Clearing the override matters: the last case left a size of 0, which would give an empty list
  // even without the failing read.
  audio_.setDataSizeOverride(kAudioSystemObject, kProcessList, std::nullopt);
  audio_.setReadFails(kAudioSystemObject, kProcessList, true);
  EXPECT_TRUE(audio_.readObjectList(kAudioSystemObject, kProcessList).empty());
  EXPECT_FALSE(audio_.readUInt32(kAudioObjectUnknown, {audio_property::kProcessPid}).has_value());
}

TEST_F(SimulatedCoreAudioTest, ListenersRunOnTheLoopUntilRemoved) {
  int calls = 0;
  const ListenerId id = audio_.addListener(kAudioSystemObject, kProcessList, [&] { ++calls; });
  audio_.addProcess({7, 70, "a", false, true});
  EXPECT_EQ(calls, 0);  // never inside the change
  scheduler_.runPending();
  EXPECT_EQ(calls, 1);

  // A notification already queued does not reach a removed listener.
  audio_.removeProcess(7);
  // The address has to match as well as the id. A mismatch removes nothing, which is why the next
  // call still succeeds.
  EXPECT_FALSE(audio_.removeListener(kAudioSystemObject, {audio_property::kDevices}, id));
  EXPECT_TRUE(audio_.removeListener(kAudioSystemObject, kProcessList, id));
  scheduler_.runPending();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(audio_.listenerCount(kAudioSystemObject, kProcessList), 0u);
}

TEST_F(SimulatedCoreAudioTest, WritesNeedAnExistingPropertyOfTheSameKindAndAKnownDevice) {
  audio_.addDevice({.id = 10, .name = "Speakers"});
  audio_.setDefaultOutputDevice(10);
  const PropertyAddress defaultOutput{audio_property::kDefaultOutputDevice};
  const PropertyAddress mute{audio_property::kMute, kAudioScopeOutput};
  // Three refusals: 99 is no added device, a float does not fit an integer property, and element 3
  // of the mute property does not exist.
  EXPECT_FALSE(audio_.write(kAudioSystemObject, defaultOutput, std::uint32_t{99}));
  EXPECT_FALSE(audio_.write(10, mute, 1.0f));
  EXPECT_FALSE(audio_.write(10, {audio_property::kMute, kAudioScopeOutput, 3}, std::uint32_t{1}));
  EXPECT_TRUE(audio_.write(10, mute, std::uint32_t{1}));
  EXPECT_EQ(audio_.readUInt32(10, mute), 1u);
  // Refused writes are recorded too: three refused and one accepted make four.
  EXPECT_EQ(audio_.writes().size(), 4u);
}

TEST(SystemProcessPathsTest, ReadsTheExecutableOfARunningProcess) {
  SystemProcessPaths paths;
  EXPECT_EQ(paths.executablePath(static_cast<std::int32_t>(::getpid())),
            std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_FALSE(paths.executablePath(0).has_value());
  EXPECT_FALSE(paths.executablePath(-5).has_value());

  // The simulation is given the real lookup, yet a path set for a pid wins over the real one.
  SimulatedProcessPaths simulated(&paths);
  simulated.setPath(static_cast<std::int32_t>(::getpid()), "/Applications/Test.app/Contents/MacOS/Test");
  EXPECT_EQ(simulated.executablePath(static_cast<std::int32_t>(::getpid())),
            "/Applications/Test.app/Contents/MacOS/Test");
}

TEST(SimulatedEventMonitorsTest, MediaKeysReachBothKindsOfMonitorWhileKey) {
  SimulatedEventMonitors monitors;
  int global = 0;
  int local = 0;
  monitors.addGlobalMonitor(eventMask(kEventTypeSystemDefined), [&](const InputEvent&) { ++global; });
  const MonitorId consumer = monitors.addLocalMonitor(eventMask(kEventTypeSystemDefined), [&](const InputEvent&) {
    ++local;
    // An empty result swallows the event, so deliver returns nothing to its caller.
    return std::optional<InputEvent>();
  });
  const InputEvent key{kEventTypeSystemDefined, 8, 0};
  EXPECT_FALSE(monitors.deliver(key).has_value());
  // Without a key window the local monitor is passed over, so only the global count moves.
  EXPECT_EQ(std::pair(global, local), std::pair(1, 0));
  monitors.setApplicationHasKeyWindow(true);
  EXPECT_FALSE(monitors.deliver(key).has_value());  // consumed
  EXPECT_EQ(std::pair(global, local), std::pair(2, 1));
  monitors.removeMonitor(consumer);
  EXPECT_TRUE(monitors.deliver(key).has_value());
  // A mouse press while key goes to the local monitors only.
  monitors.deliver({kEventTypeLeftMouseDown, 0, 0});
  // Three media keys were delivered in all; the mouse press would have made it four.
  EXPECT_EQ(global, 3);
}

}  // namespace
}  // namespace platform
