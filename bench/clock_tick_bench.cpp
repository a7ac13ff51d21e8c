// One tick of the clock channel, which runs every second while the panel
// listens: three reads of a full Clock store (10 timers, a stopwatch of 100
// laps, 30 alarms), the snapshot built and encoded as it crosses the channel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "macos/Runner/clock/ClockActivityChannel.h"
#include "platform/applications/simulated_clock_app.h"
#include "toolkit/foundation/standard_codec.h"
#include "toolkit/testing/manual_scheduler.h"

namespace {

using Clock = platform::SimulatedClockApp;

void BM_ClockTick(benchmark::State& state) {
  tk::ManualScheduler scheduler;
  platform::SimulatedPreferencesStore store;
  platform::SimulatedAccessibility accessibility;
  platform::SimulatedRunningApplications applications{&scheduler};
  const platform::SystemLogTool tool("/nonexistent/marovell-log", "/nonexistent/feed");
  Clock clock(store, accessibility, nullptr, scheduler);

  const double now = std::chrono::duration<double>(scheduler.now().time_since_epoch()).count();
  std::vector<Clock::Timer> timers;
  for (int i = 0; i < 10; ++i)
    timers.push_back({"timer-" + std::to_string(i), "Timer " + std::to_string(i), 600.0, now + 60.0 * (10 - i), 0});
  clock.setTimers(std::move(timers));
  std::vector<double> laps;
  for (int i = 0; i < 100; ++i) laps.push_back(30.0 + i * 0.01);
  clock.setStopwatch(Clock::Stopwatch{"stopwatch", now - 3000, 12.5, 0, std::move(laps)});
  std::vector<Clock::Alarm> alarms;
  for (int i = 0; i < 30; ++i)
    alarms.push_back({"alarm-" + std::to_string(i), "Alarm " + std::to_string(i), i % 24, (i * 7) % 60, i % 2 == 0, i});
  clock.setAlarms(std::move(alarms));

  runner::ClockActivityChannel channel({store, accessibility, applications, tool, scheduler});
  for (auto _ : state) {
    const tk::Bytes bytes = tk::StandardMethodCodec::encodeSuccessEnvelope(channel.nextSnapshot());
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_ClockTick);

}  // namespace

BENCHMARK_MAIN();
