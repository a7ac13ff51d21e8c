// Replays a day of call facts, one snapshot per second, through the session
// tracker: calls start, change their facts and end every hour, with sound that
// is no call (a playing page, a microphone check, dictation) in between.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "macos/Runner/calls/CallCatalog.h"
#include "macos/Runner/calls/CallServiceMatcher.h"
#include "macos/Runner/calls/CallSessionTracker.h"

namespace {

using runner::CallAppCatalog;
using runner::CallService;
using runner::CallWorld;

constexpr int kSecondsPerDay = 86'400;

// The catalogue look-up is dereferenced unchecked, so the bundle id must be one that
// CallAppCatalog knows. A second call for the same id overwrites the first entry.
void addAudio(CallWorld& world, const std::string& bundleId, bool input, bool output) {
  world.audio[bundleId] = {*CallAppCatalog::app(bundleId), input, output};
}

// The values index the vector from buildScenes and are stored as bytes in the day, so their order
// and count must match that vector.
enum Scene : std::uint8_t { quiet, pagePlaying, micCheck, zoomCall, zoomVideo, meetCall, dictation, huddle, twoCalls };

std::vector<CallWorld> buildScenes() {
  const CallService meet{"Google Meet", 1.5, false, false};
  // One world per Scene value; a new enumerator needs a larger count here. The quiet world is left
  // as constructed.
  std::vector<CallWorld> scenes(9);
  addAudio(scenes[pagePlaying], "com.apple.Safari", false, true);
  addAudio(scenes[micCheck], "com.tinyspeck.slackmacgap", true, false);
  addAudio(scenes[zoomCall], "us.zoom.xos", true, true);
  scenes[zoomCall].windows["us.zoom.xos"] = {std::nullopt, "Standup", false};
  // Copies the finished Zoom world, so it must follow the lines that fill it; only the camera then
  // differs between the two scenes.
  scenes[zoomVideo] = scenes[zoomCall];
  scenes[zoomVideo].cameraInUse = true;
  addAudio(scenes[meetCall], "com.google.Chrome", true, true);
  scenes[meetCall].windows["com.google.Chrome"] = {meet, "abc-defg-hij", true};
  addAudio(scenes[dictation], "com.google.Chrome", true, false);
  scenes[dictation].windows["com.google.Chrome"] = {std::nullopt, std::nullopt, true};
  addAudio(scenes[huddle], "com.tinyspeck.slackmacgap", true, true);
  scenes[twoCalls] = scenes[zoomCall];
  // insert keeps entries whose key is already there; the Zoom and Chrome ids differ, so both calls
  // end up in this world.
  scenes[twoCalls].audio.insert(scenes[meetCall].audio.begin(), scenes[meetCall].audio.end());
  scenes[twoCalls].windows.insert(scenes[meetCall].windows.begin(), scenes[meetCall].windows.end());
  return scenes;
}

// Which scene each second of the day shows: the same hour, 24 times.
std::vector<std::uint8_t> buildDay() {
  struct Span {
    int from;
    Scene scene;
  };
  // Start seconds must ascend, because the scan below lets the last span that has begun win.
  constexpr std::array<Span, 10> hour{{{0, pagePlaying},
                                       {600, micCheck},
                                       {610, zoomCall},
                                       {1200, zoomVideo},
                                       {1500, zoomCall},
                                       {1800, quiet},
                                       {1900, meetCall},
                                       {2500, dictation},
                                       {2600, huddle},
                                       {3000, twoCalls}}};
  std::vector<std::uint8_t> day(kSecondsPerDay, quiet);
  for (int s = 0; s < kSecondsPerDay; ++s) {
    const int inHour = s % 3600;
    // The last 300 seconds of each hour keep the quiet fill, which ends the two calls before the
    // next hour opens with a playing page.
    if (inHour >= 3300) continue;
    // Second 1300 passes the starts 0, 600, 610 and 1200 but not 1500, so it ends as zoomVideo.
    for (const auto& span : hour)
      if (inHour >= span.from) day[s] = span.scene;
  }
  return day;
}

void BM_CallTrackerDay(benchmark::State& state) {
  const auto scenes = buildScenes();
  const auto day = buildDay();
  std::size_t published = 0;
  for (auto _ : state) {
    // A fresh tracker for each replay, since the time passed to it starts again from zero.
    runner::CallSessionTracker tracker;
    for (int s = 0; s < kSecondsPerDay; ++s) {
      auto updates = tracker.update(scenes[day[s]], tk::MonoTime(tk::seconds(s)));
      published += updates.size();
      benchmark::DoNotOptimize(updates);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSecondsPerDay);
  // The count runs over all iterations, so dividing by them gives the updates of one day.
  state.counters["updates_published_per_day"] =
      benchmark::Counter(double(published) / double(state.iterations()));
  // Seconds per tracker update (shown in the unit Google Benchmark picks).
  state.counters["time_per_update"] = benchmark::Counter(
      kSecondsPerDay, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CallTrackerDay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
